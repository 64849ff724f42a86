// The status file and the crash question at start-up, across runs, on the transcript and
// on the real files.
#include <gtest/gtest.h>

#include "scenario/runner.h"
#include "safety/support_address.h"
#include "safety_runs.h"
#include "text/text.h"

namespace orv {
namespace {

using sim::Json;
using sim::SimSession;
using testing_support::SharedRuns;

const std::string kCrashedQuestion =
    "You did not exit from Orvella last time, before quitting Windows.\r\n"
    "Is that because Orvella crashed?  Just say no, if you forgot to quit from Orvella first.";
const std::string kCarefulNotes =
    "I can see that Orvella had crashed. I am entering a special mode where I will be taking careful notes. "
    "Please try to reproduce the same conditions and make it crash just like last time.";
const std::string kNoProblem =
    "No Problem.  I'll continue without saving non existant crash data.\r\n"
    "Next time let us quit from Orvella before quitting Windows.";

std::string LearningMessage() {
  return "I have hopefully taught Orvella to avoid the crash. Once there are no more crashes to be found, you could "
         "help me to make Orvella better. Please send as an email attachment,  the file called C:\\Program "
         "Files\\Orvella\\BadClasses.txt. Please send it to " +
         SupportEmailAddress();
}

std::vector<std::string> Prompts(const SimSession& s) {
  std::vector<std::string> out;
  for (const auto& d : s.Events("dialog")) out.push_back(d["prompt"].get<std::string>());
  return out;
}

// Every row of the state table: the status file found at start, the answers given, what
// the run then is and what the file then says.
struct StatusCase {
  const char* name;
  std::optional<std::string> statusFile;  // nullopt: no status file
  Json answers;
  std::vector<std::string> prompts;
  const char* runStatus;
  bool listsLoaded;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusAtStart : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusAtStart, AsksDecidesTheModeRewritesTheFileAndLoadsTheLists) {
  const auto& c = GetParam();
  SharedRuns runs;
  if (c.statusFile) runs.SeedProgramFile("status.txt", *c.statusFile);
  runs.SeedProgramFile("BadClasses.txt", "Static\r\n");
  runs.SeedProgramFile("ClassName.txt", "Button\r\n");
  auto& s = runs.Run({{"dialogs", c.answers}, {"end_ms", 100}});
  ASSERT_FALSE(s.endReason.has_value()) << c.name;
  EXPECT_EQ(Prompts(s), c.prompts) << c.name;
  for (const auto& d : s.Events("dialog")) {
    EXPECT_EQ(d["title"], "Orvella");
  }
  auto& m = s.mouse();
  EXPECT_EQ(m.runStatus.RunStatus, c.runStatus) << c.name;
  const std::string word = std::string(c.runStatus) == "logging" ? "logging" : "running";
  EXPECT_EQ(runs.ProgramFile("status.txt"), word + "\r\n") << c.name;
  const bool learnt = std::string(c.runStatus) == "running";
  EXPECT_EQ(m.badClasses.BadClassList, !c.listsLoaded ? "" : learnt ? ",Button,,Static," : ",Static,") << c.name;
  EXPECT_EQ(runs.ProgramFile("BadClasses.txt"), learnt ? "Static\r\nButton\r\n" : "Static\r\n") << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    EveryRow, StatusAtStart,
    ::testing::Values(
        StatusCase{"missing", std::nullopt, Json::array(), {}, "normal", false},
        StatusCase{"stopped", "stopped\r\n", Json::array(), {}, "normal", true},
        StatusCase{"stopped_without_line_end", "stopped", Json::array(), {}, "normal", true},
        StatusCase{"running_yes", "running\r\n", Json::array({{{"answer", "yes"}}, {{"answer", "ok"}}}),
                   {kCrashedQuestion, kCarefulNotes}, "logging", true},
        StatusCase{"running_no", "running\r\n", Json::array({{{"answer", "no"}}, {{"answer", "ok"}}}),
                   {kCrashedQuestion, kNoProblem}, "normal", true},
        // Closing the question without a choice counts as No.
        StatusCase{"running_closed", "running\r\n", Json::array({{{"answer", "cancel"}}, {{"answer", "ok"}}}),
                   {kCrashedQuestion, kNoProblem}, "normal", true},
        StatusCase{"logging", "logging\r\n", Json::array({{{"answer", "ok"}}}), {LearningMessage()}, "running", true},
        // The comparison is exact: another case or a trailing blank is "anything else".
        StatusCase{"other_case", "Stopped\r\n", Json::array({{{"answer", "ok"}}}), {LearningMessage()}, "running",
                   true},
        StatusCase{"trailing_blank", "stopped \r\n", Json::array({{{"answer", "ok"}}}), {LearningMessage()},
                   "running", true},
        StatusCase{"empty", "", Json::array({{{"answer", "ok"}}}), {LearningMessage()}, "running", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunStatus, TheQuestionsAreSpokenWithTheirKeyHints) {
  SharedRuns runs;
  runs.SeedProgramFile("status.txt", "running\r\n");
  auto& s = runs.Run({{"dialogs", {{{"answer", "yes"}}, {{"answer", "ok"}}}}, {"end_ms", 100}});
  const auto spoken = s.Spoken();
  const auto has = [&](const std::string& t) { return std::find(spoken.begin(), spoken.end(), t) != spoken.end(); };
  EXPECT_TRUE(has("You did not exit from Orvella last time, before quitting Windows. Is that because Orvella "
                  "crashed?  Just say no, if you forgot to quit from Orvella first. Y for yes, N for No."));
  EXPECT_TRUE(has(kCarefulNotes + " Hit Enter."));
  auto dialogs = s.Events("dialog");
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0]["buttons"], 4);
  EXPECT_EQ(dialogs[1]["buttons"], 0);
  // The question comes before the click hook, the tones and the timer are switched on.
  bool hookOn = false;
  for (const auto& e : s.desk().transcript) {
    hookOn = hookOn || e["ev"] == "click_hook";
    if (e["ev"] == "dialog_answer") {
      EXPECT_FALSE(hookOn);
    }
  }
  EXPECT_TRUE(hookOn);
}

TEST(RunStatus, FirstStartThenCleanEndThenNoQuestion) {
  SharedRuns runs;
  auto& first = runs.RunClosed();
  EXPECT_TRUE(first.Events("dialog").empty());
  EXPECT_EQ(first.mouse().runStatus.RunStatus, "normal");
  EXPECT_EQ(runs.ProgramFile("status.txt"), "stopped\r\n");  // the clean end

  auto& second = runs.RunKilled();
  EXPECT_TRUE(second.Events("dialog").empty());
  EXPECT_EQ(second.mouse().runStatus.RunStatus, "normal");
  EXPECT_EQ(second.endReason, "killed");
  EXPECT_EQ(runs.ProgramFile("status.txt"), "running\r\n");  // the kill left it behind
}

TEST(RunStatus, CrashAnsweredNoThenTheNextCrashAsksAgain) {
  SharedRuns runs;
  runs.RunKilled();
  auto& asked = runs.RunKilled({{{"answer", "no"}}, {{"answer", "ok"}}});
  EXPECT_EQ(Prompts(asked), (std::vector<std::string>{kCrashedQuestion, kNoProblem}));
  EXPECT_EQ(asked.mouse().runStatus.RunStatus, "normal");
  EXPECT_EQ(runs.ProgramFile("status.txt"), "running\r\n");
  auto& again = runs.RunClosed({{{"answer", "no"}}, {{"answer", "ok"}}});
  EXPECT_EQ(Prompts(again).front(), kCrashedQuestion);
  EXPECT_FALSE(runs.ProgramFile("BadClasses.txt").has_value());  // nothing learnt on this road
}

// A crash in a normal run answered Yes switches the careful-notes mode on; a crash in that
// mode teaches the class the log names (the class log is seeded as identifications leave
// it); the start after that runs normally with the class on its list.
struct LearnCase {
  const char* name;
  const char* logLine;
  const char* badClassList;
  const char* badAccClassList;
};
void PrintTo(const LearnCase& c, std::ostream* os) { *os << c.name; }

class CrashInCarefulNotes : public ::testing::TestWithParam<LearnCase> {};

TEST_P(CrashInCarefulNotes, IsLearntAtTheNextStartAndAvoidedFromThenOn) {
  const auto& c = GetParam();
  SharedRuns runs;
  runs.RunKilled();  // a normal run that crashed
  auto& careful = runs.RunKilled({{{"answer", "yes"}}, {{"answer", "ok"}}});
  EXPECT_EQ(careful.mouse().runStatus.RunStatus, "logging");
  EXPECT_EQ(runs.ProgramFile("status.txt"), "logging\r\n");  // the crash left the mode's word
  runs.SeedProgramFile("ClassName.txt", std::string(c.logLine) + "\r\n");

  auto& learning = runs.RunClosed({{{"answer", "ok"}}});
  EXPECT_EQ(Prompts(learning), (std::vector<std::string>{LearningMessage()}));
  EXPECT_EQ(learning.mouse().runStatus.RunStatus, "running");
  EXPECT_EQ(runs.ProgramFile("BadClasses.txt"), std::string(c.logLine) + "\r\n");
  EXPECT_EQ(learning.mouse().badClasses.BadClassList, c.badClassList);
  EXPECT_EQ(learning.mouse().badClasses.BadAccClassList, c.badAccClassList);
  auto appends = learning.Events("file_append");
  ASSERT_EQ(appends.size(), 1u);
  EXPECT_EQ(appends[0]["path"], "C:\\Program Files\\Orvella\\BadClasses.txt");

  auto& after = runs.RunClosed();
  EXPECT_TRUE(after.Events("dialog").empty());
  EXPECT_EQ(after.mouse().runStatus.RunStatus, "normal");
  EXPECT_EQ(after.mouse().badClasses.BadClassList, c.badClassList);
  EXPECT_EQ(after.mouse().badClasses.BadAccClassList, c.badAccClassList);
  EXPECT_EQ(runs.ProgramFile("BadClasses.txt"), std::string(c.logLine) + "\r\n");  // nothing more learnt
}

INSTANTIATE_TEST_SUITE_P(Classes, CrashInCarefulNotes,
                         ::testing::Values(LearnCase{"inside_accessibility_reading", "^Edit", "", ",^Edit,"},
                                           LearnCase{"in_a_class_reader", "Edit", ",Edit,", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunStatus, CarefulNotesRunThatEndsCleanlyLeavesItsLogUnused) {
  SharedRuns runs;
  runs.SeedProgramFile("status.txt", "running\r\n");
  runs.RunClosed({{{"answer", "yes"}}, {{"answer", "ok"}}});
  runs.SeedProgramFile("ClassName.txt", "Edit\r\n");
  EXPECT_EQ(runs.ProgramFile("status.txt"), "stopped\r\n");
  auto& next = runs.RunClosed();
  EXPECT_TRUE(next.Events("dialog").empty());
  EXPECT_FALSE(runs.ProgramFile("BadClasses.txt").has_value());
}

TEST(RunStatus, TheWholeJourneyAsAScenario) {
  // The same journey through the scenario runner: its transcript numbers the runs.
  Json scenario = {
      {"files", {{"cwd", {{"DidWarn.flg", "x"}}}}},
      {"end_ms", 300},
      {"runs",
       {{{"timeline", {{{"at", 100}, {"kill", true}}}}},
        {{"dialogs", {{{"answer", "yes"}}, {{"answer", "ok"}}}}, {"timeline", {{{"at", 100}, {"kill", true}}}}},
        {{"files", {{"program", {{"ClassName.txt", "^Edit\r\n"}}}}}, {"dialogs", {{{"answer", "ok"}}}},
         {"at_end", "close"}}}}};
  const auto transcript = sim::RunScenario(scenario, {});
  std::vector<std::pair<int, std::string>> seen;
  for (const auto& e : transcript) {
    const auto ev = e.value("ev", std::string());
    if (ev == "dialog") seen.emplace_back(e["run"].get<int>(), e["prompt"].get<std::string>());
    if (ev == "file_write" && text::Contains(e.value("path", std::string()), "status.txt"))
      seen.emplace_back(e["run"].get<int>(), e["content"].get<std::string>());
    if (ev == "file_append") seen.emplace_back(e["run"].get<int>(), "append " + e["content"].get<std::string>());
    if (ev == "process_end") seen.emplace_back(e["run"].get<int>(), e["reason"].get<std::string>());
  }
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "running\r\n"},         {1, "killed"},
      {2, kCrashedQuestion},      {2, kCarefulNotes},
      {2, "logging\r\n"},         {2, "killed"},
      {3, "append ^Edit\r\n"},    {3, LearningMessage()},
      {3, "running\r\n"},         {3, "stopped\r\n"},
      {3, "window closed"},
  };
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace orv
