// The position melody's rules: note table, grid cell, tones and velocities, and the
// notes SoundPositionTones sets for the positions that matter.
#include "tones/position_melody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "midi_transcript.h"

namespace orv {
namespace {

using testing::MidiFrom;
using testing::NotesOn;

std::unique_ptr<NoteTableArray> FilledTable() {
  auto table = std::make_unique<NoteTableArray>();
  FillNoteTable(*table);
  return table;
}

// --- note table --------------------------------------------------------------------------

TEST(NoteTable, TwoToneFormatsRiseAlongBothAxes) {
  const auto t = FilledTable();
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 20; ++y) {
      EXPECT_EQ((*t)[0][x][y][0], x);
      EXPECT_EQ((*t)[0][x][y][1], y);
      // Format 1 follows the major scale, each step held for two cells.
      EXPECT_EQ((*t)[1][x][y][0], (*t)[1][x - x % 2][y][0]);
      EXPECT_EQ((*t)[1][x][y][1], (*t)[1][x][y - y % 2][1]);
    }
  }
  std::vector<int> scale;
  for (int x = 0; x < 20; x += 2) scale.push_back((*t)[1][x][0][0]);
  EXPECT_EQ(scale, (std::vector<int>{0, 2, 4, 5, 7, 9, 11, 12, 14, 16}));
  for (int y = 0; y < 20; y += 2) EXPECT_EQ((*t)[1][7][y][1], scale[y / 2]);
}

TEST(NoteTable, OneToneFormatsSpanFiveOctavesOnTheVerticalTone) {
  const auto t = FilledTable();
  for (int format : {2, 3}) {
    for (int x = 0; x < 20; ++x) {
      for (int y = 0; y < 20; ++y) {
        SCOPED_TRACE(::testing::Message() << "format " << format << " cell " << x << "," << y);
        EXPECT_EQ((*t)[format][x][y][0], -1);
        // Four rows share an octave; the column gives the step within it.
        EXPECT_EQ((*t)[format][x][y][1], 12 * (y / 4) + (*t)[format][x][0][1]);
      }
    }
  }
  std::set<int> chromatic, major;
  std::vector<int> chromaticRow, majorRow;
  for (int x = 0; x < 20; ++x) {
    chromaticRow.push_back((*t)[2][x][0][1]);
    majorRow.push_back((*t)[3][x][0][1]);
  }
  EXPECT_EQ(chromaticRow, (std::vector<int>{0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 11}));
  EXPECT_EQ(majorRow, (std::vector<int>{0, 0, 2, 2, 2, 4, 4, 4, 5, 5, 5, 7, 7, 7, 9, 9, 9, 11, 11, 11}));
  EXPECT_EQ((*t)[2][19][19][1], 59);
  EXPECT_EQ((*t)[3][19][19][1], 59);
  EXPECT_EQ((*t)[3][0][4][1], 12);
}

TEST(NoteTable, EverythingOutsideFormatsZeroToThreeAndCellsZeroToNineteenIsZero) {
  const auto t = FilledTable();
  for (int f = 0; f < 9; ++f) {
    for (int x = 0; x < 21; ++x) {
      for (int y = 0; y < 21; ++y) {
        if (f <= 3 && x < 20 && y < 20) continue;
        ASSERT_EQ((*t)[f][x][y][0], 0) << f << " " << x << " " << y;
        ASSERT_EQ((*t)[f][x][y][1], 0) << f << " " << x << " " << y;
      }
    }
  }
}

TEST(NoteTable, NoteRangesPerFormat) {
  const auto t = FilledTable();
  struct Range {
    int format, hLow, hHigh, vLow, vHigh;
  };
  for (const Range r : {Range{0, 76, 95, 40, 59}, Range{1, 76, 92, 40, 56}, Range{2, 75, 75, 40, 99},
                        Range{3, 75, 75, 40, 99}}) {
    int hLow = 1000, hHigh = -1000, vLow = 1000, vHigh = -1000;
    for (int x = 0; x < 20; ++x) {
      for (int y = 0; y < 20; ++y) {
        hLow = std::min(hLow, (*t)[r.format][x][y][0] + kHorizontalBaseNote);
        hHigh = std::max(hHigh, (*t)[r.format][x][y][0] + kHorizontalBaseNote);
        vLow = std::min(vLow, (*t)[r.format][x][y][1] + kVerticalBaseNote);
        vHigh = std::max(vHigh, (*t)[r.format][x][y][1] + kVerticalBaseNote);
      }
    }
    EXPECT_EQ(hLow, r.hLow) << r.format;
    EXPECT_EQ(hHigh, r.hHigh) << r.format;
    EXPECT_EQ(vLow, r.vLow) << r.format;
    EXPECT_EQ(vHigh, r.vHigh) << r.format;
  }
}

// --- cell, tones, velocity ---------------------------------------------------------------

TEST(CellForPosition, CornersEdgesAndOtherMonitors) {
  struct Case {
    Point p;
    int horizontal, vertical;
    const char* what;
  };
  const Case cases[] = {
      {{0, 0}, 0, 19, "top-left corner"},
      {{799, 599}, 19, 0, "bottom-right corner (19.875 and -0.067)"},
      {{0, 599}, 0, 0, "bottom-left corner"},
      {{799, 0}, 19, 19, "top-right corner"},
      {{43, 300}, 0, 9, "last pixel of column 0"},
      {{45, 300}, 1, 9, "first pixels of column 1"},
      {{400, 300}, 9, 9, "centre (9.9)"},
      {{400, 301}, 9, 9, "just below the centre"},
      {{400, 284}, 9, 10, "into row 10"},
      {{800, 300}, 19, 9, "first pixel right of the primary screen (19.9)"},
      {{805, 300}, 20, 9, "second monitor to the right: column 20"},
      {{900, 300}, 22, 9, "further right: beyond the table"},
      {{-1, 300}, 0, 9, "just left of the primary screen (-0.125 truncates to 0)"},
      {{-20, 300}, 0, 9, "left of it (-0.6 truncates to 0)"},
      {{-40, 300}, -1, 9, "further left: below the table"},
      {{400, -40}, 9, 21, "monitor above: beyond the table"},
      {{400, 630}, 9, -1, "monitor below: below the table"},
  };
  for (const auto& c : cases) {
    const GridCell cell = CellForPosition(c.p, 800, 600);
    EXPECT_EQ(cell.horizontal, c.horizontal) << c.what;
    EXPECT_EQ(cell.vertical, c.vertical) << c.what;
  }
}

TEST(CellForPosition, UnknownScreenSizeGivesCellZero) {
  const GridCell cell = CellForPosition({400, 300}, 0, 0);
  EXPECT_EQ(cell.horizontal, 0);
  EXPECT_EQ(cell.vertical, 0);
  // A size so small that the cell does not fit 32 bits.
  EXPECT_EQ(CellForPosition({2000000000, 300}, 1e-3, 600).horizontal, 0);
}

TEST(TonesForCell, FormatsAndCellsInsideAndOutsideTheTable) {
  const auto t = FilledTable();
  struct Case {
    int format;
    GridCell cell;
    int horizontal, vertical;
  };
  const Case cases[] = {
      {0, {0, 19}, 0, 19},   {0, {19, 0}, 19, 0},   {1, {0, 0}, 0, 0},     {1, {1, 1}, 0, 0},
      {1, {2, 3}, 2, 2},     {1, {19, 19}, 16, 16}, {2, {19, 19}, -1, 59}, {2, {3, 5}, -1, 14},
      {3, {19, 19}, -1, 59}, {3, {4, 8}, -1, 26},   {5, {7, 7}, 0, 0},     {8, {19, 19}, 0, 0},
      {9, {7, 7}, 0, 0},     {-1, {7, 7}, 0, 0},    {0, {20, 5}, 0, 0},    {0, {5, 20}, 0, 0},
      {0, {21, 5}, 0, 0},    {0, {5, -1}, 0, 0},    {2, {-1, 19}, 0, 0},   {3, {19, 21}, 0, 0},
  };
  for (const auto& c : cases) {
    const CellTones tones = TonesForCell(*t, c.format, c.cell);
    EXPECT_EQ(tones.horizontal, c.horizontal) << c.format << " " << c.cell.horizontal << "," << c.cell.vertical;
    EXPECT_EQ(tones.vertical, c.vertical) << c.format << " " << c.cell.horizontal << "," << c.cell.vertical;
  }
}

TEST(Velocity, VolumeScalingRoundingAndLimits) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    bool vertical;
    std::int32_t volume;
    float scaling;
    std::int32_t tone;
    std::int32_t expected;
    const char* what;
  };
  const Case cases[] = {
      {false, 100, 1.0f, 19, 5, "full scaling at the right edge: 100 - 95"},
      {false, 100, 1.0f, 0, 100, "left edge: no scaling"},
      {false, 0, 0.0f, 0, 0, "no settings yet"},
      {true, 0, 0.0f, 0, 20, "the vertical tone is 20 louder"},
      {true, 0, 0.25f, 3, 16, "20 - 3.75"},
      {false, 100, 0.5f, 1, 98, "97.5 rounds to the even 98"},
      {false, 100, 0.5f, 3, 92, "92.5 rounds to the even 92"},
      {true, 0, 0.5f, 1, 18, "17.5 rounds to the even 18"},
      {false, 100, 0.3f, 3, 95, "the float 0.3 is a little above 0.3: 95.4999998"},
      {false, 19, 0.29f, 10, 5, "the float 0.29 is a little below 0.29: 4.5000004"},
      {true, 30, 0.29f, 30, 7, "6.5000012 on the vertical tone"},
      {false, 0, 1.0f, 19, 0, "below 0 becomes 0"},
      {false, 100, 1.0f, -1, 105, "the one-tone formats' -1 makes it louder"},
      {true, 107, 0.0f, 0, 127, "127 stays"},
      {true, 108, 0.0f, 0, 127, "128 becomes 127"},
      {false, 127, 0.0f, 0, 127, "127 stays"},
      {false, 128, 0.0f, 0, 127, "above 127 becomes 127"},
      {true, kMax, 0.0f, 0, 127, "a volume far out of range"},
      {false, kMin, 0.0f, 0, 0, "a volume far below range"},
      {false, 100, 1e30f, 59, 0, "a scaling far out of range"},
      {false, 100, -1e30f, 59, 127, "a negative scaling far out of range"},
  };
  for (const auto& c : cases) {
    const auto v = c.vertical ? VerticalVelocity(c.volume, c.scaling, c.tone)
                              : HorizontalVelocity(c.volume, c.scaling, c.tone);
    ASSERT_TRUE(v.has_value()) << c.what;
    EXPECT_EQ(*v, c.expected) << c.what;
  }
  // An infinite scaling at tone 0 has no value at all; the velocity is left as it was.
  EXPECT_FALSE(HorizontalVelocity(100, std::numeric_limits<float>::infinity(), 0).has_value());
}

// --- SoundPositionTones ------------------------------------------------------------------

struct ToneCase {
  const char* what;
  std::int32_t format;
  Point pointer;
  std::int32_t horizontalVolume, verticalVolume;
  float scaling;
  std::int32_t note13, note14, velocity13, velocity14;
  bool plays13;
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.what; }

class SoundPositionTonesTest : public ::testing::TestWithParam<ToneCase> {};

TEST_P(SoundPositionTonesTest, SetsNotesAndVelocitiesAndStrikes) {
  const ToneCase& c = GetParam();
  sim::SimSession session(testing::QuietRun());
  ASSERT_TRUE(session.Start());
  Mouse& m = session.mouse();
  ASSERT_TRUE(m.midi.MidiOpen);
  ASSERT_EQ(m.ScreenWidthPx, 800);
  ASSERT_EQ(m.ScreenHeightPx, 600);
  m.melody.MelodyFormat = c.format;
  m.melody.HorizontalVolume = c.horizontalVolume;
  m.melody.VerticalVolume = c.verticalVolume;
  m.melody.KeyboardScaling = c.scaling;
  // Nothing sounding, so whatever the position gives is struck.
  m.midi.SoundingNote[kHorizontalChannel] = -1000;
  m.midi.SoundingNote[kVerticalChannel] = -1000;
  m.PointerPos = c.pointer;
  const std::size_t mark = session.desk().transcript.size();
  m.melody.SoundPositionTones();

  EXPECT_EQ(m.midi.Note[kHorizontalChannel], c.note13);
  EXPECT_EQ(m.midi.Note[kVerticalChannel], c.note14);
  EXPECT_EQ(m.midi.Velocity[kHorizontalChannel], c.velocity13);
  EXPECT_EQ(m.midi.Velocity[kVerticalChannel], c.velocity14);
  using testing::On;
  using testing::Program;
  const auto on14 = MidiFrom(session.desk(), mark, kVerticalChannel);
  EXPECT_EQ(on14, (std::vector<testing::MidiMsg>{Program(14, 50), On(14, c.note14, c.velocity14)}));
  const auto on13 = MidiFrom(session.desk(), mark, kHorizontalChannel);
  if (c.plays13) {
    EXPECT_EQ(on13, (std::vector<testing::MidiMsg>{Program(13, 50), On(13, c.note13, c.velocity13)}));
  } else {
    EXPECT_TRUE(on13.empty());
  }
  // Channel 14 is struck first.
  const auto all = MidiFrom(session.desk(), mark);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().channel, kVerticalChannel);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, SoundPositionTonesTest,
    ::testing::Values(
        ToneCase{"top-left corner", 0, {0, 0}, 80, 60, 0.0f, 76, 59, 80, 80, true},
        ToneCase{"bottom-right corner", 0, {799, 599}, 80, 60, 0.0f, 95, 40, 80, 80, true},
        ToneCase{"scales, top-right", 1, {799, 0}, 80, 60, 0.0f, 92, 56, 80, 80, true},
        ToneCase{"one tone scales, top-right", 3, {799, 0}, 80, 60, 0.2f, 75, 99, 81, 21, false},
        ToneCase{"one tone chromatic, bottom-left", 2, {0, 599}, 80, 60, 0.0f, 75, 40, 80, 80, false},
        ToneCase{"full scaling at the right edge", 0, {799, 599}, 100, 100, 1.0f, 95, 40, 5, 120, true},
        ToneCase{"full scaling at the left edge", 0, {0, 599}, 100, 100, 1.0f, 76, 40, 100, 120, true},
        ToneCase{"both volumes 0", 0, {0, 300}, 0, 0, 0.25f, 76, 49, 0, 9, true},
        ToneCase{"second monitor, column 20", 0, {805, 0}, 80, 60, 0.0f, 76, 40, 80, 80, true},
        ToneCase{"second monitor, beyond the table", 1, {1700, 0}, 80, 60, 0.0f, 76, 40, 80, 80, true},
        ToneCase{"format 5 from a hand-edited file", 5, {400, 300}, 80, 60, 0.0f, 76, 40, 80, 80, false}),
    [](const ::testing::TestParamInfo<ToneCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(SoundPositionTones, DoesNothingWhileTheDeviceIsClosed) {
  sim::SimSession session(testing::QuietRun());
  ASSERT_TRUE(session.Start());
  Mouse& m = session.mouse();
  m.midi.CloseMidiDevice();
  m.melody.MelodyFormat = 0;
  m.midi.Note[kHorizontalChannel] = 1;
  m.midi.Note[kVerticalChannel] = 2;
  m.PointerPos = {0, 0};
  const std::size_t mark = session.desk().transcript.size();
  m.melody.SoundPositionTones();
  EXPECT_EQ(m.midi.Note[kHorizontalChannel], 1);
  EXPECT_EQ(m.midi.Note[kVerticalChannel], 2);
  EXPECT_TRUE(MidiFrom(session.desk(), mark).empty());
}

}  // namespace
}  // namespace orv
