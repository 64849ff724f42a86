// The guard between the readers and programs that answer late: what a silent thread was lent
// stays lent until it has answered, and only that.
#include <gtest/gtest.h>

#include "platform/windows/answer_guard.h"
#include "scenario/runner.h"
#include "platform/windows/win_constants.h"
#include "platform/windows/windows_system.h"

namespace orv {
namespace {

using sim::Json;

// Windows of their own processes whose threads take 400 ms over a hit test or a text request.
Json SlowWindows(int count) {
  Json windows = Json::array();
  for (int i = 0; i < count; ++i) {
    windows.push_back({{"id", "slow" + std::to_string(i)}, {"class", "SysListView32"}, {"text", "Slow"},
                       {"rect", {10 * i, 0, 10, 10}}, {"pid", 3000 + i}, {"answer_ms", 400},
                       {"slow_messages", {win::LVM_HITTEST, win::WM_GETTEXT}},
                       {"control", {{"kind", "list_view"}, {"items", {"Report"}}}}});
  }
  return Json{{"windows", windows}};
}

class AnswerGuardTest : public ::testing::Test {
 protected:
  void Open(int windows = 1) {
    session_ = std::make_unique<sim::SimSession>(SlowWindows(windows));
    guard_ = std::make_unique<AnswerGuard>(desk().windowsSystem());
  }
  sim::SimDesktop& desk() { return session_->desk(); }
  AnswerGuard& guard() { return *guard_; }
  Hwnd H(int i) { return desk().WindowById("slow" + std::to_string(i))->hwnd; }
  Pid P(int i) { return static_cast<Pid>(3000 + i); }
  // A hit test in a block of the window's process, which the window does not answer in time.
  Address UnansweredHitTest(int i) {
    const Address block = guard().blocks().AllocateBlock(20, P(i), BlockKind::TargetProcess);
    EXPECT_TRUE(guard().windows().SendMessage(H(i), win::LVM_HITTEST, 0, static_cast<std::int64_t>(block)).TimedOut());
    return block;
  }
  bool Held(Address block) { return desk().blocks.count(block) != 0; }

  std::unique_ptr<sim::SimSession> session_;
  std::unique_ptr<AnswerGuard> guard_;
};

TEST_F(AnswerGuardTest, ASilentThreadIsLeftAloneAndKeepsWhatItWasLentUntilItAnswers) {
  Open();
  const Address block = UnansweredHitTest(0);
  EXPECT_FALSE(guard().Answering(H(0)));
  guard().blocks().FreeBlock(block, P(0));
  EXPECT_TRUE(Held(block)) << "released while the window still works on the message";
  // Left alone: not sent, so no second wait.
  const auto again = guard().windows().SendMessage(H(0), win::WM_GETTEXTLENGTH, 0, 0);
  EXPECT_FALSE(again.has_value());
  EXPECT_FALSE(again.TimedOut());
  EXPECT_EQ(desk().Events("message_timed_out").size(), 1u);
  // It answers: the block goes back, and the window is asked again.
  desk().Advance(500 * 1000);
  guard().CheckProbes();
  EXPECT_FALSE(Held(block));
  EXPECT_TRUE(guard().Answering(H(0)));
  EXPECT_TRUE(desk().Events("released_block_used").empty());
  EXPECT_EQ(guard().windows().SendMessage(H(0), win::WM_GETTEXTLENGTH, 0, 0), 4);
}

TEST_F(AnswerGuardTest, ABlockTheReaderStillHoldsWhenTheThreadAnswersIsReleasedWhenItLetsGo) {
  Open();
  const Address block = UnansweredHitTest(0);
  desk().Advance(500 * 1000);
  EXPECT_TRUE(guard().Answering(H(0)));
  EXPECT_TRUE(Held(block));
  guard().blocks().FreeBlock(block, P(0));
  EXPECT_FALSE(Held(block));
}

TEST_F(AnswerGuardTest, ABufferTheSystemCopiesIsNotKept) {
  // The system drops the answer of a message no one waits for: nothing writes into it later.
  Open();
  const Address text = guard().blocks().AllocateBlock(16, P(0), BlockKind::SystemCopied);
  EXPECT_TRUE(guard().windows().SendMessage(H(0), win::WM_GETTEXT, 8, static_cast<std::int64_t>(text)).TimedOut());
  guard().blocks().FreeBlock(text, P(0));
  EXPECT_FALSE(Held(text));
  desk().Advance(500 * 1000);
  desk().RunLateMessages();
  EXPECT_TRUE(desk().Events("released_block_used").empty());
}

TEST_F(AnswerGuardTest, WhatIsKeptIsBoundedAndTheOldestIsLeftToItsProgram) {
  const int windows = static_cast<int>(AnswerGuard::kMaxKeptBlocks) + 1;
  Open(windows);
  std::vector<Address> blocks;
  for (int i = 0; i < windows; ++i) {
    blocks.push_back(UnansweredHitTest(i));
    guard().blocks().FreeBlock(blocks.back(), P(i));
  }
  EXPECT_EQ(guard().KeptBlocks(), AnswerGuard::kMaxKeptBlocks);
  desk().Advance(1000 * 1000);
  guard().CheckProbes();
  // Every window has answered: all but the forgotten one go back. That one stays with its
  // program rather than being pulled from under it.
  EXPECT_EQ(guard().KeptBlocks(), 0u);
  EXPECT_TRUE(Held(blocks.front()));
  for (std::size_t i = 1; i < blocks.size(); ++i) EXPECT_FALSE(Held(blocks[i])) << i;
}

TEST_F(AnswerGuardTest, AnAccessibleReadThatDoesNotComeBackLeavesTheThreadsAccessibilityAlone) {
  Open();
  desk().WindowById("slow0")->slowMessages.erase(win::WM_GETTEXT);
  const auto found = guard().access().AccessibleObjectFromPoint({5, 5});
  ASSERT_NE(found.object, nullptr);
  desk().Hang(H(0), desk().now(), 10 * 1000 * 1000);  // found, then the thread hangs
  EXPECT_EQ(found.object->Name(), std::nullopt);
  EXPECT_TRUE(found.object->TimedOut());
  EXPECT_EQ(found.object->Value(), std::nullopt);  // later reads fail at once
  EXPECT_EQ(desk().Events("accessible_timed_out").size(), 1u);
  EXPECT_EQ(guard().access().AccessibleObjectFromPoint({5, 5}).object, nullptr);
  EXPECT_EQ(desk().Events("accessible_timed_out").size(), 1u) << "asked again";
  // Its messages still go, each with a wait of its own; one that goes unanswered silences
  // the thread.
  EXPECT_TRUE(guard().Answering(H(0)));
  EXPECT_TRUE(guard().windows().SendMessage(H(0), win::WM_GETTEXTLENGTH, 0, 0).TimedOut());
  EXPECT_FALSE(guard().Answering(H(0)));
}

TEST_F(AnswerGuardTest, AWindowWhoseTextAnswerLiesIsNeverHandedToTheAccessibilityLayer) {
  Open(2);
  for (const char* id : {"slow0", "slow1"}) {
    desk().WindowById(id)->answerMicros = 0;
    desk().WindowById(id)->control.reset();  // a window of the system's own class
  }
  desk().WindowById("slow0")->textAnswer = 2147483647;
  desk().WindowById("slow1")->textAnswer = kAccessibleTextChars - 1;  // a full buffer is no lie
  EXPECT_EQ(guard().access().AccessibleObjectFromPoint({5, 5}).object, nullptr);
  EXPECT_TRUE(guard().TextAnswerLied(H(0)));
  EXPECT_FALSE(guard().TextAnswerLied(H(1)));
  EXPECT_NE(guard().access().AccessibleObjectFromPoint({15, 5}).object, nullptr);
  // Found lying once, it is not asked again, even after it has stopped lying.
  desk().WindowById("slow0")->textAnswer.reset();
  EXPECT_TRUE(guard().TextAnswerLied(H(0)));
  EXPECT_TRUE(desk().Events("accessibility_fault").empty());
  EXPECT_TRUE(desk().blocks.empty());
}

}  // namespace
}  // namespace orv
