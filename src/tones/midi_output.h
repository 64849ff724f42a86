// The MIDI output device and its channel table.
//
// All sound goes to one device, the system's default MIDI output, driven with short
// messages: program change, note-on and note-off. Channel 12 carries the event
// sounds, 13 the horizontal (higher) position tone, 14 the vertical (lower) one.
#pragma once

#include <array>
#include <cstdint>

namespace orv {

class Mouse;

inline constexpr int kEventChannel = 12;
inline constexpr int kHorizontalChannel = 13;
inline constexpr int kVerticalChannel = 14;

class MidiOutput {
 public:
  explicit MidiOutput(Mouse& m) : m_(m) {}

  std::uint64_t MidiOutHandle = 0;
  bool MidiOpen = false;
  bool MidiEnabled = false;
  bool MidiFailureWarned = false;
  std::array<bool, 16> NoteOn{};
  std::array<std::int32_t, 16> Note{};
  std::array<std::int32_t, 16> Velocity{};
  std::array<std::int32_t, 16> SoundingNote{};
  std::array<std::int32_t, 16> Program{};

  void OpenMidiDevice();
  void CloseMidiDevice();
  void SetChannelProgram(int channel, std::int32_t program);
  void PlayChannelNote(int channel);
  void StopChannelNote(int channel);
  void CloseSoundDevices();
  void mnuMidiOnOff_Click();

  // One short message each, sent with whatever MidiOutHandle holds; data values are sent
  // as the channel table holds them, unmasked.
  void SendProgramChange(int channel, std::int32_t program);
  void SendNoteOn(int channel, std::int32_t note, std::int32_t velocity);
  void SendNoteOff(int channel, std::int32_t note, std::int32_t velocity);

 private:
  // Asks whether to run without MIDI; true for Yes.
  bool AskRunWithoutMidi();
  Mouse& m_;
};

}  // namespace orv
