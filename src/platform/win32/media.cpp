// MIDI output through the system's MIDI mapper, and the system sound call (winmm).
// The program hands over a status byte and two data values; they are packed into one short
// message unmasked, as the program has always sent them.
#include "platform/win32/internal.h"
#include "platform/windows/midi_message.h"

namespace orv::win32 {

namespace {
HMIDIOUT ToMidi(std::uint64_t h) { return reinterpret_cast<HMIDIOUT>(static_cast<std::uintptr_t>(h)); }
}  // namespace

std::uint32_t W32Media::MidiOutputCount() { return midiOutGetNumDevs(); }

MidiOpenResult W32Media::OpenMidiOutput() {
  MidiOpenResult r;
  HMIDIOUT handle = nullptr;
  // The MIDI mapper; no callback.
  r.result = midiOutOpen(&handle, MIDI_MAPPER, 0, 0, CALLBACK_NULL);
  if (r.result == MMSYSERR_NOERROR) r.handle = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  return r;
}

std::uint32_t W32Media::SendMidi(std::uint64_t handle, std::uint8_t status, std::int64_t data1, std::int64_t data2) {
  return midiOutShortMsg(ToMidi(handle), windows::PackShortMessage(status, data1, data2));
}

std::uint32_t W32Media::CloseMidiOutput(std::uint64_t handle) { return midiOutClose(ToMidi(handle)); }

// The call the program has always made to stop its sounds: sound "1" of module 1,
// asynchronous, no default sound, looping. There is no such sound, so nothing new plays.
void W32Media::StopProgramSounds() {
  PlaySoundW(L"1", reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(1)), SND_ASYNC | SND_NODEFAULT | SND_LOOP);
}

}  // namespace orv::win32
