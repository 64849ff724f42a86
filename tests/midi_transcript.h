// Reading the MIDI messages of a simulated run.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "scenario/run_description.h"
#include "scenario/runner.h"

namespace orv::testing {

struct MidiMsg {
  std::string kind;  // "program", "note_on", "note_off"
  int channel = 0;
  int data1 = 0;
  int data2 = 0;
  std::uint32_t raw = 0;
  double t = 0;          // virtual milliseconds
  bool accepted = true;  // false: sent while no device was open

  bool operator==(const MidiMsg& o) const {
    return kind == o.kind && channel == o.channel && data1 == o.data1 && data2 == o.data2;
  }
};

inline std::ostream& operator<<(std::ostream& os, const MidiMsg& m) {
  return os << m.kind << "(ch " << m.channel << ", " << m.data1 << ", " << m.data2 << ")"
            << (m.accepted ? "" : " rejected") << " @" << m.t;
}

inline MidiMsg Program(int channel, int program) { return {"program", channel, program, 0}; }
inline MidiMsg On(int channel, int note, int velocity) { return {"note_on", channel, note, velocity}; }
inline MidiMsg Off(int channel, int note, int velocity) { return {"note_off", channel, note, velocity}; }

// The MIDI short messages (accepted and rejected) from transcript index `from` on, on
// `channel` or on every channel when it is -1.
inline std::vector<MidiMsg> MidiFrom(const sim::SimDesktop& desk, std::size_t from, int channel = -1) {
  std::vector<MidiMsg> out;
  for (std::size_t i = from; i < desk.transcript.size(); ++i) {
    const auto& e = desk.transcript[i];
    const auto ev = e.value("ev", std::string());
    if (ev != "midi" && ev != "midi_rejected") continue;
    MidiMsg m{e.value("kind", std::string()), e.value("channel", 0), e.value("data1", 0), e.value("data2", 0),
              e.value("raw", 0u), e.value("t", 0.0), ev == "midi"};
    if (channel == -1 || m.channel == channel) out.push_back(m);
  }
  return out;
}

inline std::vector<int> NotesOn(const std::vector<MidiMsg>& msgs) {
  std::vector<int> notes;
  for (const auto& m : msgs) {
    if (m.kind == "note_on") notes.push_back(m.data1);
  }
  return notes;
}

inline int Count(const std::vector<MidiMsg>& msgs, const std::string& kind) {
  int n = 0;
  for (const auto& m : msgs) n += m.kind == kind ? 1 : 0;
  return n;
}

// Times (virtual milliseconds) of the ticks recorded from transcript index `from` on.
inline std::vector<double> TickTimes(const sim::SimDesktop& desk, std::size_t from) {
  std::vector<double> out;
  for (std::size_t i = from; i < desk.transcript.size(); ++i) {
    if (desk.transcript[i].value("ev", std::string()) == "tick") out.push_back(desk.transcript[i].value("t", 0.0));
  }
  return out;
}

// A run that skips the first-run greeting, with extra fields laid over it.
inline sim::Json QuietRun(const sim::Json& extra = sim::Json::object()) { return sim::SecondStart(extra, "x"); }

}  // namespace orv::testing
