// The tones: a General MIDI synthesizer in the program's own process.
//
// Real: libfluidsynth playing a General MIDI sound font from Debian (FluidR3 when it is
// installed, else TimGM6mb; or the file the caller names), its sound through the session's
// PulseAudio (or PipeWire's PulseAudio service) when there is one, else ALSA's default
// device. Short messages as the program makes them: note-on, note-off, program change,
// controllers, pressure and pitch bend, each data byte cut to its low seven bits, as a MIDI
// cable would carry it.
// The output stream is open only while something sounds, so that at rest nothing is mixed
// or played. Emulated: nothing. Lacks: an external MIDI port (the program always plays its own
// synthesizer); system messages (they have no meaning for the tones).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv::lin {

struct SynthOptions {
  std::string soundFont;                 // "" = the best one installed
  std::vector<std::string> audioDrivers = {"pulseaudio", "alsa"};  // tried in order
  double gain = 0.5;                     // FluidSynth's master gain (0 to 10)
};

class Synthesizer;

struct SynthStart {
  std::unique_ptr<Synthesizer> synth;  // nullptr when it could not start
  std::string error;                   // why not, in words
  std::string userWords;               // the same for the user, with what to do about it
  std::string soundFont;               // the file loaded
  std::string audioDriver;             // the driver that plays
  double startMilliseconds = 0;        // how long starting took
};

class Synthesizer {
 public:
  static SynthStart Start(const SynthOptions& options);
  virtual ~Synthesizer() = default;
  // One short message. false when the synthesizer did nothing with it (no status byte, a
  // system message, or a refusal); a note-off for a key that is not sounding counts as done.
  virtual bool Send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
  // Every note on every channel off at once.
  virtual void Silence() = 0;
  // Whether the output stream is open: it is while notes sound and for a second after the
  // last has died away; the next note opens it again.
  virtual bool Streaming() = 0;
};

}  // namespace orv::lin
