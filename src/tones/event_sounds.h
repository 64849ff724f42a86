// Event sounds: short notes on channel 12 marking screen events.
//
// Each event is one struck note with its own program, note and velocity, except the two
// scroll events, which are a quick run of eight notes. The note values lie above 127 and
// are sent as they are. The tick ends a sound at the third tick after it started.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

class Mouse;

struct EventSoundNote {
  std::string_view name;
  std::int32_t program;
  std::int32_t note;
  std::int32_t velocity;
};

// The single-note events: "NewWindow", "OffVisibleArea", "ListBoxHit", "OffIcon",
// "NewIcon". Names are compared exactly, including case; nullopt for any other name.
std::optional<EventSoundNote> SingleNoteEvent(std::string_view name);

inline constexpr std::int32_t kScrollProgram = 1;
inline constexpr std::int32_t kScrollVelocity = 90;
inline constexpr std::array<std::int32_t, 8> kScrollUpNotes = {209, 210, 211, 212, 213, 214, 215, 216};
inline constexpr std::array<std::int32_t, 8> kScrollDownNotes = {216, 215, 214, 213, 212, 211, 210, 209};
inline constexpr std::int32_t kScrollNoteMs = 20;

class EventSounds {
 public:
  explicit EventSounds(Mouse& m) : m_(m) {}

  // Plays the named event's sound on channel 12, cutting off the one still sounding. A
  // name not in the table strikes channel 12's current note again. Nothing is played
  // while MIDI is switched off.
  void PlayEventSound(const std::string& name);
  // Ends the sound on channel 12, if one is sounding.
  void StopEventSound();

 private:
  // Stops what sounds on channel 12, then sends the program change and the note-on.
  void StrikeEventNote(std::int32_t program, std::int32_t note, std::int32_t velocity);
  Mouse& m_;
};

}  // namespace orv
