// Crash safety end to end, with identifications running on the simulated desktop: the
// careful-notes mode's class log across a crash, the avoided class afterwards, and the
// crash-report mode from the command to the report.
#include <gtest/gtest.h>

#include "explore_fixture.h"
#include "safety_runs.h"
#include "text/text.h"

namespace orv {
namespace {

using explore_test::EventSoundsHeard;
using explore_test::ExploreRun;
using explore_test::Said;
using sim::Json;
using testing_support::SharedRuns;

// An editor window with a text field, a button and a label, each with an accessible
// object of its own.
Json Editor() {
  return Json::array(
      {{{"id", "app"},
        {"class", "Notepad"},
        {"text", "Letter - Notepad"},
        {"rect", {100, 100, 400, 300}},
        {"accessible", {{"name", "Letter"}, {"role", 10}}},
        {"children",
         {{{"id", "edit"},
           {"class", "Edit"},
           {"client_rect", {0, 0, 200, 300}},
           {"accessible", {{"name", "Body"}, {"role", 42}, {"value", "Dear Sir"}}}},
          {{"id", "ok"},
           {"class", "Button"},
           {"text", "OK"},
           {"client_rect", {250, 20, 100, 40}},
           {"accessible", {{"name", "OK"}, {"role", 43}}}},
          {{"id", "label"},
           {"class", "Static"},
           {"text", "Ready"},
           {"client_rect", {250, 100, 100, 30}},
           {"accessible", {{"name", "Ready"}, {"role", 41}}}}}}}});
}
const Point kEdit{150, 200};
const Point kOk{400, 140};
const Point kLabel{400, 215};

struct Place {
  const char* className;
  Point point;
  const char* maccText;
};
const Place kPlaces[] = {
    {"Edit", kEdit, "Dear Sir"}, {"Button", kOk, "OK"}, {"Static", kLabel, "Ready"}, {"Notepad", {320, 350}, "Letter"}};
const Place& PlaceOf(const std::string& className) {
  for (const auto& p : kPlaces) {
    if (className == p.className) return p;
  }
  throw std::runtime_error("no such class: " + className);
}

Json Move(double at, Point p) { return {{"at", at}, {"move", {p.x, p.y}}}; }

// --- a kill in the middle of replacing a file --------------------------------------------------

// A kill while a file is being replaced leaves the file's old content whole and the new
// content half written beside it; the next start removes that leftover before it reads
// anything, even a start that ends at its first question (a MIDI device refused), before
// it writes any file of its own.
TEST(KilledWhileReplacingAFile, TheOldContentStaysWholeAndTheNextStartRemovesTheLeftover) {
  struct Case {
    const char* file;
    int nth;           // the write of that file during which the kill comes
    const char* seed;  // the file's content before the run
  };
  for (const Case& c : {Case{"ORV.ini", 1, "VerticalVolume = 40\r\n"}, Case{"ORV.ini", 2, "VerticalVolume = 40\r\n"},
                        Case{"status.txt", 1, "stopped\r\n"}, Case{"DidWarn.flg", 1, "Been there done that.\r\n"}}) {
    SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(c.nth));
    SharedRuns runs;
    runs.SeedProgramFile(c.file, c.seed);
    // The content the file held when the killed write began.
    std::string before = c.seed;
    auto& killed = runs.Run({{"kill_during_write", {{"file", c.file}, {"nth", c.nth}}}});
    ASSERT_EQ(killed.endReason, "killed");
    for (const auto& e : killed.Events("file_write")) {
      if (text::Contains(e["path"].get<std::string>(), c.file)) before = e["content"].get<std::string>();
    }
    EXPECT_EQ(runs.ProgramFile(c.file), before);
    ASSERT_TRUE(runs.ProgramFile(std::string(c.file) + ".new")) << "the kill left nothing half written";

    // The next start: a crash question answered No, then no MIDI device, and No to running
    // without one: the program ends there.
    auto& next = runs.Run({{"midi", {{"open_result", 4}}},
                           {"dialogs", {{{"answer", "no"}}, {{"answer", "ok"}}, {{"answer", "no"}}}}});
    EXPECT_EQ(next.endReason, "EndProcess");
    const auto removed = next.Events("unfinished_write_removed");
    EXPECT_EQ(removed.size(), 1u);
    if (!removed.empty()) {
      EXPECT_EQ(removed[0]["path"], "C:\\Program Files\\Orvella\\" + std::string(c.file));
      EXPECT_EQ(next.desk().transcript.front()["ev"], "unfinished_write_removed") << "removed after something ran";
    }
    for (const auto& name : runs.FileNames()) {
      EXPECT_FALSE(name.ends_with(".new")) << name;
    }
    // Left whole by the next start (which writes the status file itself, and no other).
    if (c.file != std::string("status.txt")) {
      EXPECT_EQ(runs.ProgramFile(c.file), before);
    }
  }
}

// --- the careful-notes mode across a crash ----------------------------------------------------

class KilledInCarefulNotes : public ::testing::TestWithParam<double> {};

TEST_P(KilledInCarefulNotes, TheClassBeingInspectedIsLearntAndAvoidedFromThenOn) {
  SharedRuns runs;
  runs.SeedProgramFile("status.txt", "running\r\n");  // the run before crashed
  // Answered Yes: the mode is on; the pointer sweeps from the text field over the window
  // to the label, and the process is killed at some tick on the way.
  auto& careful = runs.Run({{"windows", Editor()},
                            {"pointer", {799, 599}},
                            {"dialogs", {{{"answer", "yes"}}, {{"answer", "ok"}}}},
                            {"timeline",
                             {Move(0, kEdit),
                              {{"at", 50}, {"path", {{"to", {kLabel.x, kLabel.y}}, {"ms", 1200}}}},
                              {{"at", GetParam()}, {"kill", true}}}}});
  ASSERT_EQ(careful.endReason, "killed");
  ASSERT_EQ(careful.mouse().runStatus.RunStatus, "logging");
  // Every identification wrote the class, the marked class around the accessibility
  // reading, and the class again.
  std::vector<std::string> log;
  for (const auto& e : careful.Events("file_write")) {
    if (text::Contains(e["path"].get<std::string>(), "ClassName.txt")) log.push_back(e["content"].get<std::string>());
  }
  ASSERT_GE(log.size(), 3u);
  ASSERT_EQ(log.size() % 3, 0u);
  for (std::size_t i = 0; i < log.size(); i += 3) {
    EXPECT_EQ(log[i + 1], "^" + log[i]);
    EXPECT_EQ(log[i + 2], log[i]);
  }
  EXPECT_EQ(runs.ProgramFile("ClassName.txt"), log.back());
  EXPECT_EQ(runs.ProgramFile("status.txt"), "logging\r\n");
  const std::string crashed = text::SplitLines(log.back()).front();

  // The next start learns it.
  auto& learning = runs.RunClosed({{{"answer", "ok"}}});
  EXPECT_EQ(runs.ProgramFile("BadClasses.txt"), crashed + "\r\n");
  EXPECT_EQ(learning.mouse().badClasses.BadClassList, "," + crashed + ",");
  EXPECT_EQ(runs.ProgramFile("status.txt"), "stopped\r\n");

  // From then on the class gets its accessible text only: no new-window sound, no reader.
  const Place& place = PlaceOf(crashed);
  auto& after = runs.Run({{"windows", Editor()}, {"pointer", {799, 599}}, {"end_ms", 600},
                          {"timeline", {Move(100, place.point)}}, {"at_end", "close"}});
  EXPECT_TRUE(after.Events("dialog").empty());
  std::vector<std::string> spoken;
  for (const auto& t : after.Spoken()) {
    if (!text::IsBlank(t)) spoken.push_back(t);  // the teardown's blank
  }
  ASSERT_FALSE(spoken.empty());
  EXPECT_EQ(spoken.back(), Said(place.maccText));
  EXPECT_TRUE(EventSoundsHeard(after.desk()).empty());
  EXPECT_TRUE(after.mouse().dispatcher.IsBadClass);
}

INSTANTIATE_TEST_SUITE_P(KillTimes, KilledInCarefulNotes, ::testing::Values(45.0, 130.0, 577.0, 999.0, 1290.0),
                         [](const auto& info) { return "at_" + std::to_string(static_cast<int>(info.param)) + "ms"; });

TEST(CarefulNotes, AClassWhoseReadingCrashedIsNamedOnlyAndLoggedOnce) {
  SharedRuns runs;
  runs.SeedProgramFile("status.txt", "logging\r\n");
  runs.SeedProgramFile("ClassName.txt", "^Edit\r\n");  // the crash came inside the reading
  runs.RunClosed({{{"answer", "ok"}}});
  // A run in the careful-notes mode again, over the text field.
  runs.SeedProgramFile("status.txt", "running\r\n");
  auto& s = runs.Run({{"windows", Editor()}, {"pointer", {799, 599}}, {"end_ms", 600},
                      {"dialogs", {{{"answer", "yes"}}, {{"answer", "ok"}}}}, {"timeline", {Move(100, kEdit)}}});
  EXPECT_EQ(s.mouse().badClasses.BadAccClassList, ",^Edit,");
  EXPECT_TRUE(s.mouse().dispatcher.IsBadAccClass);
  EXPECT_EQ(s.Spoken().back(), Said("Edit"));
  EXPECT_NE(s.mouse().acc.maccName, "Body");  // its accessible object was never read
  // Over the text field the log holds its class, never the marked line.
  std::vector<std::string> log;
  for (const auto& e : s.Events("file_write")) {
    if (text::Contains(e["path"].get<std::string>(), "ClassName.txt")) log.push_back(e["content"].get<std::string>());
  }
  EXPECT_NE(std::find(log.begin(), log.end(), "Edit\r\n"), log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), "^Edit\r\n"), log.end());
  EXPECT_EQ(log.back(), "Edit\r\n");
}

// --- the crash-report mode --------------------------------------------------------------------

class CrashReportJourney : public ::testing::Test {
 protected:
  void Start(Json extra = Json::object()) {
    Json run = explore_test::Desktop(Editor(), extra);
    run["dialogs"] = {{{"answer", "yes"}}};
    r = std::make_unique<ExploreRun>(run);
    ASSERT_TRUE(r->started);
    ASSERT_TRUE(r->m().RunCommand("mnuTroubleCrashReport"));
    ASSERT_TRUE(r->m().crashReport.CrashReportMode);
    r->desk().transcript.clear();
  }
  std::vector<std::string> Clipboard() {
    for (const auto& e : r->session.Events("clipboard")) {
      if (e["op"] == "set") return text::SplitLines(e["text"].get<std::string>());
    }
    return {};
  }
  std::unique_ptr<ExploreRun> r;
};

TEST_F(CrashReportJourney, MovingOverSeveralObjectsSpeaksOnlyTheirAccessibleText) {
  Start();
  r->Timeline(Json::array({Move(0, kEdit), Move(400, kOk), Move(800, kLabel), Move(1200, {320, 350})}));
  r->Run(1600);
  EXPECT_EQ(r->Spoken(), (std::vector<std::string>{Said("Dear Sir"), Said("OK"), Said("Ready"), Said("Letter")}));
  EXPECT_TRUE(r->Sounds().empty());  // no new-window sound, no reader's sounds
  EXPECT_TRUE(r->session.Events("clipboard").empty());
  EXPECT_TRUE(r->session.Events("shell").empty());
  EXPECT_TRUE(r->m().crashReport.CrashReportMode);
}

TEST_F(CrashReportJourney, ARightClickReportsTheObjectUnderThePointerAndEndsTheMode) {
  Start();
  r->Timeline(Json::array({Move(0, kEdit), Move(400, kOk), {{"at", 460}, {"click", "right"}}}));
  r->Run(1000);
  const auto lines = Clipboard();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "mOfficialClassName = Button");
  EXPECT_EQ(lines[1], "maccName = OK");
  EXPECT_EQ(lines[2], "maccValue = ");
  EXPECT_EQ(lines[3], "maccText = OK");
  EXPECT_EQ(lines[4], "maccRole = push button");
  EXPECT_EQ(lines[6], "maccParent = ");
  EXPECT_EQ(r->session.Events("shell").size(), 1u);
  EXPECT_FALSE(r->m().crashReport.CrashReportMode);
  // After the instructions, the object's text; then narration is back to normal.
  const auto spoken = r->Spoken();
  ASSERT_GE(spoken.size(), 2u);
  EXPECT_TRUE(text::Contains(spoken[spoken.size() - 2], "I have asked your browser"));
  EXPECT_EQ(spoken.back(), Said("OK"));
  r->Timeline(Json::array({Move(0, kLabel)}));
  r->Run(500);
  EXPECT_EQ(r->Sounds(), std::vector<std::string>{"NewWindow"});
  EXPECT_EQ(r->session.Events("clipboard").size(), 2u);  // no second report
}

TEST_F(CrashReportJourney, HoldingShiftReportsWithoutAClick) {
  Start();
    // Shift goes down once the button's identifications are over.
  r->Timeline(Json::array({Move(0, kOk), {{"at", 600}, {"key_down", "shift"}}, Move(650, kEdit)}));
  r->Run(1000);
  const auto lines = Clipboard();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "mOfficialClassName = Edit");
  EXPECT_EQ(lines[2], "maccValue = Dear Sir");
  EXPECT_FALSE(r->m().crashReport.CrashReportMode);
}

TEST_F(CrashReportJourney, AnAvoidedClassKeepsItsRuleAndMakesNoReport) {
  Start({{"files",
          {{"cwd", {{"DidWarn.flg", "x"}}},
           {"program", {{"status.txt", "stopped\r\n"}, {"BadClasses.txt", "Button\r\n^Static\r\n"}}}}}});
  r->Timeline(Json::array({Move(0, kOk), {{"at", 100}, {"key_down", "shift"}}, Move(450, kLabel)}));
  r->Run(800);
  EXPECT_TRUE(r->session.Events("clipboard").empty());
  EXPECT_TRUE(r->m().crashReport.CrashReportMode);
  // The button gets its accessible text, the label (Shift held now) only its class name.
  EXPECT_EQ(r->Spoken(), (std::vector<std::string>{Said("OK"), PrepareSpeechText("Static", true)}));
  // Moving on to a class on neither list makes the report there.
  r->Timeline(Json::array({Move(0, kEdit)}));
  r->Run(300);
  ASSERT_FALSE(Clipboard().empty());
  EXPECT_EQ(Clipboard()[0], "mOfficialClassName = Edit");
}

}  // namespace
}  // namespace orv
