// The position melody: the pointer position heard as two tones on a 20 x 20 grid.
//
// The horizontal tone (channel 13, the higher one) rises from the left edge to the right,
// the vertical tone (channel 14, the lower one) from the bottom edge to the top. Each grid
// cell has a fixed pair of note offsets in the note table; the melody format chooses
// which pair. A note is struck only when the pointer enters a cell whose note differs from
// the one sounding on that channel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace orv {

class Mouse;

// NoteTable[format 0-8][horizontal cell 0-20][vertical cell 0-20][tone 0-1]. Tone 0 is
// the horizontal tone, tone 1 the vertical tone. Only formats 0-3 and cells 0-19 are
// filled; every other entry is 0.
using NoteTableArray = std::array<std::array<std::array<std::array<std::int32_t, 2>, 21>, 21>, 9>;

inline constexpr int kGridCells = 20;
inline constexpr std::int32_t kHorizontalBaseNote = 76;
inline constexpr std::int32_t kVerticalBaseNote = 40;

// Melody formats (the user sees them numbered from 1).
inline constexpr std::int32_t kTwoToneChromatic = 0;
inline constexpr std::int32_t kTwoToneScales = 1;
inline constexpr std::int32_t kOneToneChromatic = 2;
inline constexpr std::int32_t kOneToneScales = 3;

// Step tables, indexed by cell.
inline constexpr std::array<std::int32_t, 20> kTwoToneScaleSteps = {0, 0, 2, 2, 4,  4,  5,  5,  7,  7,
                                                                    9, 9, 11, 11, 12, 12, 14, 14, 16, 16};
inline constexpr std::array<std::int32_t, 20> kOneToneChromaticSteps = {0, 1, 2, 2, 3, 3, 4, 4, 5, 5,
                                                                        6, 6, 7, 7, 8, 8, 9, 9, 10, 11};
inline constexpr std::array<std::int32_t, 20> kOneToneScaleSteps = {0, 0, 2, 2, 2, 4, 4, 4, 5,  5,
                                                                    5, 7, 7, 7, 9, 9, 9, 11, 11, 11};

// Fills formats 0-3, cells 0-19 of `table`; every other entry is left as it is.
void FillNoteTable(NoteTableArray& table);

struct GridCell {
  std::int32_t horizontal = 0;
  std::int32_t vertical = 0;
};

// The grid cell of a pointer position on a primary screen of width x height pixels:
// horizontal = (x / width) x 20 - 0.1 and vertical = ((height - y) / height) x 20 - 0.1,
// each truncated toward zero. On the primary screen both lie in 0-19; positions on other
// monitors give cells outside that range. A coordinate whose cell cannot be computed (a
// screen size of 0, a result beyond 32 bits) gives cell 0.
GridCell CellForPosition(Point pointer, double width, double height);

struct CellTones {
  std::int32_t horizontal = 0;  // tone 0
  std::int32_t vertical = 0;    // tone 1
};

// The note offsets of a cell in a format; both 0 when the format or a cell lies outside
// the table (a format below 0 or above 8, a cell below 0 or above 20).
CellTones TonesForCell(const NoteTableArray& table, std::int32_t format, GridCell cell);

// Velocity for a tone: loudness - scaling x 5 x tone, rounded to the nearest integer
// (halves to the even one) and limited to 0-127. The scaling is single precision and is
// used at its exact float value. nullopt when the result is not a number at all.
std::optional<std::int32_t> ToneVelocity(double loudness, float scaling, std::int32_t tone);
// The horizontal tone is as loud as its volume; the vertical tone is 20 louder.
std::optional<std::int32_t> HorizontalVelocity(std::int32_t volume, float scaling, std::int32_t tone);
std::optional<std::int32_t> VerticalVelocity(std::int32_t volume, float scaling, std::int32_t tone);

class PositionMelody {
 public:
  explicit PositionMelody(Mouse& m) : m_(m) {}

  NoteTableArray NoteTable{};
  std::int32_t MelodyFormat = 0;
  // The preset (1 to 8) whose instruments the tones play, or kOwnInstruments.
  std::int32_t InstrumentPreset = 0;
  static constexpr std::int32_t kOwnInstruments = 0;
  // An instrument chosen by hand: the tones follow no preset any more.
  void LeavePreset() { InstrumentPreset = kOwnInstruments; }
  std::int32_t HorizontalVolume = 0;
  std::int32_t VerticalVolume = 0;
  float KeyboardScaling = 0.0f;

  void BuildNoteTable();
  // Sets the notes and velocities of channels 13 and 14 for PointerPos and starts them
  // (channel 13 only in the two-tone formats). Does nothing while the device is closed.
  void SoundPositionTones();

 private:
  Mouse& m_;
};

}  // namespace orv
