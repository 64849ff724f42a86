// MIDI short messages as the synthesizer takes them, and the sound font it plays.
//
// The program sends a status byte and two data bytes, and may send data bytes above 127
// (a program number of 128 and more, a volume above 100 %). A MIDI cable carries seven
// bits of each data byte, and FluidSynth refuses anything larger (program 128 silences the
// channel): the synthesizer keeps the low seven bits of each data byte, as a byte-wise MIDI
// receiver would see them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::lin {

enum class MidiKind { NoteOff, NoteOn, KeyPressure, Control, Program, ChannelPressure, PitchBend, None };

struct MidiAction {
  MidiKind kind = MidiKind::None;
  int channel = 0;  // 0 to 15
  int data1 = 0;    // 0 to 127 (a pitch bend's whole value, 0 to 16383, for PitchBend)
  int data2 = 0;    // 0 to 127
  bool operator==(const MidiAction&) const = default;
};

// What a short message asks for. Status bytes below 128 (no status) and system messages
// (240 and above) ask for nothing the synthesizer does.
MidiAction DecodeShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

// The General MIDI sound fonts that Debian installs, best first: FluidR3 when it is
// installed (fluid-soundfont-gm), else TimGM6mb (timgm6mb-soundfont, the one the Linux
// program depends on), else whatever the sound font alternative points to.
const std::vector<std::string>& SoundFontCandidates();
// The sound font to load: `chosen` (a path the user named) when it is not empty, whether it
// exists or not (a wrong path is then reported, not quietly replaced); otherwise the first
// candidate that exists. nullopt when none does.
std::optional<std::string> ChooseSoundFont(const std::string& chosen,
                                           const std::function<bool(const std::string&)>& exists);

}  // namespace orv::lin
