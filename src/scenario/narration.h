// A run told in lines a person can follow: what the user does, what the screen does, what
// is heard (words, the two pointer tones as notes, the event sounds by name), and, quieter,
// what the program writes.
#pragma once

#include <string>
#include <vector>

#include "scenario/recording.h"
#include "scenario/speech_timeline.h"

namespace orv::sim {

struct NarrationOptions {
  // Every event: the engine's settings, the device, the click hook, the tones' loudness,
  // full file paths and contents' sizes, registry values, clipboard texts.
  bool all = false;
};

// What the lines mean; printed before them.
std::vector<std::string> NarrationLegend(const Recording& r, const NarrationOptions& options = {});

// The run, one line a happening, in time order; the user's actions come before what they
// cause at the same moment. `speech` (from SpeechTimeline) says which texts were cut off.
std::vector<std::string> Narrate(const Recording& r, const std::vector<SpokenText>& speech,
                                 const NarrationOptions& options = {});

// A text as the listener hears it: the program's respellings for the voice read back as
// the words they sound like ("dthoghh" is heard as "the"), spaces as a voice treats them.
std::string AsHeard(const std::string& engineText);

// The name of an event sound's note ("NewWindow"), "" for a note that is none.
std::string EventSoundName(int note);
// A MIDI note's name: 60 is "C4" (middle C), 61 "C#4".
std::string NoteName(int note);

}  // namespace orv::sim
