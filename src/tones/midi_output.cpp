#include "tones/midi_output.h"

#include "core/mouse.h"
#include "safety/run_status.h"
#include "speech/spoken_prompts.h"

namespace orv {

namespace {
constexpr const char* kFailureTitle = "Can't find an available Midi Device; you may need to quit some other midi app";
constexpr const char* kFailurePrompt =
    "The Midi device is already in use by another program. If I were you I would quit from the other program "
    "first. "
    "If the other program is not running anymore then you'll need to reboot to free up your midi port again. Do "
    "you want to run without midi?";

// Status bytes of the three messages, before the channel is added.
constexpr int kProgramChange = 0xC0;
constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;

std::uint8_t Status(int kind, int channel) { return static_cast<std::uint8_t>(kind + channel); }
}  // namespace

// Where the system knows why there are no tones (a part that is not installed), the question
// says that instead of guessing that another program holds the device.
bool MidiOutput::AskRunWithoutMidi() {
  const std::string problem = m_.os.media.MidiOutputProblem();
  if (!problem.empty()) {
    return m_.prompts.SpokenMsgBox(problem + " Do you want to run without midi?", box::kYesNo,
                                   "Orvella cannot play its tones") == box::kAnswerYes;
  }
  return m_.prompts.SpokenMsgBox(kFailurePrompt, box::kYesNo, kFailureTitle) == box::kAnswerYes;
}

void MidiOutput::OpenMidiDevice() {
  // The device is already open (MIDI switched on again after a tone command reopened it):
  // keep the open handle rather than opening a second one and losing the first.
  if (MidiOpen) return;
  const auto devices = static_cast<std::int16_t>(m_.os.media.MidiOutputCount());
  if (devices < 1 && !MidiFailureWarned) {
    if (!AskRunWithoutMidi()) m_.runStatus.EndOnPurpose();
    MidiFailureWarned = true;
    return;
  }
  const MidiOpenResult opened = m_.os.media.OpenMidiOutput();
  if (opened.result != 0) {
    if (!MidiFailureWarned) {
      if (!AskRunWithoutMidi()) {
        CloseSoundDevices();
        m_.runStatus.EndOnPurpose();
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
  m_.os.media.CloseMidiOutput(MidiOutHandle);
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
  m_.os.media.StopProgramSounds();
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
  m_.os.media.SendMidi(MidiOutHandle, Status(kProgramChange, channel), program, 0);
}

void MidiOutput::SendNoteOn(int channel, std::int32_t note, std::int32_t velocity) {
  m_.os.media.SendMidi(MidiOutHandle, Status(kNoteOn, channel), note, velocity);
}

void MidiOutput::SendNoteOff(int channel, std::int32_t note, std::int32_t velocity) {
  m_.os.media.SendMidi(MidiOutHandle, Status(kNoteOff, channel), note, velocity);
}

}  // namespace orv
