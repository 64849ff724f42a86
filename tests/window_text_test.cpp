// The text of any window, whichever process owns it.
#include "core/program.h"
#include "explore_fixture.h"
#include "platform/windows/windows_reading.h"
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
  bool outOfMemory = false;  // making a block throws, as an allocation that finds no memory
  bool outOfMemoryOnCopyBack = false;  // copying a block back throws, the block already made
  Address AllocateBlock(std::uint32_t size, Pid process, BlockKind kind) override {
    if (outOfMemory) throw std::bad_alloc();
    made.push_back({size, kind});
    return inner_.AllocateBlock(size, process, kind);
  }
  bool CopyToBlock(Address block, std::span<const std::uint8_t> bytes, Pid process) override {
    return inner_.CopyToBlock(block, bytes, process);
  }
  bool CopyFromBlock(Address block, std::span<std::uint8_t> bytes, Pid process) override {
    if (outOfMemoryOnCopyBack) throw std::bad_alloc();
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
    return mouse_.os.reading.WindowText(desk_.WindowById(id)->hwnd);
  }

  sim::SimPersistent persistent_;
  sim::SimDesktop desk_{sim::SimFolders{}, persistent_};
  RecordingBlocks blocks_{desk_.windowsSystem().blocks};
  WindowsReading reading_{WindowsSystem{desk_.windowsSystem().windows, blocks_, desk_.windowsSystem().access}};
  Platform platform_{reading_,                 desk_.platform().media, desk_.platform().engines,
                     desk_.platform().logon,   desk_.platform().shell, desk_.platform().toolkit,
                     desk_.platform().files,   desk_.platform().input};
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
  EXPECT_EQ(mouse_.os.reading.WindowText(0), "");
  EXPECT_EQ(mouse_.os.reading.WindowText(0xdead0), "");
  EXPECT_TRUE(blocks_.made.empty());
}

// The copies count characters in 16 bits: from 32767 characters on they cannot be made,
// and the text is what the system's own text call gives, into a buffer no larger than the
// copies could have taken (32766 characters and the terminator).
TEST_F(WindowTextTest, TextsOf32767CharactersOrMoreComeFromTheSystemsTextCall) {
  struct Case {
    const char* window;
    std::size_t length;
    std::size_t read;  // characters of the text that come back
  };
  const Case cases[] = {{"control", 32766, 32766}, {"control", 32767, 0}, {"top", 32766, 32766},
                        {"top", 32767, 32766},     {"top", 100000, 32766}, {"control", 100000, 0}};
  for (const auto& c : cases) {
    std::string text(c.length, 'x');
    text.front() = 'a';
    text.back() = 'z';
    const std::string read = Read(c.window, text);
    EXPECT_EQ(read.size(), c.read) << c.window << " " << c.length;
    EXPECT_TRUE(read == text.substr(0, c.read)) << c.window << " " << c.length;
  }
  EXPECT_TRUE(desk_.blocks.empty());
  EXPECT_LE(desk_.textBuffers.largest, 32767);
}

// A length another program reports (its real text of millions of characters, or a
// garbage number) never sizes a buffer beyond what the reading can use: at every tick a
// 5-million-character text made buffers of 10 MB, a length near 2^31 one the 32-bit
// program could not make at all.
TEST_F(WindowTextTest, AReportedLengthNeverSizesABufferBeyondWhatTheReadingUses) {
  struct Case {
    const char* window;
    std::string text;
    std::optional<std::int64_t> reported;
    std::string result;
  };
  const std::string huge(5'000'000, 'h');
  const Case cases[] = {
      {"control", huge, std::nullopt, ""},
      {"top", huge, std::nullopt, huge.substr(0, 32766)},
      {"control", "Hello", 0x7FFFFFF0, ""},
      {"top", "Hello", 0x7FFFFFF0, "Hello"},
      {"top", "Hello", 0x7FFFFFFF, "Hello"},
      {"top", "Hello", std::int64_t{1} << 40, "Hello"},  // a 64-bit program's answer
  };
  for (const auto& c : cases) {
    desk_.textBuffers = {};
    desk_.WindowById(c.window)->reportedTextLength = c.reported;
    const std::string read = Read(c.window, c.text);
    EXPECT_EQ(read.size(), c.result.size()) << c.window << " " << c.reported.value_or(-1);
    EXPECT_TRUE(read == c.result) << c.window << " " << c.reported.value_or(-1);
    EXPECT_EQ(desk_.textBuffers.count, 1) << c.window;
    EXPECT_LE(desk_.textBuffers.largest, 32767) << c.window << " " << c.reported.value_or(-1);
    desk_.WindowById(c.window)->reportedTextLength.reset();
  }
  EXPECT_TRUE(blocks_.made.empty());
}

// Memory that runs out in the middle of a reading ends that identification, not the
// program: the poll timer runs again and the next identification reads normally.
TEST_F(WindowTextTest, MemoryRunningOutInAReadingEndsOnlyThatIdentification) {
  desk_.WindowById("control")->text = "Ready";
  desk_.WindowById("control")->accessible = sim::SimAccessible{};  // the window text speaks
  mouse_.PointerPos = Point{5, 5};
  ASSERT_EQ(desk_.WindowAt(mouse_.PointerPos), desk_.WindowById("control")->hwnd);
  blocks_.outOfMemory = true;
  EXPECT_NO_THROW(mouse_.dispatcher.IdentifyObjectUnderPointer());
  EXPECT_TRUE(desk_.timerEnabled);
  EXPECT_EQ(mouse_.dispatcher.CurrentWindow, desk_.WindowById("control")->hwnd);
  blocks_.outOfMemory = false;
  EXPECT_EQ(Read("control", "Ready"), "Ready");
}

// A reading that ends between making its block and releasing it (here memory runs out as
// the text is copied back) still releases the block, as the end of its scope does.
TEST_F(WindowTextTest, ABlockIsReleasedWhenItsReadingEndsBeforeItsEnd) {
  desk_.WindowById("control")->text = "Ready";
  desk_.WindowById("control")->accessible = sim::SimAccessible{};  // the window text is read
  mouse_.PointerPos = Point{5, 5};
  blocks_.outOfMemoryOnCopyBack = true;
  EXPECT_NO_THROW(mouse_.dispatcher.IdentifyObjectUnderPointer());
  EXPECT_FALSE(blocks_.made.empty());
  EXPECT_EQ(blocks_.freed, static_cast<int>(blocks_.made.size()));
  EXPECT_TRUE(desk_.blocks.empty());
}

TEST_F(WindowTextTest, AWindowThatVanishesMidwayGivesABlankTextAndLeavesNoBlock) {
  for (int calls = 0; calls <= 6; ++calls) {
    sim::AddWindows(desk_, Json::array({{{"id", "gone"}, {"class", "Static"}, {"rect", {500, 0, 10, 10}},
                                         {"text", "Going"}, {"vanish_after_calls", calls}}}));
    const std::string text = mouse_.os.reading.WindowText(desk_.WindowById("gone")->hwnd);
    EXPECT_TRUE(text == "Going" || text::IsBlank(text)) << calls << " [" << text << "]";
    if (auto* w = desk_.WindowById("gone")) desk_.RemoveWindow(w->hwnd);
    EXPECT_TRUE(desk_.blocks.empty()) << calls;
  }
}

}  // namespace
}  // namespace orv::explore_test
