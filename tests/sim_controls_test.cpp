// The simulated controls behave as the system's do where the readers depend on it: they
// refuse a pointer argument in the wrong memory, never write past a buffer, lay structures
// out for their own process and name their accessible parts.
#include <gtest/gtest.h>

#include "scenario/runner.h"
#include "platform/windows/win_constants.h"

namespace orv {
namespace {

using sim::Json;

Json WithWindows(Json windows) { return Json{{"windows", windows}}; }

Json Controls(bool list64 = true) {
  return Json::array(
      {{{"id", "app"},
        {"class", "Form"},
        {"rect", {0, 0, 600, 400}},
        {"pid", 2000},
        {"children",
         {{{"id", "lb"}, {"class", "ListBox"}, {"client_rect", {0, 0, 100, 100}},
           {"control", {{"kind", "list_box"}, {"items", {"A rather long entry"}}}}},
          {{"id", "ed"}, {"class", "Edit"}, {"text", "First line\r\nSecond"}, {"client_rect", {100, 0, 200, 100}},
           {"control", {{"kind", "edit"}}}},
          {{"id", "re"}, {"class", "RichEdit20W"}, {"text", "Rich"}, {"client_rect", {300, 0, 200, 100}},
           {"control", {{"kind", "rich_edit"}}}},
          {{"id", "vbar"}, {"class", "ScrollBar"}, {"client_rect", {500, 0, 16, 200}},
           {"control", {{"kind", "scroll_bar"}}}},
          {{"id", "hbar"}, {"class", "ScrollBar"}, {"client_rect", {0, 300, 200, 16}},
           {"control", {{"kind", "scroll_bar"}, {"orientation", "horizontal"}, {"position", 50}}}},
          {{"id", "ok"}, {"class", "Button"}, {"text", "&Save && close"}, {"client_rect", {0, 200, 80, 24}},
           {"control", {{"kind", "button"}}}}}}},
       {{"id", "lv"}, {"class", "SysListView32"}, {"rect", {0, 500, 300, 90}}, {"pid", 3000},
        {"process_64bit", list64}, {"control", {{"kind", "list_view"}, {"items", {"Recycle Bin"}}}}}});
}

class SimControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(true); }
  void Make(bool list64) { session_ = std::make_unique<sim::SimSession>(WithWindows(Controls(list64))); }
  sim::SimDesktop& desk() { return session_->desk(); }
  WindowsSystem os() { return desk().windowsSystem(); }
  Hwnd H(const std::string& id) { return desk().WindowById(id)->hwnd; }
  std::size_t BadPointers() { return desk().Events("bad_pointer").size(); }
  std::unique_ptr<sim::SimSession> session_;
};

TEST_F(SimControlsTest, APointerInTheWrongMemoryFailsAndWritesNothing) {
  struct Case {
    const char* window;
    std::uint32_t message;
    BlockKind kind;  // the wrong one for the message
    std::int64_t failure;
  };
  for (const Case& c : {Case{"lb", win::LB_GETTEXT, BlockKind::TargetProcess, -1},
                        Case{"ed", win::EM_GETLINE, BlockKind::TargetProcess, 0},
                        Case{"re", win::EM_CHARFROMPOS, BlockKind::SystemCopied, 0},
                        Case{"lv", win::LVM_HITTEST, BlockKind::SystemCopied, -1},
                        Case{"lv", win::LVM_GETITEMW, BlockKind::SystemCopied, 0}}) {
    SCOPED_TRACE(c.window);
    const Pid pid = os().windows.GetWindowProcessId(H(c.window));
    const Address block = os().blocks.AllocateBlock(64, pid, c.kind);
    std::vector<std::uint8_t> bytes(64, 0);
    bytes[0] = 20;  // a line buffer's room, a point's x, a structure's first field
    ASSERT_TRUE(os().blocks.CopyToBlock(block, bytes, pid));
    const std::size_t before = BadPointers();
    EXPECT_EQ(os().windows.SendMessage(H(c.window), c.message, 0, static_cast<std::int64_t>(block)), c.failure);
    EXPECT_EQ(BadPointers(), before + 1);
    std::vector<std::uint8_t> after(64, 0);
    ASSERT_TRUE(os().blocks.CopyFromBlock(block, after, pid));
    EXPECT_EQ(after, bytes);
  }
}

TEST_F(SimControlsTest, TextNeverGoesPastTheBuffer) {
  const Pid pid = os().windows.GetWindowProcessId(H("lb"));
  // A list box entry into a buffer too small for it: what fits, and a zero.
  const Address small = os().blocks.AllocateBlock(10, pid, BlockKind::SystemCopied);
  EXPECT_EQ(os().windows.SendMessage(H("lb"), win::LB_GETTEXT, 0, static_cast<std::int64_t>(small)), 4);
  std::vector<std::uint8_t> got(10, 0xEE);
  ASSERT_TRUE(os().blocks.CopyFromBlock(small, got, pid));
  EXPECT_EQ(got, (std::vector<std::uint8_t>{'A', 0, ' ', 0, 'r', 0, 'a', 0, 0, 0}));
  // An edit line whose room word claims more than the buffer has.
  const Address line = os().blocks.AllocateBlock(8, pid, BlockKind::SystemCopied);
  const std::vector<std::uint8_t> room{100, 0};
  ASSERT_TRUE(os().blocks.CopyToBlock(line, room, pid));
  EXPECT_EQ(os().windows.SendMessage(H("ed"), win::EM_GETLINE, 0, static_cast<std::int64_t>(line)), 4);
  auto cuts = desk().Events("message_cut");
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_EQ(cuts[0]["room"], 5u);
  EXPECT_EQ(cuts[1]["needed"], 10u);
  EXPECT_EQ(cuts[1]["room"], 4u);
}

TEST_F(SimControlsTest, AnItemRequestLaidOutForTheOtherBitnessGivesNoText) {
  for (bool list64 : {true, false}) {
    SCOPED_TRACE(list64 ? "64-bit list view" : "32-bit list view");
    Make(list64);
    const Pid pid = os().windows.GetWindowProcessId(H("lv"));
    const Address text = os().blocks.AllocateBlock(64, pid, BlockKind::TargetProcess);
    const Address item = os().blocks.AllocateBlock(56, pid, BlockKind::TargetProcess);
    // The layout of the other bitness: the text pointer where this process does not look.
    std::vector<std::uint8_t> request(56, 0);
    request[0] = 1;  // text
    const std::size_t textAt = list64 ? 20 : 24;
    for (int i = 0; i < (list64 ? 4 : 8); ++i) request[textAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(text >> (8 * i));
    request[list64 ? 24 : 32] = 32;  // room
    ASSERT_TRUE(os().blocks.CopyToBlock(item, request, pid));
    EXPECT_EQ(os().windows.SendMessage(H("lv"), win::LVM_GETITEMW, 0, static_cast<std::int64_t>(item)), 0);
    std::vector<std::uint8_t> got(64, 0);
    ASSERT_TRUE(os().blocks.CopyFromBlock(text, got, pid));
    EXPECT_EQ(got, std::vector<std::uint8_t>(64, 0));
    EXPECT_EQ(BadPointers(), 1u);
  }
}

TEST_F(SimControlsTest, ScrollBarPartsAndAThumbThatFollowsADrag) {
  auto part = [&](const std::string& id, Point client) {
    const auto& r = desk().WindowById(id)->rect;
    auto object = os().access.AccessibleObjectFromPoint({r.left + client.x, r.top + client.y}).object;
    EXPECT_EQ(object->Role(), 3);
    return object->Name().value_or("?") + " " + object->Value().value_or("?");
  };
  // Vertical, 200 pixels: arrows of 16, the thumb of 16 at the top of a 152-pixel track.
  EXPECT_EQ(part("vbar", {8, 5}), "Line up 0");
  EXPECT_EQ(part("vbar", {8, 20}), "Position 0");
  EXPECT_EQ(part("vbar", {8, 100}), "Page down 0");
  EXPECT_EQ(part("vbar", {8, 190}), "Line down 0");
  // Horizontal at the middle: the thumb spans 92 to 107.
  EXPECT_EQ(part("hbar", {5, 8}), "Column left 50");
  EXPECT_EQ(part("hbar", {50, 8}), "Page left 50");
  EXPECT_EQ(part("hbar", {100, 8}), "Position 50");
  EXPECT_EQ(part("hbar", {150, 8}), "Page right 50");
  EXPECT_EQ(part("hbar", {195, 8}), "Column right 50");
  // Pressed on the thumb and dragged down, it follows; released, it stays.
  desk().ButtonDown(desk().now(), "left");
  EXPECT_EQ(part("vbar", {8, 20}), "Position 0");
  EXPECT_EQ(part("vbar", {8, 100}), "Position 50");
  EXPECT_EQ(part("vbar", {8, 60}), "Position 23");
  desk().ButtonUp(desk().now(), "left");
  EXPECT_EQ(part("vbar", {8, 100}), "Page down 23");
}

TEST_F(SimControlsTest, AButtonIsNamedWithoutItsMnemonicMarks) {
  const auto& r = desk().WindowById("ok")->rect;
  auto object = os().access.AccessibleObjectFromPoint({r.left + 5, r.top + 5}).object;
  EXPECT_EQ(object->Name(), "Save  close");
  EXPECT_EQ(object->Role(), 43);
}

// A scripted control answers each message with the next of its answers (null: the message
// fails) and fills the memory the message reaches, and the block that memory points to,
// with its bytes, never past either.
TEST(ScriptedControl, AnswersInTurnAndFillsOnlyTheMemoryItIsGiven) {
  sim::SimSession session(Json{{"windows", Json::array({{{"id", "odd"}, {"class", "SysListView32"},
                                                         {"rect", {0, 0, 100, 100}}, {"pid", 3000},
                                                         {"control", {{"kind", "scripted"},
                                                                      {"answers", {7, nullptr, -2}},
                                                                      {"bytes", {0xAB}}}}}})}});
  auto& desk = session.desk();
  const WindowsSystem os = desk.windowsSystem();
  const Hwnd h = desk.WindowById("odd")->hwnd;
  const Address text = os.blocks.AllocateBlock(6, 3000, BlockKind::TargetProcess);
  const Address item = os.blocks.AllocateBlock(56, 3000, BlockKind::TargetProcess);
  std::vector<std::uint8_t> request(56, 0);
  for (int i = 0; i < 8; ++i) request[24 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(text >> (8 * i));
  ASSERT_TRUE(os.blocks.CopyToBlock(item, request, 3000));
  EXPECT_EQ(os.windows.SendMessage(h, win::LVM_GETITEMW, 0, static_cast<std::int64_t>(item)), 7);
  EXPECT_EQ(os.windows.SendMessage(h, win::LVM_GETITEMW, 0, 0), std::nullopt);
  EXPECT_EQ(os.windows.SendMessage(h, win::WM_GETTEXTLENGTH, 0, 0), -2);
  EXPECT_EQ(os.windows.SendMessage(h, win::WM_GETTEXTLENGTH, 0, 0), 7);  // from the start again
  std::vector<std::uint8_t> got(6, 0);
  ASSERT_TRUE(os.blocks.CopyFromBlock(text, got, 3000));
  EXPECT_EQ(got, std::vector<std::uint8_t>(6, 0xAB));
  EXPECT_EQ(desk.blocks.at(item).bytes, std::vector<std::uint8_t>(56, 0xAB));
}

}  // namespace
}  // namespace orv
