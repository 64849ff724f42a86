#include "tones/event_sounds.h"

#include "core/mouse.h"
#include "tones/midi_output.h"

namespace orv {

std::optional<EventSoundNote> SingleNoteEvent(std::string_view name) {
  // Program 45 is Pizzicato Strings (General MIDI, counted from 0).
  static constexpr EventSoundNote kEvents[] = {
      {"NewWindow", 45, 231, 127}, {"OffVisibleArea", 45, 200, 105}, {"ListBoxHit", 45, 204, 105},
      {"OffIcon", 45, 223, 110},   {"NewIcon", 45, 226, 117},
  };
  for (const auto& e : kEvents) {
    if (e.name == name) return e;
  }
  return std::nullopt;
}

void EventSounds::StrikeEventNote(std::int32_t program, std::int32_t note, std::int32_t velocity) {
  auto& midi = m_.midi;
  if (midi.NoteOn[kEventChannel]) midi.StopChannelNote(kEventChannel);
  // The program change goes out before every event note, even when it is unchanged.
  midi.SendProgramChange(kEventChannel, program);
  midi.SendNoteOn(kEventChannel, note, velocity);
  midi.NoteOn[kEventChannel] = true;
  midi.SoundingNote[kEventChannel] = note;
}

void EventSounds::PlayEventSound(const std::string& name) {
  auto& midi = m_.midi;
  // The user's MIDI switch; whether the device is open is not asked.
  if (!midi.MidiEnabled) return;
  StopEventSound();
  m_.EventSoundTicks = 0;
  if (auto e = SingleNoteEvent(name)) {
    midi.Program[kEventChannel] = e->program;
    midi.Note[kEventChannel] = e->note;
    midi.Velocity[kEventChannel] = e->velocity;
  } else if (name == "ScrollUp" || name == "ScrollDown") {
    // A run of eight notes, 20 ms each; the thread is blocked for the whole run.
    midi.Program[kEventChannel] = kScrollProgram;
    midi.Velocity[kEventChannel] = kScrollVelocity;
    const auto& notes = name == "ScrollUp" ? kScrollUpNotes : kScrollDownNotes;
    for (const std::int32_t note : notes) {
      midi.Note[kEventChannel] = note;
      StrikeEventNote(kScrollProgram, note, midi.Velocity[kEventChannel]);
      m_.CalibratedDelay(kScrollNoteMs);
    }
  }
  // Every name ends here: channel 12's note is struck (again), even when it is the note
  // last played, and is left sounding until the tick stops it.
  StrikeEventNote(midi.Program[kEventChannel], midi.Note[kEventChannel], midi.Velocity[kEventChannel]);
}

void EventSounds::StopEventSound() { m_.midi.StopChannelNote(kEventChannel); }

}  // namespace orv
