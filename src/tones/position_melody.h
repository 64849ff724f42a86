// The position melody: the pointer position heard as two tones on a 20 x 20 grid.
#pragma once

#include <array>
#include <cstdint>

namespace orv {

class Mouse;

// NoteTable[format 0-8][horizontal cell 0-20][vertical cell 0-20][tone 0-1].
using NoteTableArray = std::array<std::array<std::array<std::array<std::int32_t, 2>, 21>, 21>, 9>;

class PositionMelody {
 public:
  explicit PositionMelody(Mouse& m) : m_(m) {}

  NoteTableArray NoteTable{};
  std::int32_t MelodyFormat = 0;
  std::int32_t InstrumentPreset = 0;
  std::int32_t HorizontalVolume = 0;
  std::int32_t VerticalVolume = 0;
  float KeyboardScaling = 0.0f;

  void BuildNoteTable();
  void SoundPositionTones();

 private:
  Mouse& m_;
};

}  // namespace orv
