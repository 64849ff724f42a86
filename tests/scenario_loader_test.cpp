// The scenario runner refuses a malformed scenario before anything of it runs: one error
// line naming the field as it stands in the file, exit status 2, no transcript, and no
// folder left behind in the temporary directory.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scenario/runner.h"
#include "text/text.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

struct Malformed {
  const char* name;
  const char* scenario;
  const char* field;  // what the error line must name
};

// A window of one control under the pointer's first position, for the cases a control's
// own description makes wrong.
#define UNDER_POINTER(window) \
  "{\"files\": {\"cwd\": {\"DidWarn.flg\": \"x\"}}, \"windows\": [" window "], \"timeline\": [{\"at\": 0, \"move\": [8, 300]}]}"

const Malformed kMalformed[] = {
    {"pointer_as_text", R"({"pointer": "x"})", "pointer:"},
    {"rect_of_two_numbers", R"({"windows": [{"id": "a", "rect": [10, 20]}]})", "windows[0].rect:"},
    {"path_without_to", R"({"timeline": [{"at": 0, "path": {"ms": 100}}]})", "timeline[0].path:"},
    {"class_as_a_list", R"({"windows": [{"class": ["Edit"], "rect": [0, 0, 10, 10]}]})", "windows[0].class:"},
    {"top_level_number", "42", "the scenario:"},
    {"processes_a_number", R"({"processes": 7})", "processes:"},
    {"process_id_not_a_number", R"({"processes": {"x12": {"64bit": true}}})", "processes:"},
    {"list_view_cell_width_0",
     UNDER_POINTER(R"({"id": "lv", "class": "SysListView32", "rect": [0, 0, 300, 600],
                       "control": {"kind": "list_view", "cell": [0, 72], "items": ["A"]}})"),
     "windows[0].control.cell[0]:"},
    {"move_far_beyond_any_screen", R"({"timeline": [{"at": 0, "move": [2.31e94, 5]}]})", "timeline[0].move[0]:"},
    {"scroll_bar_a_billion_pixels_long",
     UNDER_POINTER(R"({"id": "sb", "class": "ScrollBar", "rect": [0, 0, 16, 1000000000],
                       "control": {"kind": "scroll_bar", "position": 50}})"),
     "windows[0].rect[3]:"},
    {"edit_first_line_at_the_end_of_32_bits",
     UNDER_POINTER(R"({"id": "e", "class": "Edit", "rect": [0, 0, 100, 600], "text": "x",
                       "control": {"kind": "edit", "first_line": 2147483647}})"),
     "windows[0].control.first_line:"},
    {"second_run_end_as_text", R"({"runs": [{"end_ms": 100}, {"end_ms": "soon"}]})", "runs[1].end_ms:"},
    {"negative_length", R"({"end_ms": -5})", "end_ms:"},
    {"unknown_key_name", R"({"timeline": [{"at": 0, "key_down": "hyper"}]})", "timeline[0].key_down:"},
    {"role_not_a_number", R"({"role_texts": {"abc": "knob"}})", "role_texts:"},
    {"answer_not_known", R"({"dialogs": [{"answer": "maybe"}]})", "dialogs[0].answer:"},
    {"update_of_no_window", R"({"timeline": [{"at": 0, "update": "nosuch", "text": "x"}]})", "timeline[0].update:"},
    {"end_not_known", R"({"at_end": "explode"})", "at_end:"},
    {"voices_not_a_list", R"({"speech": {"sapi5": {"voices": "Mary"}}})", "speech.sapi5.voices:"},
    {"entry_without_action", R"({"timeline": [{"at": 100}]})", "timeline[0]:"},
    {"negative_device_count", R"({"midi": {"devices": -1}})", "midi.devices:"},
    {"seed_file_outside_the_folder", R"({"files": {"program": {"../../escape.txt": "x"}}})", "files.program:"},
    {"current_directory_outside", R"({"cwd": "../outside"})", "cwd:"},
    {"not_json_at_all", R"({"end_ms": })", "not valid JSON"},
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class MalformedScenario : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedScenario, IsRefusedWithOneLineNamingTheFieldAndLeavesNothingBehind) {
  const Malformed& c = GetParam();
  const fs::path dir = sim::MakeTempDir("orvella-loader");
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  const fs::path file = dir / "scenario.json";
  std::ofstream(file) << c.scenario;
  const std::string command = "TMPDIR='" + tmp.string() + "' '" ORVELLA_SIM_EXE "' run '" + file.string() + "' >'" +
                              (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  const int status = std::system(command.c_str());
  const std::string out = Slurp(dir / "out");
  const std::string err = Slurp(dir / "err");
  std::vector<std::string> leftovers;
  for (const auto& e : fs::directory_iterator(tmp)) leftovers.push_back(e.path().filename().string());
  fs::remove_all(dir);

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; stderr: " << err;
  EXPECT_EQ(WEXITSTATUS(status), 2) << err;
  EXPECT_EQ(out, "") << "a refused scenario printed a transcript";
  const auto lines = text::SplitLines(err);
  ASSERT_EQ(lines.size(), 1u) << err;
  EXPECT_TRUE(lines[0].starts_with("orvella-sim: ")) << lines[0];
  EXPECT_TRUE(text::Contains(lines[0], c.field)) << lines[0];
  EXPECT_TRUE(leftovers.empty()) << "left in the temporary directory: " << leftovers.front();
}

INSTANTIATE_TEST_SUITE_P(Runner, MalformedScenario, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv
