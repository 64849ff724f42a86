// Running the program on the simulated desktop: scenarios, sessions and narration.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/scenario_fields.h"

namespace orv::sim {

// Every function that reads a scenario throws ScenarioError, naming the field, for a value
// of the wrong type or out of its range, and for a reference to a window or menu that does
// not exist; docs/scenarios.md describes the fields.

// Applies a run's description (screen, devices, engines, windows, dialog answers ...) to a
// desktop. Timeline entries are not scheduled here (see ScheduleTimeline).
void ConfigureDesktop(SimDesktop& desk, const Field& run);
void ConfigureDesktop(SimDesktop& desk, const Json& run);
// Schedules a run's timeline; "at" times count from `origin`.
void ScheduleTimeline(SimDesktop& desk, const Field& timeline, Micros origin);
void ScheduleTimeline(SimDesktop& desk, const Json& timeline, Micros origin);
// Builds menus from a scenario's "menus" list (before the windows that name them).
void AddMenus(SimDesktop& desk, const Json& menus);
// Builds windows (with their children) from a scenario's "windows" list.
void AddWindows(SimDesktop& desk, const Json& windows, Hwnd parent = 0);
// Writes a run's starting files ({"program": {name: content}, "cwd": {...}}); a name must
// stay inside its folder.
void SeedFiles(const SimFolders& folders, const Field& files);
void SeedFiles(const SimFolders& folders, const Json& files);

// What a run says about itself rather than about the desktop.
struct RunSettings {
  std::string cwd = "cwd";  // the real folder behind the current directory, inside the run's folder
  std::optional<std::string> currentDirectory;
  std::optional<std::string> programFolder;  // the program's folder as the program sees it
  bool cwdReadOnly = false;
  bool recordTicks = false;
  double endMs = 5000;
  std::string atEnd = "none";
};
RunSettings ReadRunSettings(const Field& run);
// Reads a whole run (settings, files, desktop, timeline) without running or writing
// anything; throws ScenarioError where it is wrong.
void CheckRun(const Field& run);

// A temporary folder, removed with everything in it when the object goes, on every path.
class TempDir {
 public:
  static TempDir Make(const std::string& prefix);  // a fresh one (see MakeTempDir)
  explicit TempDir(std::filesystem::path adopt) : path_(std::move(adopt)) {}
  TempDir(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  TempDir& operator=(TempDir&&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One run of the program on a desktop: start-up, then the timeline, then the end.
class SimSession {
 public:
  // `dir` holds the program folder and the current directory (made when missing).
  // A wrong run throws ScenarioError before anything of it runs.
  SimSession(const Json& run, const std::filesystem::path& dir, SimPersistent& persistent, int runIndex = 0);
  // A run of a scenario with several: `origins` names where each member stands in the file.
  SimSession(const Json& run, std::shared_ptr<const std::map<std::string, std::string>> origins,
             const std::filesystem::path& dir, SimPersistent& persistent, int runIndex);
  // In a folder of its own (`dir`, or a fresh temporary one), removed at the end.
  explicit SimSession(const Json& run = Json::object(), const std::filesystem::path& dir = {});
  // In a folder of its own, with another platform's reading service in place of the
  // simulated windows' (the exploration's rules over what that platform answers).
  SimSession(const Json& run, ReadingService& reading);
  ~SimSession();

  SimDesktop& desk() { return *desk_; }
  Mouse& mouse() { return *mouse_; }

  // Form_Load; false when the process ended during start-up.
  bool Start();
  // Runs the top-level loop until `ms` milliseconds after start-up finished; false when the
  // process ended.
  bool RunFor(double ms);
  bool RunUntil(double msAfterStart);
  // Start, the timeline, and the run's end ("end_ms", "at_end").
  void RunAll();
  // After Start (and any RunUntil): the rest of the run and its end.
  void Finish();

  std::optional<std::string> endReason;  // set when the process ended
  Micros readyAt = 0;                    // virtual time when start-up finished

  std::vector<Json> Events(const std::string& ev) const { return desk_->Events(ev); }
  // The texts of the engine's Speak calls (blank purges left out).
  std::vector<std::string> Spoken() const;

 private:
  void Init(const std::filesystem::path& dir, SimPersistent& persistent, int runIndex);
  ReadingService* reading_ = nullptr;
  bool Guard(const std::function<void()>& f);
  Field field() const;
  Json run_;
  std::shared_ptr<const std::map<std::string, std::string>> origins_;
  RunSettings settings_;
  std::unique_ptr<SimPersistent> ownPersistent_;
  std::optional<TempDir> ownDir_;
  std::unique_ptr<SimDesktop> desk_;
  std::unique_ptr<Mouse> mouse_;
};

// Runs each session of a scenario in place of SimSession::RunAll, looking on as it goes.
class SessionWatcher {
 public:
  virtual ~SessionWatcher() = default;
  // Must start the session and finish it, as RunAll does; `run` is the run's description.
  virtual void Run(SimSession& session, const Json& run) = 0;
};

// One run of a scenario as it will run: the scenario's top level with the run's own members
// laid over it (LayOver: a run's files are added to the top level's for the first run; a
// later run writes only its own, the folders keeping what earlier runs left), and where
// each of its members stands in the file.
struct ScenarioRun {
  Json json;
  std::shared_ptr<std::map<std::string, std::string>> origins = std::make_shared<std::map<std::string, std::string>>();
  Field field() const { return Field(json, origins); }
};
// Every run of a scenario (one, when it has no "runs"); throws ScenarioError for a "runs"
// that is not a list of objects, or is empty.
std::vector<ScenarioRun> ScenarioRuns(const Json& scenario);

// Runs a whole scenario (every run of it) in a fresh folder below `workDir`, removed again
// on every path, and returns the transcript. Every run is read before the first starts.
std::vector<Json> RunScenario(const Json& scenario, const std::filesystem::path& workDir, bool recordTicks = false,
                              SessionWatcher* watcher = nullptr);

// A fresh temporary folder.
std::filesystem::path MakeTempDir(const std::string& prefix);

}  // namespace orv::sim
