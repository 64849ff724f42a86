// Learning and loading the list of classes to avoid.
#include <gtest/gtest.h>

#include "scenario/runner.h"
#include "safety_runs.h"
#include "text/text.h"

namespace orv {
namespace {

using sim::Json;
using sim::SimSession;
using testing_support::SharedRuns;

// LearnBadClass with lists already in memory: the substring rule, including a match at
// the very first position that does not count.
struct LearnRule {
  const char* name;
  const char* badClassList;
  const char* badAccClassList;
  std::optional<std::string> logLine;  // nullopt: no class log
  bool learnt;
  const char* badClassListAfter;
  const char* badAccClassListAfter;
};
void PrintTo(const LearnRule& c, std::ostream* os) { *os << c.name; }

class LearnRules : public ::testing::TestWithParam<LearnRule> {};

TEST_P(LearnRules, FollowTheSubstringSearch) {
  const auto& c = GetParam();
  SimSession s;
  auto& files = s.desk().platform().files;
  if (c.logLine) files.WriteFile(Place::ProgramFolder, "ClassName.txt", *c.logLine + "\r\n");
  auto& bad = s.mouse().badClasses;
  bad.BadClassList = c.badClassList;
  bad.BadAccClassList = c.badAccClassList;
  bad.LearnBadClass();
  EXPECT_EQ(bad.BadClassList, c.badClassListAfter) << c.name;
  EXPECT_EQ(bad.BadAccClassList, c.badAccClassListAfter) << c.name;
  const auto appends = s.Events("file_append");
  ASSERT_EQ(appends.size(), c.learnt ? 1u : 0u) << c.name;
  if (c.learnt) {
    EXPECT_EQ(appends[0]["path"], "C:\\Program Files\\Orvella\\BadClasses.txt");
    EXPECT_EQ(appends[0]["content"], text::Trim(c.logLine.value_or("")) + "\r\n") << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LearnRules,
    ::testing::Values(
        // The name is found inside another class's accessibility entry: nothing is learnt.
        LearnRule{"inside_other_acc_entry", "", ",^RichEdit20A,", "Edit", false, "", ",^RichEdit20A,"},
        LearnRule{"already_listed", ",Edit,", "", "Edit", false, ",Edit,", ""},
        LearnRule{"already_listed_with_mark", "", ",^Edit,", "^Edit", false, "", ",^Edit,"},
        // The marked line is looked for in BadClassList with its mark: not there, so learnt.
        LearnRule{"marked_line_of_a_listed_class", ",Edit,", "", "^Edit", true, ",Edit,", ",^Edit,"},
        LearnRule{"new_class", ",Static,", "", "  Edit  ", true, ",Static,,Edit,", ""},
        // A match at the first position does not count.
        LearnRule{"match_at_first_position", ",Edit,", "", ",Edit", true, ",Edit,,,Edit,", ""},
        // An empty text is found only at the first position, so the empty line is learnt.
        LearnRule{"missing_log", ",Edit,", ",^Static,", std::nullopt, true, ",Edit,,,", ",^Static,"},
        LearnRule{"empty_log", "", "", "", true, ",,", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadClasses, ListFileWithDuplicatesPaddedLinesAndMarksLoadsEachEntryOnce) {
  SharedRuns runs;
  runs.SeedProgramFile("status.txt", "stopped\r\n");
  runs.SeedProgramFile("BadClasses.txt", "Edit\r\nEdit\r\n ^Static \r\nStatic^\r\n  Edit\r\n^Static\r\n");
  auto& s = runs.RunClosed();
  EXPECT_TRUE(s.Events("dialog").empty());
  EXPECT_EQ(s.mouse().badClasses.BadClassList, ",Edit,");
  // Any mark counts, even at the end, where it never matches a window's ",^Class," look-up.
  EXPECT_EQ(s.mouse().badClasses.BadAccClassList, ",^Static,,Static^,");
  EXPECT_TRUE(s.Events("file_append").empty());  // loading never writes
}

// A start after a crash in the careful-notes mode, with the files the crashed run left:
// the list file as it grew before, and the class log (or none).
struct StartAfterCrash {
  const char* name;
  std::optional<std::string> listFile;
  std::optional<std::string> classLog;
  std::string listFileAfter;
  const char* badClassList;
  const char* badAccClassList;
  // The next start loads in file order; nullptr where that gives the same list.
  const char* nextBadAccClassList = nullptr;
};
void PrintTo(const StartAfterCrash& c, std::ostream* os) { *os << c.name; }

class LearningAtStartUp : public ::testing::TestWithParam<StartAfterCrash> {};

TEST_P(LearningAtStartUp, AppendsTheLoggedLineThenLoadsTheLists) {
  const auto& c = GetParam();
  SharedRuns runs;
  runs.SeedProgramFile("status.txt", "logging\r\n");
  if (c.listFile) runs.SeedProgramFile("BadClasses.txt", *c.listFile);
  if (c.classLog) runs.SeedProgramFile("ClassName.txt", *c.classLog);
  auto& s = runs.RunClosed({{{"answer", "ok"}}});
  EXPECT_EQ(runs.ProgramFile("BadClasses.txt"), c.listFileAfter);
  EXPECT_EQ(s.mouse().badClasses.BadClassList, c.badClassList);
  EXPECT_EQ(s.mouse().badClasses.BadAccClassList, c.badAccClassList);
  // The next start loads the same lists from the file and learns nothing more.
  auto& next = runs.RunClosed();
  EXPECT_EQ(runs.ProgramFile("BadClasses.txt"), c.listFileAfter);
  EXPECT_EQ(next.mouse().badClasses.BadClassList, c.badClassList);
  EXPECT_EQ(next.mouse().badClasses.BadAccClassList,
            c.nextBadAccClassList ? c.nextBadAccClassList : c.badAccClassList);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LearningAtStartUp,
    ::testing::Values(
        // The empty line is learnt: ",," then matches only a window whose class name could
        // not be read.
        StartAfterCrash{"missing_class_log", std::nullopt, std::nullopt, "\r\n", ",,", ""},
        // The learning check sees only the lists in memory, which start-up loads after
        // learning: a name inside an entry of the file is still appended.
        StartAfterCrash{"name_inside_an_entry_of_the_file", "^RichEdit20A\r\n", "Edit\r\n",
                        "^RichEdit20A\r\nEdit\r\n", ",Edit,", ",^RichEdit20A,"},
        // So is a class the file already names; loading keeps one entry.
        StartAfterCrash{"class_already_in_the_file", "Edit\r\n", "Edit\r\n", "Edit\r\nEdit\r\n", ",Edit,", ""},
        StartAfterCrash{"padded_log_line", std::nullopt, "  ^Edit  \r\n", "^Edit\r\n", "", ",^Edit,"},
        // A hand-edited file without a final line end keeps its last entry whole.
        StartAfterCrash{"list_without_final_line_end", "Static\r\n^Button", "^Edit\r\n",
                        "Static\r\n^Button\r\n^Edit\r\n", ",Static,", ",^Edit,,^Button,", ",^Button,,^Edit,"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadClasses, TheClassLogHoldsExactlyOneLine) {
  SimSession s;
  auto& bad = s.mouse().badClasses;
  bad.WriteClassLog("Edit");
  bad.WriteClassLog("^Edit");
  auto content = s.desk().platform().files.ReadFile(Place::ProgramFolder, "ClassName.txt");
  EXPECT_EQ(content, "^Edit\r\n");
  const auto writes = s.Events("file_write");
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back()["path"], "C:\\Program Files\\Orvella\\ClassName.txt");
}

}  // namespace
}  // namespace orv
