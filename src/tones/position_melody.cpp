#include "tones/position_melody.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: the note table and the position tones land with the tones work.
void PositionMelody::BuildNoteTable() {}
void PositionMelody::SoundPositionTones() {}

}  // namespace orv
