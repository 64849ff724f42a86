#include "tones/midi_output.h"

#include "core/mouse.h"
#include "platform/win_constants.h"

namespace orv {

namespace {
constexpr const char* kFailureTitle = "Can't find an available Midi Device; you may need to quit some other midi app";
constexpr const char* kFailurePrompt =
    "The Midi device is already in use by another program. If I were you I would quit from the other program "
    "first. "
    "If the other program is not running anymore then you'll need to reboot to free up your midi port again. Do "
    "you want to run without midi?";

std::uint32_t Pack(std::uint32_t status, std::int32_t data1, std::int32_t data2) {
  // Values are not masked: what the channel table holds is sent unchanged.
  return status + 256u * static_cast<std::uint32_t>(data1) + 65536u * static_cast<std::uint32_t>(data2);
}
}  // namespace

bool MidiOutput::AskRunWithoutMidi() {
  return m_.prompts.SpokenMsgBox(kFailurePrompt, win::MB_YESNO, kFailureTitle) == win::IDYES;
}

void MidiOutput::OpenMidiDevice() {
  // The device is already open (MIDI switched on again after a tone command reopened it):
  // keep the open handle rather than opening a second one and losing the first.
  if (MidiOpen) return;
  const auto devices = static_cast<std::int16_t>(m_.os.media.MidiOutGetNumDevs());
  if (devices < 1 && !MidiFailureWarned) {
    if (!AskRunWithoutMidi()) m_.os.toolkit.EndProcess();
    MidiFailureWarned = true;
    return;
  }
  const MidiOpenResult opened = m_.os.media.MidiOutOpen(win::MIDI_MAPPER);
  if (opened.result != 0) {
    if (!MidiFailureWarned) {
      if (!AskRunWithoutMidi()) {
        CloseSoundDevices();
        m_.os.toolkit.EndProcess();
      }
      MidiFailureWarned = true;
    }
    return;
  }
  MidiOutHandle = opened.handle;
  MidiOpen = true;
}

void MidiOutput::CloseMidiDevice() {
  if (!MidiOpen) return;
  for (int channel = 0; channel < 16; ++channel) StopChannelNote(channel);
  m_.os.media.MidiOutClose(MidiOutHandle);
  MidiOpen = false;
}

void MidiOutput::SetChannelProgram(int channel, std::int32_t program) {
  if (program < 0 || program > 255) return;
  if (Program[channel] == program) return;
  Program[channel] = program;
  SendProgramChange(channel, program);
}

void MidiOutput::PlayChannelNote(int channel) {
  if (SoundingNote[channel] == Note[channel]) return;
  if (NoteOn[channel]) StopChannelNote(channel);
  SendProgramChange(channel, Program[channel]);
  SendNoteOn(channel, Note[channel], Velocity[channel]);
  NoteOn[channel] = true;
  SoundingNote[channel] = Note[channel];
}

void MidiOutput::StopChannelNote(int channel) {
  if (!NoteOn[channel]) return;
  SendNoteOff(channel, SoundingNote[channel], Velocity[channel]);
  NoteOn[channel] = false;
}

void MidiOutput::CloseSoundDevices() {
  CloseMidiDevice();
  // Asynchronous, no default sound, looping.
  m_.os.media.PlaySound("1", 1, 11);
}

void MidiOutput::mnuMidiOnOff_Click() {
  MidiEnabled = !MidiEnabled;
  m_.os.toolkit.SetMenuChecked("mnuMidiOnOff", MidiEnabled);
  if (MidiEnabled) {
    OpenMidiDevice();
  } else {
    CloseMidiDevice();
  }
}

void MidiOutput::SendProgramChange(int channel, std::int32_t program) {
  m_.os.media.MidiOutShortMsg(MidiOutHandle, Pack(0xC0u + static_cast<std::uint32_t>(channel), program, 0));
}

void MidiOutput::SendNoteOn(int channel, std::int32_t note, std::int32_t velocity) {
  m_.os.media.MidiOutShortMsg(MidiOutHandle, Pack(0x90u + static_cast<std::uint32_t>(channel), note, velocity));
}

void MidiOutput::SendNoteOff(int channel, std::int32_t note, std::int32_t velocity) {
  m_.os.media.MidiOutShortMsg(MidiOutHandle, Pack(0x80u + static_cast<std::uint32_t>(channel), note, velocity));
}

}  // namespace orv
