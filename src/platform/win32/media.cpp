// MIDI output through the system's MIDI mapper, and the system sound call (winmm).
#include "platform/win32/internal.h"

namespace orv::win32 {

namespace {
HMIDIOUT ToMidi(std::uint64_t h) { return reinterpret_cast<HMIDIOUT>(static_cast<std::uintptr_t>(h)); }
}  // namespace

std::uint32_t W32Media::MidiOutGetNumDevs() { return midiOutGetNumDevs(); }

MidiOpenResult W32Media::MidiOutOpen(std::int32_t deviceId) {
  MidiOpenResult r;
  HMIDIOUT handle = nullptr;
  // Device -1 is the MIDI mapper; no callback.
  r.result = midiOutOpen(&handle, static_cast<UINT>(deviceId), 0, 0, CALLBACK_NULL);
  if (r.result == MMSYSERR_NOERROR) r.handle = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  return r;
}

std::uint32_t W32Media::MidiOutShortMsg(std::uint64_t handle, std::uint32_t message) {
  return midiOutShortMsg(ToMidi(handle), message);
}

std::uint32_t W32Media::MidiOutClose(std::uint64_t handle) { return midiOutClose(ToMidi(handle)); }

bool W32Media::PlaySound(const std::string& sound, std::uint64_t module, std::uint32_t flags) {
  const std::wstring name = Wide(sound);
  return PlaySoundW(name.c_str(), reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(module)), flags) != FALSE;
}

}  // namespace orv::win32
