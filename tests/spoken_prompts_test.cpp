// The spoken message box and input box.
#include <gtest/gtest.h>

#include "scenario/run_description.h"
#include "scenario/runner.h"
#include "platform/windows/win_constants.h"

namespace orv {
namespace {

using sim::Json;
using sim::SimSession;

class Prompts : public ::testing::Test {
 protected:
  void Start(Json dialogs) {
    session = std::make_unique<SimSession>(sim::SecondStart({{"dialogs", dialogs}}, "x"));
    ASSERT_TRUE(session->Start());
  }
  std::vector<std::string> SpokenSince(std::size_t from) {
    auto all = session->Spoken();
    return {all.begin() + static_cast<long>(from), all.end()};
  }
  std::unique_ptr<SimSession> session;
};

TEST_F(Prompts, MessageBoxSpeaksTheLinesJoinedWithItsHintAndTheAnswer) {
  struct Case {
    std::int32_t buttons;
    const char* answer;
    std::int32_t code;
    std::vector<std::string> spoken;
  };
  const Case cases[] = {
      {0, "ok", 1, {"Line one. Line two. Hit Enter.", "Thank you."}},
      {4, "yes", 6, {"Line one. Line two. Y for yes, N for No.", "Yes."}},
      {4, "no", 7, {"Line one. Line two. Y for yes, N for No.", "No."}},
      {3, "cancel", 2, {"Line one. Line two. Y for yes, N for No, Escape for Nevermind.", "Thank you."}},
      {1, "ok", 1, {"Thank you."}},  // no hint for other button sets, so nothing before the box
  };
  for (const auto& c : cases) {
    Start(Json::array({{{"answer", c.answer}}}));
    auto& m = session->mouse();
    const auto from = session->Spoken().size();
    EXPECT_EQ(m.prompts.SpokenMsgBox("Line one.\r\nLine two.", c.buttons, "Orvella"), c.code);
    EXPECT_EQ(SpokenSince(from), c.spoken) << c.buttons;
    auto box = session->Events("dialog").back();
    EXPECT_EQ(box["prompt"], "Line one.\r\nLine two.");  // the box keeps its line breaks
    EXPECT_EQ(box["buttons"], c.buttons);
    EXPECT_EQ(box["title"], "Orvella");
  }
}

TEST_F(Prompts, BoxesStopTheTimerAndRestoreItsState) {
  Start(Json::array({{{"answer", "ok"}}, {{"input", "x"}}, {{"answer", "ok"}}, {{"input", "x"}}}));
  auto& m = session->mouse();
  ASSERT_TRUE(m.Timer1Enabled());
  m.prompts.SpokenMsgBox("Hello", 0, "Orvella");
  EXPECT_TRUE(m.Timer1Enabled());
  m.prompts.SpokenInputBox("Value?", "InputBox", "1");
  EXPECT_TRUE(m.Timer1Enabled());
  // A box opened while the timer is off (as during start-up) leaves it off.
  m.SetTimer1(false);
  m.prompts.SpokenMsgBox("Hello", 0, "Orvella");
  EXPECT_FALSE(m.Timer1Enabled());
  m.prompts.SpokenInputBox("Value?", "InputBox", "1");
  EXPECT_FALSE(m.Timer1Enabled());
}

TEST_F(Prompts, NoTickRunsWhileABoxIsOpen) {
  session = std::make_unique<SimSession>(
      sim::SecondStart({{"record_ticks", true}, {"dialogs", {{{"answer", "ok"}, {"after_ms", 1000}}}}}, "x"));
  ASSERT_TRUE(session->Start());
  const auto ticks = session->Events("tick").size();
  session->mouse().prompts.SpokenMsgBox("Hello", 0, "Orvella");
  EXPECT_EQ(session->Events("tick").size(), ticks);
}

TEST_F(Prompts, InputBoxSpeaksThePromptTheDefaultAndTheHintInOneText) {
  Start(Json::array({{{"input", "57"}}, {{"input", "x"}}, {{"answer", "cancel"}, {"kind", "inputbox"}}}));
  auto& m = session->mouse();
  auto from = session->Spoken().size();
  EXPECT_EQ(m.prompts.SpokenInputBox("Voice Volume is now  80 percent.", "InputBox", " 80"), "57");
  EXPECT_EQ(SpokenSince(from), (std::vector<std::string>{
                                   "Voice Volume is now  80 percent., default =  80. When you're done typing it, "
                                   "please hit enter.",
                                   "Thank you."}));
  EXPECT_EQ(session->Events("dialog").back()["default"], " 80");
  from = session->Spoken().size();
  m.prompts.SpokenInputBox("Line\r\nbreak", "Title");
  EXPECT_EQ(SpokenSince(from)[0], "Line\r\nbreak When you're done typing it, please hit enter.");
  // An empty proposed answer is not spoken at all.
  from = session->Spoken().size();
  EXPECT_EQ(m.prompts.SpokenInputBox("Cancel me", "Title", ""), "");
  EXPECT_EQ(SpokenSince(from),
            (std::vector<std::string>{"Cancel me When you're done typing it, please hit enter.", "Thank you."}));
  EXPECT_EQ(session->Events("dialog").back()["default"], "");
}

TEST_F(Prompts, AWaitingClickWordIsDropped) {
  Start(Json::array({{{"answer", "ok"}}, {{"input", ""}}}));
  auto& m = session->mouse();
  m.clicks.ClickText = "Click";
  m.prompts.SpokenMsgBox("Hello", 0, "Orvella");
  EXPECT_EQ(m.clicks.ClickText, "");
  m.clicks.ClickText = "Click";
  m.prompts.SpokenInputBox("Hello", "Title");
  EXPECT_EQ(m.clicks.ClickText, "");
}

}  // namespace
}  // namespace orv
