// A recording made audible: the MIDI messages played by a General MIDI synthesizer
// (libfluidsynth with a sound font from Debian), the spoken texts said by espeak-ng at the
// rates the program set, both placed on the recording's clock and mixed into one stereo
// track. Offline and far faster than real time; no sound card is used.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scenario/recording.h"
#include "scenario/speech_timeline.h"

namespace orv::render {

struct SoundTrackOptions {
  std::string soundFont;  // "" for DefaultSoundFont()
  int sampleRate = 44100;
};

// Loudness of one part of the track, in dB below full scale.
struct Level {
  double peakDb = -120;
  double rmsDb = -120;  // over the time the part sounds
};

struct SoundTrack {
  int sampleRate = 44100;
  std::vector<float> left, right;  // the mix, never beyond full scale
  std::vector<sim::SpokenText> speech;  // when each text was heard, by the voice's own lengths
  std::string soundFont;
  Level tones;   // the MIDI part (tones and event sounds)
  Level voice;   // the speech part
  Level mix;
  double Seconds() const { return static_cast<double>(left.size()) / sampleRate; }
};

// How long a recording is heard, in ms: until its last event, its last words, or the
// synthesizer's ring after its last message, whichever is latest. The sound track, the
// picture and the narration's last line all end there.
double HeardLength(const sim::Recording& r, const std::vector<sim::SpokenText>& speech);

// The sound font used when none is named: the larger FluidR3 when installed, else
// TimGM6mb; "" when neither is.
std::string DefaultSoundFont();

// espeak-ng's speed in words a minute for a SAPI 5 rate (-10..10) and a SAPI 4 speed, so
// that the voice takes about as long as the simulated engines do.
int VoiceWordsPerMinute(const sim::SpokenText& s);

// The longest sound track made: an hour.
inline constexpr double kMaxTrackMs = 3'600'000.0;

// Why a recording whose texts are heard as `speech` says cannot be made a sound track (it
// would last longer than kMaxTrackMs); nothing when it can.
std::optional<std::string> TrackLengthProblem(const sim::Recording& r, const std::vector<sim::SpokenText>& speech);

// nullopt, with `error` set, when the sound font or the voice cannot be loaded or the track
// would last longer than kMaxTrackMs.
std::optional<SoundTrack> RenderSoundTrack(const sim::Recording& r, const SoundTrackOptions& options,
                                           std::string& error);

// 16-bit PCM, stereo.
bool WriteWav(const SoundTrack& track, const std::filesystem::path& file, std::string& error);

}  // namespace orv::render
