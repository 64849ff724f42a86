// When each spoken text of a transcript is heard, and where later speech cuts it off.
//
// The engines behave as their interfaces promise: SAPI 5 queues a text behind what it is
// still saying unless the call purges first (flag 2), which silences the text being said
// and drops everything queued; a SAPI 4 text replaces whatever is being said, and
// AudioReset silences it. How long a text takes is the caller's business (the simulated
// engine's speaking time, or the length of a real voice's rendering).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scenario/recording.h"

namespace orv::sim {

struct SpokenText {
  std::size_t event = 0;  // index of its Speak event in the recording
  double calledAt = 0;    // ms on the recording's clock
  std::string text;       // as sent to the engine
  std::string engine;     // "sapi5" or "sapi4"
  int rate = 0;           // SAPI 5 rate -10..10
  int speed = 0;          // SAPI 4 speed (words a minute)
  int volume = 100;       // 0..100
  std::string voice;      // the voice's description or number, "" when unknown
  bool waits = false;     // the call returns only when the text has been said
  double start = 0;       // when it begins to be heard
  double end = 0;         // when it would end if nothing cut it
  double heardUntil = 0;  // when it really ends: end, or the moment later speech cut it
  bool Cut() const { return heardUntil < end; }
  bool NeverHeard() const { return heardUntil <= start; }
};

// Milliseconds a text takes to say (the text's `start`, `end` and `heardUntil` are not set
// yet when it is asked).
using SpeakingTime = std::function<double(const SpokenText&)>;

// The simulated engines' own speaking times: the clock of a simulated transcript.
double SimulatedSpeakingTime(const SpokenText& s);

// Every non-blank text spoken in the recording, in the order of the calls. Blank texts
// only silence (the program sends one to stop the engine).
std::vector<SpokenText> SpeechTimeline(const Recording& r, const SpeakingTime& duration = SimulatedSpeakingTime);

}  // namespace orv::sim
