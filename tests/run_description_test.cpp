// The one way tests, benchmarks and fuzz targets build a run: a base laid over with the
// caller's fields, where no file of the base is ever lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scenario/run_description.h"
#include "scenario/runner.h"

namespace orv::sim {
namespace {

std::string Bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(RunDescription, FilesGivenBesideTheFirstRunFlagKeepTheFlag) {
  // The files a caller adds, in the flag's folder and in the other one, land beside the flag.
  const Json run = SecondStart({{"files",
                                 {{"cwd", {{"notes.txt", "a"}}},
                                  {"program", {{"ORV.ini", "VerticalVolume = 40\r\n"}, {"BadClasses.txt", "Edit\r\n"}}}}}});
  EXPECT_EQ(run["files"],
            Json({{"cwd", {{"DidWarn.flg", kFirstRunFlagText}, {"notes.txt", "a"}}},
                  {"program", {{"ORV.ini", "VerticalVolume = 40\r\n"}, {"BadClasses.txt", "Edit\r\n"}}}}));

  // And they are written where the program looks for them.
  const TempDir dir = TempDir::Make("orvella-run-description");
  SimFolders folders;
  folders.programDir = dir.path() / "program";
  folders.currentDir = dir.path() / "cwd";
  std::filesystem::create_directories(folders.programDir);
  std::filesystem::create_directories(folders.currentDir);
  SeedFiles(folders, run["files"]);
  EXPECT_EQ(Bytes(folders.currentDir / "DidWarn.flg"), kFirstRunFlagText);
  EXPECT_EQ(Bytes(folders.currentDir / "notes.txt"), "a");
  EXPECT_EQ(Bytes(folders.programDir / "ORV.ini"), "VerticalVolume = 40\r\n");
  EXPECT_EQ(Bytes(folders.programDir / "BadClasses.txt"), "Edit\r\n");
}

TEST(RunDescription, LaidOverMembersReplaceAndAFileGivenTwiceTakesTheLaterContent) {
  const Json base = {{"end_ms", 1000}, {"pointer", {1, 2}}, {"files", {{"cwd", {{"DidWarn.flg", "x"}, {"a", "1"}}}}}};
  const Json run = LayOver(base, {{"pointer", {3, 4}},
                                  {"files", {{"cwd", {{"DidWarn.flg", "y"}}}}},
                                  {"windows", Json::array()}});
  EXPECT_EQ(run["end_ms"], 1000);
  EXPECT_EQ(run["pointer"], Json({3, 4}));
  EXPECT_EQ(run["files"], Json({{"cwd", {{"DidWarn.flg", "y"}, {"a", "1"}}}}));
  EXPECT_EQ(run["windows"], Json::array());
  // The base's members keep their places; new ones follow.
  Json::array_t keys;
  for (const auto& [k, v] : run.items()) keys.push_back(k);
  EXPECT_EQ(Json(keys), Json({"end_ms", "pointer", "files", "windows"}));
  // A "files" that is no object replaces the base's, for the scenario's reader to refuse.
  EXPECT_EQ(LayOver(base, {{"files", 7}})["files"], 7);
  EXPECT_EQ(LayOver(base, {{"files", {{"cwd", "x"}}}})["files"], Json({{"cwd", "x"}}));
}

TEST(RunDescription, AScenariosFirstRunAddsItsFilesToTheTopLevelsAndLaterRunsWriteOnlyTheirOwn) {
  const Json scenario = {{"files", {{"cwd", {{"DidWarn.flg", "x"}}}}},
                         {"end_ms", 300},
                         {"runs",
                          {{{"files", {{"program", {{"BadClasses.txt", "Edit\r\n"}}}}}},
                           {{"end_ms", 100}},
                           {{"files", {{"program", {{"ClassName.txt", "^Edit\r\n"}}}}}}}}};
  const auto runs = ScenarioRuns(scenario);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].json["files"],
            Json({{"cwd", {{"DidWarn.flg", "x"}}}, {"program", {{"BadClasses.txt", "Edit\r\n"}}}}));
  EXPECT_FALSE(runs[1].json.contains("files"));
  EXPECT_EQ(runs[1].json["end_ms"], 100);
  EXPECT_EQ(runs[2].json["files"], Json({{"program", {{"ClassName.txt", "^Edit\r\n"}}}}));
  EXPECT_EQ(runs[2].json["end_ms"], 300);
  EXPECT_FALSE(runs[2].json.contains("runs"));
}

}  // namespace
}  // namespace orv::sim
