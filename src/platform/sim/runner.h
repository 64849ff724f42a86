// Running the program on the simulated desktop: scenarios, sessions and narration.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mouse.h"
#include "platform/sim/sim_desktop.h"

namespace orv::sim {

// Applies a run's description (screen, devices, engines, windows, dialog answers ...) to a
// desktop. Timeline entries are not scheduled here (see ScheduleTimeline).
void ConfigureDesktop(SimDesktop& desk, const Json& run);
// Schedules a run's timeline; "at" times count from `origin`.
void ScheduleTimeline(SimDesktop& desk, const Json& timeline, Micros origin);
// Builds menus from a scenario's "menus" list (before the windows that name them).
void AddMenus(SimDesktop& desk, const Json& menus);
// Builds windows (with their children) from a scenario's "windows" list.
void AddWindows(SimDesktop& desk, const Json& windows, Hwnd parent = 0);
// Writes a run's starting files ({"program": {name: content}, "cwd": {...}}).
void SeedFiles(const SimFolders& folders, const Json& files);

// One run of the program on a desktop: start-up, then the timeline, then the end.
class SimSession {
 public:
  // `dir` holds the program folder and the current directory (made when missing).
  SimSession(const Json& run, const std::filesystem::path& dir, SimPersistent& persistent, int runIndex = 0);
  explicit SimSession(const Json& run = Json::object(), const std::filesystem::path& dir = {});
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

  std::optional<std::string> endReason;  // set when the process ended
  Micros readyAt = 0;                    // virtual time when start-up finished

  std::vector<Json> Events(const std::string& ev) const { return desk_->Events(ev); }
  // The texts of the engine's Speak calls (blank purges left out).
  std::vector<std::string> Spoken() const;

 private:
  void Init(const std::filesystem::path& dir, SimPersistent& persistent, int runIndex);
  bool Guard(const std::function<void()>& f);
  Json run_;
  std::unique_ptr<SimPersistent> ownPersistent_;
  std::filesystem::path ownDir_;
  std::unique_ptr<SimDesktop> desk_;
  std::unique_ptr<Mouse> mouse_;
};

// Runs a whole scenario (every run of it) in a fresh folder below `workDir` and returns
// the transcript.
std::vector<Json> RunScenario(const Json& scenario, const std::filesystem::path& workDir, bool recordTicks = false);

// A readable line for a transcript event; "" for events a listener would not notice.
std::string Narrate(const Json& event);
// Narration of a whole transcript, event by event in order: as Narrate, but the event
// sounds are named ("sound ListBoxHit"), a scroll run's nine notes as one.
class Narrator {
 public:
  std::string Line(const Json& event);

 private:
  int scrollNotesLeft_ = 0;
};

// A fresh temporary folder.
std::filesystem::path MakeTempDir(const std::string& prefix);

}  // namespace orv::sim
