// orvella-sim render reads what others wrote: transcripts, the Linux program's log and the
// Wine doubles' logs. An input its readers cannot take (a value of the wrong type, a number
// no conversion can hold, an impossible time, a sound track longer than an hour) is refused
// with one line on the standard error and exit status 2, as a malformed scenario is; and a
// file is taken for a scenario or for recorded lines by what it holds.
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

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Rendered {
  int status = -1;  // the exit status; -1 when a signal ended it
  int signal = 0;
  std::string out, err;
};

// Renders `content`, kept as the file `name`, with the given options.
Rendered Render(const std::string& name, const std::string& content, const std::string& options) {
  const fs::path dir = sim::MakeTempDir("orvella-render");
  std::ofstream(dir / name, std::ios::binary) << content;
  const std::string command = "cd '" + dir.string() + "' && '" ORVELLA_SIM_EXE "' render '" + (dir / name).string() +
                              "' " + options + " >out 2>err";
  const int status = std::system(command.c_str());
  Rendered r;
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = Slurp(dir / "out");
  r.err = Slurp(dir / "err");
  fs::remove_all(dir);
  return r;
}

struct Refusal {
  const char* name;
  const char* lines;
  const char* options;
  const char* said;  // what the error line must hold
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// A note-on of the higher tone's channel at `t` ms, as the runner records it.
#define NOTE_AT(t) R"({"ev":"midi","t":)" t R"(,"kind":"note_on","channel":13,"data1":60,"data2":90})" "\n"

const Refusal kRefusals[] = {
    // Values of the wrong type.
    {"time_as_text", R"({"ev":"x","t":"abc"})" "\n", "--narrate", "1: t: expected a number"},
    {"spoken_text_as_number", R"({"ev":"speech","t":0,"engine":"sapi5","call":"Speak","text":5})" "\n", "--narrate",
     "1: text: expected a text"},
    {"channel_as_text", R"({"ev":"midi","t":0,"kind":"note_on","channel":"13","data1":60})" "\n", "--narrate",
     "1: channel: expected a whole number"},
    {"box_title_as_list", R"({"ev":"dialog","t":0,"title":["x"],"prompt":"p"})" "\n", "--narrate", "1: title:"},
    {"flag_as_text", R"({"ev":"click_hook","t":0,"on":"yes"})" "\n", "--narrate --all", "1: on: expected true or false"},
    {"log_text_as_number",
     R"({"t":1700000000000,"pid":8,"bits":64,"obj":"SpVoice","call":"Speak","kind":"method","text":7,"flags":3,"hr":"0x00000000"})"
     "\n",
     "--narrate", "1: text:"},
    // Numbers no conversion can hold.
    {"rate_beyond_every_integer", R"({"ev":"speech","t":0,"call":"Speak","text":"hi","rate":1e30})" "\n", "--narrate",
     "1: rate: expected a whole number from -10 to 10"},
    {"run_beyond_every_integer", R"({"ev":"ready","t":0,"run":1e30})" "\n", "--narrate", "1: run:"},
    {"value_beyond_every_integer", R"({"ev":"speech","t":0,"call":"Rate","value":-1e300})" "\n", "--narrate --all",
     "1: value:"},
    {"midi_log_value_beyond_32_bits",
     R"({"t":1700000000000,"pid":8,"bits":64,"call":"short","instance":1,"value":1e30,"status":144})" "\n", "--narrate",
     "1: value: expected a whole number from 0 to 4294967295"},
    {"flags_beyond_every_integer", "\n" R"({"ev":"speech","t":0,"call":"Speak","text":"hi","flags":3e12})" "\n",
     "--narrate", "2: flags:"},
    // Impossible times.
    {"time_beyond_a_week", R"({"ev":"ready","t":1e308})" "\n", "--narrate", "1: t: expected a number from 0 to"},
    {"time_before_the_start", R"({"ev":"ready","t":-5})" "\n", "--narrate", "1: t:"},
    {"logs_a_month_apart",
     R"({"t":1700000000000,"pid":8,"bits":64,"obj":"SpVoice","call":"Speak","kind":"method","text":"a","hr":"0x00000000"})"
     "\n"
     R"({"t":1702600000000,"pid":8,"bits":64,"obj":"SpVoice","call":"Speak","kind":"method","text":"b","hr":"0x00000000"})"
     "\n",
     "--narrate", "the logs span 722.2 hours"},
    // A sound track of more than an hour: one note 27.8 hours in would need 17.6 GB.
    {"note_after_27_hours", NOTE_AT("0") NOTE_AT("100000000"), "--wav track.wav",
     "the recording lasts 27.8 hours; a sound track is made of at most 1 hour"},
    {"midi_log_note_after_27_hours",
     R"({"t":1700000000000,"pid":8,"bits":64,"call":"short","instance":1,"value":6574237,"status":157})" "\n"
     R"({"t":1700100000000,"pid":8,"bits":64,"call":"short","instance":1,"value":6574237,"status":157})" "\n",
     "--png track.png", "the recording lasts 27.8 hours"},
};

class RefusedRecording : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedRecording, IsRefusedWithOneLineAndExitStatusTwo) {
  const Refusal& c = GetParam();
  const Rendered r = Render("run.jsonl", c.lines, c.options);
  ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << "; stderr: " << r.err;
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out, "");
  const auto lines = text::SplitLines(r.err);
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_TRUE(lines[0].starts_with("orvella-sim: ")) << lines[0];
  EXPECT_TRUE(text::Contains(lines[0], c.said)) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Render, RefusedRecording, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Render, TakesAFileForALogOrAScenarioByWhatItHolds) {
  // One line of the SAPI 5 double's log: read as a log, not run as a scenario.
  const Rendered log = Render(
      "sapi5.log",
      R"({"t":1700000000200.5,"pid":8,"bits":64,"obj":"SpVoice","call":"Speak","kind":"method","text":"Apples","flags":3,"rate":2,"volume":80,"voice":1,"hr":"0x00000000"})"
      "\n",
      "--narrate");
  EXPECT_EQ(log.status, 0) << log.err;
  EXPECT_TRUE(text::Contains(log.out, "SAYS   \"Apples\"")) << log.out;
  // One line of the Linux program's log (the runner's events).
  const Rendered linux = Render("orvella.log", R"({"ev":"speech","t":12.5,"engine":"sapi5","call":"Speak","text":"Pears"})" "\n",
                                "--narrate");
  EXPECT_EQ(linux.status, 0) << linux.err;
  EXPECT_TRUE(text::Contains(linux.out, "SAYS   \"Pears\"")) << linux.out;
  // A one-line scenario is run and watched.
  const Rendered scenario = Render("walk.json", R"({"files": {"cwd": {"DidWarn.flg": "x"}}, "end_ms": 3000})" "\n",
                                   "--narrate");
  EXPECT_EQ(scenario.status, 0) << scenario.err;
  EXPECT_TRUE(text::Contains(scenario.out, "start-up is over")) << scenario.out;
}

}  // namespace
}  // namespace orv
