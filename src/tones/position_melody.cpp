#include "tones/position_melody.h"

#include <algorithm>
#include <cmath>

#include "core/mouse.h"
#include "text/text.h"
#include "tones/midi_output.h"

namespace orv {

namespace {
constexpr int kFormats = 9;     // first index of NoteTable
constexpr int kTableCells = 21;  // second and third index

// (fraction x 20 - 0.1) truncated toward zero; 0 when that cannot be computed.
std::int32_t CellIndex(double numerator, double denominator) {
  if (denominator == 0) return 0;
  return text::TruncateToInt32(numerator / denominator * kGridCells - 0.1).value_or(0);
}
}  // namespace

void FillNoteTable(NoteTableArray& table) {
  for (int x = 0; x < kGridCells; ++x) {
    for (int y = 0; y < kGridCells; ++y) {
      table[kTwoToneChromatic][x][y] = {x, y};
      table[kTwoToneScales][x][y] = {kTwoToneScaleSteps[x], kTwoToneScaleSteps[y]};
      // One octave per four rows, the step within the octave from the column.
      table[kOneToneChromatic][x][y] = {-1, 12 * (y / 4) + kOneToneChromaticSteps[x]};
      table[kOneToneScales][x][y] = {-1, 12 * (y / 4) + kOneToneScaleSteps[x]};
    }
  }
}

GridCell CellForPosition(Point pointer, double width, double height) {
  GridCell cell;
  cell.horizontal = CellIndex(pointer.x, width);
  cell.vertical = CellIndex(height - pointer.y, height);
  return cell;
}

CellTones TonesForCell(const NoteTableArray& table, std::int32_t format, GridCell cell) {
  if (format < 0 || format >= kFormats) return {};
  if (cell.horizontal < 0 || cell.horizontal >= kTableCells) return {};
  if (cell.vertical < 0 || cell.vertical >= kTableCells) return {};
  const auto& entry = table[format][cell.horizontal][cell.vertical];
  return {entry[0], entry[1]};
}

std::optional<std::int32_t> ToneVelocity(double loudness, float scaling, std::int32_t tone) {
  const double v = loudness - static_cast<double>(scaling) * 5.0 * tone;
  if (std::isnan(v)) return std::nullopt;
  // Limiting before rounding gives the same result as rounding first, and cannot overflow
  // for a hand-edited volume or scaling far out of range.
  const auto rounded = text::RoundHalfEven(std::clamp(v, 0.0, 127.0), 0, 127);
  if (!rounded) return std::nullopt;
  return static_cast<std::int32_t>(*rounded);
}

std::optional<std::int32_t> HorizontalVelocity(std::int32_t volume, float scaling, std::int32_t tone) {
  return ToneVelocity(static_cast<double>(volume), scaling, tone);
}

std::optional<std::int32_t> VerticalVelocity(std::int32_t volume, float scaling, std::int32_t tone) {
  return ToneVelocity(static_cast<double>(volume) + 20.0, scaling, tone);
}

void PositionMelody::BuildNoteTable() { FillNoteTable(NoteTable); }

void PositionMelody::SoundPositionTones() {
  const GridCell cell = CellForPosition(m_.PointerPos, m_.ScreenWidthPx, m_.ScreenHeightPx);
  const CellTones tones = TonesForCell(NoteTable, MelodyFormat, cell);
  auto& midi = m_.midi;
  if (!midi.MidiOpen) return;
  midi.Note[kHorizontalChannel] = tones.horizontal + kHorizontalBaseNote;
  midi.Note[kVerticalChannel] = tones.vertical + kVerticalBaseNote;
  if (auto v = HorizontalVelocity(HorizontalVolume, KeyboardScaling, tones.horizontal)) {
    midi.Velocity[kHorizontalChannel] = *v;
  }
  if (auto v = VerticalVelocity(VerticalVolume, KeyboardScaling, tones.vertical)) {
    midi.Velocity[kVerticalChannel] = *v;
  }
  midi.PlayChannelNote(kVerticalChannel);
  // The one-tone formats play the vertical channel only.
  if (MelodyFormat < kOneToneChromatic) midi.PlayChannelNote(kHorizontalChannel);
}

}  // namespace orv
