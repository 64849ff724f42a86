// The text of any window, whichever process owns it.
#include "explore/window_text.h"

#include "core/mouse.h"
#include "explore_fixture.h"
#include "text/text.h"

namespace orv::explore_test {
namespace {

// The desktop's blocks, with a record of what the reader asked for.
class RecordingBlocks final : public CrossProcess {
 public:
  explicit RecordingBlocks(CrossProcess& inner) : inner_(inner) {}
  struct Made {
    std::uint32_t size;
    BlockKind kind;
  };
  std::vector<Made> made;
  int freed = 0;
  Address AllocateBlock(std::uint32_t size, Pid process, BlockKind kind) override {
    made.push_back({size, kind});
    return inner_.AllocateBlock(size, process, kind);
  }
  bool CopyToBlock(Address block, std::span<const std::uint8_t> bytes, Pid process) override {
    return inner_.CopyToBlock(block, bytes, process);
  }
  bool CopyFromBlock(Address block, std::span<std::uint8_t> bytes, Pid process) override {
    return inner_.CopyFromBlock(block, bytes, process);
  }
  bool FreeBlock(Address block, Pid process) override {
    const bool ok = inner_.FreeBlock(block, process);
    if (ok) ++freed;
    return ok;
  }

 private:
  CrossProcess& inner_;
};

// A top-level window of another program, and a control inside it.
class WindowTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::AddWindows(desk_, Json::array({{{"id", "top"},
                                         {"class", "Notepad"},
                                         {"rect", {0, 0, 400, 300}},
                                         {"pid", 2000},
                                         {"children", {{{"id", "control"}, {"class", "Static"}, {"client_rect", {0, 0, 10, 10}}}}}}}));
  }
  std::string Read(const std::string& id, const std::string& text) {
    desk_.WindowById(id)->text = text;
    return mouse_.windowText.ReadWindowText(desk_.WindowById(id)->hwnd);
  }

  sim::SimPersistent persistent_;
  sim::SimDesktop desk_{sim::SimFolders{}, persistent_};
  RecordingBlocks blocks_{desk_.platform().blocks};
  Platform platform_{desk_.platform().windows, blocks_,  desk_.platform().access, desk_.platform().media,
                     desk_.platform().engines, desk_.platform().registry, desk_.platform().shell,
                     desk_.platform().toolkit, desk_.platform().files};
  Mouse mouse_{platform_};
};

TEST_F(WindowTextTest, ReadsTheTextThroughABlockSizedForItAndItsTerminator) {
  EXPECT_EQ(Read("control", "OK"), "OK");
  ASSERT_EQ(blocks_.made.size(), 1u);
  EXPECT_EQ(blocks_.made[0].size, 3u * 2);  // three UTF-16 characters
  EXPECT_EQ(blocks_.made[0].kind, BlockKind::SystemCopied);
  EXPECT_EQ(blocks_.freed, 1);
  EXPECT_TRUE(desk_.blocks.empty());
}

TEST_F(WindowTextTest, TextsAsTheyStand) {
  struct Case {
    const char* window;
    std::string text;
    std::string result;
  };
  const std::string nul("AB\0CD", 5);
  const Case cases[] = {
      {"control", "", ""},
      {"control", " leading space", " leading space"},
      {"control", "trailing  ", "trailing  "},
      {"control", "Grüße, Zoë", "Grüße, Zoë"},
      {"control", nul, "AB"},
      {"control", std::string("\0AB", 3), ""},
      // Blanks only: the system's own text call is asked, which reads only top-level
      // windows of other programs.
      {"top", "   ", "   "},
      {"control", "   ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.window, c.text), c.result) << c.window << " [" << c.text << "]";
  }
  EXPECT_TRUE(desk_.blocks.empty());
}

TEST_F(WindowTextTest, NoTextOrNoWindowMakesNoBlock) {
  EXPECT_EQ(Read("control", ""), "");
  EXPECT_EQ(mouse_.windowText.ReadWindowText(0), "");
  EXPECT_EQ(mouse_.windowText.ReadWindowText(0xdead0), "");
  EXPECT_TRUE(blocks_.made.empty());
}

// The copies count characters in 16 bits: from 32767 characters on they cannot be made,
// and the text is what the system's own text call gives.
TEST_F(WindowTextTest, TextsOf32767CharactersOrMoreComeFromTheSystemsTextCall) {
  struct Case {
    const char* window;
    std::size_t length;
    bool read;
  };
  const Case cases[] = {{"control", 32766, true}, {"control", 32767, false}, {"top", 32767, true},
                        {"top", 100000, true},    {"control", 100000, false}};
  for (const auto& c : cases) {
    std::string text(c.length, 'x');
    text.front() = 'a';
    text.back() = 'z';
    EXPECT_EQ(Read(c.window, text), c.read ? text : std::string()) << c.window << " " << c.length;
  }
  EXPECT_TRUE(desk_.blocks.empty());
}

TEST_F(WindowTextTest, AWindowThatVanishesMidwayGivesABlankTextAndLeavesNoBlock) {
  for (int calls = 0; calls <= 6; ++calls) {
    sim::AddWindows(desk_, Json::array({{{"id", "gone"}, {"class", "Static"}, {"rect", {500, 0, 10, 10}},
                                         {"text", "Going"}, {"vanish_after_calls", calls}}}));
    const std::string text = mouse_.windowText.ReadWindowText(desk_.WindowById("gone")->hwnd);
    EXPECT_TRUE(text == "Going" || text::IsBlank(text)) << calls << " [" << text << "]";
    if (auto* w = desk_.WindowById("gone")) desk_.RemoveWindow(w->hwnd);
    EXPECT_TRUE(desk_.blocks.empty()) << calls;
  }
}

}  // namespace
}  // namespace orv::explore_test
