// A run as a listener and an onlooker would take it in: the transcript on one clock, and,
// where the run was watched on the simulated desktop, what the user did and where the
// pointer went.
//
// Transcripts come from the scenario runner (JSON Lines, one event a line) or from the
// Wine journeys' test doubles (their call logs: sapi5.log, sapi4.log, midi.log), whose
// lines are turned into the runner's events here; a Linux run writes the runner's format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/scenario_fields.h"

namespace orv::sim {

// Something the user did, or the screen did by itself, as the scenario's timeline says.
struct UserAction {
  double at = 0;       // ms on the recording's clock
  double until = 0;    // the end of a gliding move; `at` otherwise
  std::string kind;    // "move", "key", "click", "button", "command", "screen", "end"
  std::string line;    // in words: "moves the pointer to 48, 20 (0.4 s): list item \"Recycle Bin\""
  Point to{};          // where a move ends
};

struct PathPoint {
  double at = 0;
  Point p{};
};

// A window on the screen, for drawing the screen.
struct ScreenWindow {
  Rect rect;
  std::string name;  // its text, else the scenario's name for it
  bool visibleAtStart = true;
  int depth = 0;     // 0 for a top-level window
};

struct Recording {
  std::string title;
  std::vector<Json> events;  // as recorded
  std::vector<double> at;    // each event's time on the recording's clock, in ms
  bool simulated = true;     // the simulated desktop's clock (else a wall clock, from 0)
  std::vector<UserAction> actions;  // in time order
  std::vector<PathPoint> path;      // pointer positions, in time order
  std::vector<ScreenWindow> windows;
  std::int32_t screenWidth = 0, screenHeight = 0;  // 0 when unknown
  // The recording's length in ms: its last event, action or pointer position.
  double Length() const;
};

// The transcript on one clock: the runs of a scenario follow each other, a second apart.
Recording FromTranscript(std::vector<Json> events);

// What a recording's readers take at most: times up to a week from the recording's start
// (the Linux program's log counts from its start, the doubles' logs from their first line),
// run numbers up to a million, SAPI 5 rates within the interface's -10 to 10.
inline constexpr double kMaxRecordingMs = 7 * 86'400'000.0;
inline constexpr std::int64_t kMaxRuns = 1'000'000;
inline constexpr std::int64_t kMinSapi5Rate = -10, kMaxSapi5Rate = 10;

// Reads transcripts and the doubles' logs (files, or folders whose *.jsonl and *.log files
// are read). Log lines of several files are merged by their time; the wall clock becomes
// milliseconds from the first line. nullopt, with `error` set, when a file cannot be read,
// holds no event, or holds a value its readers cannot take (the wrong type, or out of its
// range: "run.jsonl:3: t: expected a number from 0 to 604800000, got \"abc\"").
std::optional<Recording> ReadRecording(const std::vector<std::filesystem::path>& inputs, std::string& error);
// The same for one file's content, named `name` in the errors.
std::optional<Recording> ReadRecordingText(const std::string& name, const std::string& content, std::string& error);

// Whether a file's content is recorded lines (a transcript, a Linux log or a doubles' log)
// rather than a scenario: by its first non-blank line, which in a recording is a JSON object
// of its own with an "ev" or a "call".
bool IsRecordedLines(const std::string& content);

// Runs a scenario on the simulated desktop while watching the user's side: the timeline's
// actions with what lies under the pointer where each move ends, the pointer's path and
// the windows. The transcript is the one RunScenario gives.
Recording WatchScenario(const Json& scenario, const std::string& title = "");

}  // namespace orv::sim
