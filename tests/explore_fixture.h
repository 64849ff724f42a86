// A small bench for the screen-exploration tests: one run of the program on the simulated
// desktop, started and ready, with the transcript of start-up put aside.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "heard.h"
#include "midi_transcript.h"
#include "scenario/run_description.h"
#include "scenario/runner.h"
#include "speech/text_preparation.h"

namespace orv::explore_test {

using sim::Json;

// A run with the given windows: the first-run question already answered and the pointer
// parked where no window lies, so that start-up identifies nothing.
inline Json Desktop(Json windows, const Json& extra = Json::object()) {
  return sim::SecondStart(sim::LayOver({{"pointer", {799, 599}}, {"windows", std::move(windows)}}, extra));
}

// The spoken form of a screen text, as the speech layer rewrites it.
inline std::string Said(const std::string& text) { return PrepareSpeechText(text, false); }

// The event sounds heard on channel 12, by name, from the struck notes.
inline std::vector<std::string> EventSoundsHeard(const sim::SimDesktop& desk) {
  std::vector<std::string> out;
  for (const auto& s : testing::Heard(desk, 0, true, false)) out.push_back(s.substr(1, s.size() - 2));
  return out;
}

class ExploreRun {
 public:
  explicit ExploreRun(const Json& run) : session(run) {
    started = session.Start();
    session.desk().transcript.clear();
  }

  sim::SimSession session;
  bool started = false;

  Mouse& m() { return session.mouse(); }
  sim::SimDesktop& desk() { return session.desk(); }
  sim::SimWindow& window(const std::string& id) { return *desk().WindowById(id); }
  Hwnd hwnd(const std::string& id) { return desk().WindowById(id)->hwnd; }

  // One identification with the pointer at p, as a moving tick makes it.
  void IdentifyAt(Point p) {
    desk().MovePointer(desk().now(), p);
    m().PointerPos = p;
    m().dispatcher.IdentifyObjectUnderPointer();
  }
  // Runs the timeline (scheduled after start-up) for ms milliseconds more.
  void Run(double ms) { session.RunFor(ms); }
  // The timeline entries, counted from now.
  void Timeline(const Json& entries) {
    sim::ScheduleTimeline(desk(), entries, desk().now());
  }

  std::vector<std::string> Sounds() { return EventSoundsHeard(session.desk()); }
  // The texts handed to the engine since start-up.
  std::vector<std::string> Spoken() const { return session.Spoken(); }
  // Files written whole since start-up, as (path, content).
  std::vector<std::pair<std::string, std::string>> Writes(const std::string& name) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : session.Events("file_write")) {
      const auto path = e.value("path", std::string());
      if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) {
        out.emplace_back(path, e.value("content", std::string()));
      }
    }
    return out;
  }
};

}  // namespace orv::explore_test
