// The crash report: the command, the mode's step inside an identification, the clipboard
// lines and the mail link.
#include <gtest/gtest.h>

#include "scenario/run_description.h"
#include "scenario/runner.h"
#include "safety/crash_report.h"
#include "safety/support_address.h"
#include "text/text.h"

namespace orv {
namespace {

using sim::Json;
using sim::SimSession;

const std::string kQuestion =
    "Brenwick is serious about reliability.  In the unlikely event that viewing a certain object were to crash "
    "Orvella, you could use this tool to send us a crash report. Do you need to send one?";
const std::string kExplanation =
    "We will send a crash report to Brenwick, but first we need to gather information about the object that has "
    "been causing Orvella to crash.  I have disabled all but the safest of accessibility methods. This should "
    "allow you to navigate more safely, but with limited narration. Please use this mode to find and Right Click "
    "on the object that has been giving you trouble.  As soon as you right click on it we will make the report. "
    "If Right Clicking the object doesn't start me talking again, hit the Shift key.";
const std::string kInstructions =
    "I have asked your browser to create an email message that you can send.\r\n"
    "I have also copied some special information to your windows clipboard. \r\n"
    "Please paste it into the email message, and then add your description \r\n"
    "of the troublesome object, and what program it is part of, including \r\n"
    "the version number and Home Web Page U R L, if you have it.";

// When the clipboard refused the report, the instructions say so.
const std::string kInstructionsNotCopied =
    "I have asked your browser to create an email message that you can send.\r\n"
    "I could NOT copy the special information to your windows clipboard. \r\n"
    "To try again, choose Send Crash Report in the TroubleShooting menu. \r\n"
    "Otherwise describe in the email message the troublesome object, \r\n"
    "and what program it is part of, including \r\n"
    "the version number and Home Web Page U R L, if you have it.";

Json ReportRun(const Json& extra = Json::object()) { return sim::SecondStart(sim::LayOver({{"end_ms", 1000}}, extra), "x"); }

// Both position tones sounding, so that stopping them shows in the transcript.
void SoundTones(Mouse& m) {
  for (int ch : {kHorizontalChannel, kVerticalChannel}) {
    m.midi.Note[ch] = 60 + ch;
    m.midi.Velocity[ch] = 100;
    m.midi.PlayChannelNote(ch);
  }
}

std::vector<int> StoppedChannels(const SimSession& s, std::size_t from = 0) {
  std::vector<int> out;
  const auto midi = s.Events("midi");
  for (std::size_t i = from; i < midi.size(); ++i) {
    if (midi[i]["kind"] == "note_off") out.push_back(midi[i]["channel"].get<int>());
  }
  return out;
}

TEST(CrashReportCommand, NoIsCancelledAndLeavesTheModeAsItWas) {
  for (bool modeBefore : {false, true}) {
    SimSession s(ReportRun({{"dialogs", {{{"answer", "no"}}}}}));
    ASSERT_TRUE(s.Start());
    auto& m = s.mouse();
    m.crashReport.CrashReportMode = modeBefore;
    SoundTones(m);
    const auto midiBefore = s.Events("midi").size();
    m.RunCommand("mnuTroubleCrashReport");
    EXPECT_EQ(StoppedChannels(s, midiBefore), (std::vector<int>{13, 14}));
    auto dialogs = s.Events("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]["prompt"], kQuestion);
    EXPECT_EQ(dialogs[0]["buttons"], 4);
    EXPECT_EQ(dialogs[0]["title"], "Crash Report Dialog");
    const auto spoken = s.Spoken();
    ASSERT_GE(spoken.size(), 3u);
    EXPECT_EQ(spoken[spoken.size() - 3], kQuestion + " Y for yes, N for No.");
    EXPECT_EQ(spoken[spoken.size() - 2], "No.");
    EXPECT_EQ(spoken.back(), "Crash Report canceled");
    EXPECT_EQ(m.crashReport.CrashReportMode, modeBefore);
    EXPECT_TRUE(s.Events("clipboard").empty());
  }
}

TEST(CrashReportCommand, YesExplainsToTheEndAndSwitchesTheModeOn) {
  SimSession s(ReportRun({{"dialogs", {{{"answer", "yes"}}}}, {"timeline", {{{"at", 100}, {"command", "mnuTroubleCrashReport"}}}}}));
  s.RunAll();
  EXPECT_TRUE(s.mouse().crashReport.CrashReportMode);
  const auto speech = s.Events("speech");
  const Json* said = nullptr;
  for (const auto& e : speech) {
    if (e["call"] == "Speak" && e["text"] == kExplanation) said = &e;
  }
  ASSERT_NE(said, nullptr);
  EXPECT_EQ((*said)["flags"], 2);  // synchronous: heard to the end before the mode is on
  EXPECT_TRUE(s.Events("clipboard").empty());
  EXPECT_TRUE(s.Events("shell").empty());
  EXPECT_TRUE(s.desk().timerEnabled);
}

// The step inside an identification in the mode.
class CrashReportStep : public ::testing::Test {
 protected:
  void SetUp() override {
    s = std::make_unique<SimSession>(ReportRun());
    ASSERT_TRUE(s->Start());
    auto& m = s->mouse();
    m.crashReport.CrashReportMode = true;
    m.dispatcher.mOfficialClassName = "RichEdit20W";
    m.acc.maccName = "Body";
    m.acc.maccValue = "Dear Sir";
    m.acc.maccText = "Body Dear Sir";
    m.acc.maccRole = "editable text";
    m.acc.maccDescription = "";
    m.ShiftDown = false;
    m.clicks.ClickText.clear();
  }
  std::unique_ptr<SimSession> s;
};

TEST_F(CrashReportStep, ShiftOrAPendingRightClickMakesTheReportNothingElseDoes) {
  struct Case {
    bool shift;
    const char* click;
    bool report;
  };
  const Case cases[] = {
      {true, "", true},           {false, "Right Click", true}, {false, "right click", true},
      {true, "Left Click", true}, {false, "", false},           {false, "Left Click", false},
      {false, "Right Double Click", false}, {false, "Right Click ", false},
  };
  for (const auto& c : cases) {
    SetUp();
    auto& m = s->mouse();
    m.ShiftDown = c.shift;
    m.clicks.ClickText = c.click;
    m.crashReport.CrashReportStep();
    EXPECT_EQ(!s->Events("clipboard").empty(), c.report) << c.shift << " " << c.click;
    EXPECT_EQ(m.crashReport.CrashReportMode, !c.report) << c.shift << " " << c.click;
  }
}

TEST_F(CrashReportStep, TheReportIsSevenLinesOnTheClipboardThenTheMailLinkThenTheInstructions) {
  auto& m = s->mouse();
  SoundTones(m);
  const auto midiBefore = s->Events("midi").size();
  const auto transcriptBefore = s->desk().transcript.size();
  m.ShiftDown = true;
  m.crashReport.CrashReportStep();
  EXPECT_FALSE(m.crashReport.CrashReportMode);
  EXPECT_EQ(StoppedChannels(*s, midiBefore), (std::vector<int>{13, 14}));

  const std::string report =
      "mOfficialClassName = RichEdit20W\r\n"
      "maccName = Body\r\n"
      "maccValue = Dear Sir\r\n"
      "maccText = Body Dear Sir\r\n"
      "maccRole = editable text\r\n"
      "maccDescription = \r\n"
      "maccParent = ";
  EXPECT_EQ(s->desk().clipboard, report);
  const auto lines = text::SplitLines(s->desk().clipboard);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6], "maccParent = ");

  // In order: clear, set, the shell, then the instructions heard to the end.
  std::vector<std::string> order;
  const auto& transcript = s->desk().transcript;
  for (std::size_t i = transcriptBefore; i < transcript.size(); ++i) {
    const auto& e = transcript[i];
    const auto ev = e["ev"].get<std::string>();
    if (ev == "clipboard") order.push_back("clipboard " + e["op"].get<std::string>());
    if (ev == "shell") order.push_back("shell");
    if (ev == "speech" && e["call"] == "Speak" && e["text"] == kInstructions) {
      order.push_back("instructions");
      EXPECT_EQ(e["flags"], 2);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"clipboard clear", "clipboard set", "shell", "instructions"}));
}

// The clipboard is opened for the control panel's window, which the system needs to accept
// the text; a clipboard another program holds open takes nothing, and the instructions
// then never claim the report is on it.
// The report describes the object the right click was made over, whether the pointer rested
// there or moved, and whether it stays or moves on right after the click.
TEST(CrashReportClick, TheReportDescribesTheObjectTheRightClickWasMadeOver) {
  struct Case {
    const char* what;
    Json timeline;
  };
  const Json onPlay{{"move", {150, 120}}}, onStop{{"move", {350, 120}}};
  auto at = [](double ms, Json entry) {
    entry["at"] = ms;
    return entry;
  };
  const Case cases[] = {
      {"at rest, staying", {at(0, onPlay), at(1000, {{"click", "right"}})}},
      {"at rest, then moved on at once", {at(0, onPlay), at(1000, {{"click", "right"}}), at(1010, onStop)}},
      {"while moving", {at(0, onPlay), at(60, {{"move", {160, 120}}}), at(120, {{"move", {170, 121}}}),
                        at(125, {{"click", "right"}}), at(135, onStop), at(165, {{"move", {360, 120}}})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json windows = Json::array(
        {{{"id", "play"}, {"class", "Button"}, {"text", "&Play"}, {"rect", {100, 100, 100, 40}}, {"pid", 3000},
          {"control", {{"kind", "button"}}}},
         {{"id", "stop"}, {"class", "Button"}, {"text", "&Stop"}, {"rect", {300, 100, 100, 40}}, {"pid", 3000},
          {"control", {{"kind", "button"}}}}});
    SimSession s(sim::SecondStart(sim::LayOver({{"pointer", {799, 599}}, {"windows", windows}}, {}), "x"));
    ASSERT_TRUE(s.Start());
    s.mouse().crashReport.CrashReportMode = true;
    sim::ScheduleTimeline(s.desk(), c.timeline, s.desk().now());
    s.RunFor(3000);
    std::vector<std::string> reports;
    for (const auto& e : s.Events("clipboard")) {
      if (e.value("op", std::string()) == "set") reports.push_back(e.value("text", std::string()));
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(text::Contains(reports[0], "maccName = Play\r\n")) << reports[0];
    EXPECT_FALSE(s.mouse().crashReport.CrashReportMode);
  }
}

TEST(CrashReportClipboard, TheInstructionsSayWhetherTheReportReachedTheClipboard) {
  for (bool busy : {false, true}) {
    SimSession s(ReportRun({{"clipboard_busy", busy}}));
    ASSERT_TRUE(s.Start());
    auto& m = s.mouse();
    s.desk().clipboard = "what was there";
    m.crashReport.CrashReportMode = true;
    m.ShiftDown = true;
    m.crashReport.CrashReportStep();
    const auto sets = s.Events("clipboard");
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back()["owner"], s.desk().panel);
    EXPECT_EQ(sets.back()["ok"], !busy);
    EXPECT_EQ(s.desk().clipboard == "what was there", busy);
    const auto spoken = s.Spoken();
    ASSERT_FALSE(spoken.empty());
    EXPECT_EQ(spoken.back(), busy ? kInstructionsNotCopied : kInstructions) << busy;
    EXPECT_FALSE(m.crashReport.CrashReportMode);
  }
}

TEST_F(CrashReportStep, TheShellIsAskedToOpenTheMailLinkItself) {
  s->mouse().clicks.ClickText = "Right Click";
  s->mouse().crashReport.CrashReportStep();
  auto shell = s->Events("shell");
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_EQ(shell[0]["parent"], s->desk().panel);
  EXPECT_EQ(shell[0]["op"], "open");
  EXPECT_EQ(shell[0]["file"], "mailto:" + SupportEmailAddress() + "?subject=CrashReport");
  EXPECT_EQ(shell[0]["params"], "");
  EXPECT_EQ(shell[0]["dir"], "");
  EXPECT_EQ(shell[0]["show"], 1);
  EXPECT_GT(shell[0]["result"].get<std::int64_t>(), 32);  // the mail program opens
}

TEST(CrashReport, PercentEncodingKeepsOnlyWhatCannotChangeTheLink) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"support@orvella.example", "@", "support@orvella.example"},
      {"CrashReport", "", "CrashReport"},
      {"a b&c?d=e%f#g", "@", "a%20b%26c%3Fd%3De%25f%23g"},
      {"first.last+tag@x-y_z~w.example", "@", "first.last%2Btag@x-y_z~w.example"},
      {"\xC3\xA9@x", "@", "%C3%A9@x"},
      {"@", "", "%40"},
  };
  for (const auto& [in, keep, out] : cases) EXPECT_EQ(PercentEncode(in, keep), out) << in;
}

}  // namespace
}  // namespace orv
