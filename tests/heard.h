// What a listener hears in a simulated run: the event sounds by name and the texts spoken,
// in the order they happened.
#pragma once

#include <string>
#include <vector>

#include "scenario/runner.h"

namespace orv::testing {

// Event sounds are written "<Name>"; spoken texts as they reached the engine (the blank
// that interrupts the engine before each text is left out). Channel 12's notes are turned
// back into event names: a scroll run is its eight notes and its last one struck again.
inline std::vector<std::string> Heard(const sim::SimDesktop& desk, std::size_t from, bool sounds = true,
                                      bool speech = true) {
  std::vector<std::string> out;
  std::vector<int> run;  // notes of a scroll run so far
  auto flushRun = [&] {
    for (int n : run) out.push_back("<note " + std::to_string(n) + ">");
    run.clear();
  };
  const auto& t = desk.transcript;
  for (std::size_t i = from; i < t.size(); ++i) {
    const auto& e = t[i];
    const auto ev = e.value("ev", std::string());
    if (speech && ev == "speech" && e.value("call", std::string()) == "Speak") {
      const auto text = e.value("text", std::string());
      if (text == " " && e.value("flags", 0) == 3) continue;
      flushRun();
      out.push_back(text);
      continue;
    }
    if (!sounds || (ev != "midi" && ev != "midi_rejected") || e.value("kind", std::string()) != "note_on" ||
        e.value("channel", 0) != 12) {
      continue;
    }
    const int note = e.value("data1", 0);
    if (!run.empty()) {
      const int step = run[0] == 209 ? 1 : -1;
      const bool next = run.size() < 8 && note == run.back() + step;
      const bool last = run.size() == 8 && note == run.back();
      if (next) {
        run.push_back(note);
        continue;
      }
      if (last) {
        out.push_back(step > 0 ? "<ScrollUp>" : "<ScrollDown>");
        run.clear();
        continue;
      }
      flushRun();
    }
    if (note == 209 || note == 216) {
      run.push_back(note);
      continue;
    }
    switch (note) {
      case 231: out.push_back("<NewWindow>"); break;
      case 200: out.push_back("<OffVisibleArea>"); break;
      case 204: out.push_back("<ListBoxHit>"); break;
      case 223: out.push_back("<OffIcon>"); break;
      case 226: out.push_back("<NewIcon>"); break;
      default: out.push_back("<note " + std::to_string(note) + ">"); break;
    }
  }
  flushRun();
  return out;
}

}  // namespace orv::testing
