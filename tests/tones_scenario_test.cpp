// The position tones on the simulated desktop: sweeps, rests, dragging, and the MIDI
// switch, read from the transcript.
#include <gtest/gtest.h>

#include "midi_transcript.h"

namespace orv {
namespace {

using sim::Json;
using testing::Count;
using testing::MidiFrom;
using testing::MidiMsg;
using testing::NotesOn;
using testing::Off;
using testing::On;
using testing::Program;
using testing::TickTimes;
using Msgs = std::vector<MidiMsg>;

constexpr int kH = kHorizontalChannel;
constexpr int kV = kVerticalChannel;

// A started run on an 800 x 600 screen in the given melody format, volumes 80 and 60 and
// no keyboard scaling (so both tones are struck with velocity 80), the pointer resting at
// the centre. The timeline counts from the end of start-up.
class TonesRun {
 public:
  explicit TonesRun(Json timeline, std::int32_t format = 0)
      : session_(testing::QuietRun({{"record_ticks", true}, {"timeline", std::move(timeline)}})) {
    started_ = session_.Start();
    Mouse& m = session_.mouse();
    m.melody.MelodyFormat = format;
    m.melody.HorizontalVolume = 80;
    m.melody.VerticalVolume = 60;
    m.melody.KeyboardScaling = 0.0f;
    mark_ = session_.desk().transcript.size();
  }
  bool started() const { return started_; }
  sim::SimSession& session() { return session_; }
  Mouse& mouse() { return session_.mouse(); }
  Msgs Midi(int channel = -1) { return MidiFrom(session_.desk(), mark_, channel); }
  std::vector<double> Ticks() { return TickTimes(session_.desk(), mark_); }
  double ReadyMs() const { return static_cast<double>(session_.readyAt) / 1000.0; }

 private:
  sim::SimSession session_;
  std::size_t mark_ = 0;
  bool started_ = false;
};

Json Move(double at, int x, int y) { return {{"at", at}, {"move", {x, y}}}; }
Json Path(double at, int x, int y, double ms) { return {{"at", at}, {"path", {{"to", {x, y}}, {"ms", ms}}}}; }

TEST(PositionTones, HorizontalSweepInFormatZeroStrikesEachOfTheTwentyNotesOnce) {
  TonesRun run(Json::array({Move(0, 0, 300), Path(5, 799, 300, 1200)}), 0);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.session().RunFor(2000));

  // Each note is preceded by its program change and, from the second on, by the note-off
  // of the note before it; the rest at the end stops the last one.
  Msgs expected;
  for (int note = 76; note <= 95; ++note) {
    if (note > 76) expected.push_back(Off(kH, note - 1, 80));
    expected.push_back(Program(kH, 50));
    expected.push_back(On(kH, note, 80));
  }
  expected.push_back(Off(kH, 95, 80));
  EXPECT_EQ(run.Midi(kH), expected);
  // The vertical tone stays in its cell: struck once, stopped once.
  EXPECT_EQ(run.Midi(kV), (Msgs{Program(kV, 50), On(kV, 49, 80), Off(kV, 49, 80)}));
  for (const auto& m : run.Midi()) EXPECT_TRUE(m.accepted) << m;
}

TEST(PositionTones, ScaleFormatStrikesOnlyWhereTheStepChanges) {
  // Format 1 holds each scale step for two cells: a sweep across the screen strikes ten
  // notes on the horizontal tone, then one up the screen ten on the vertical tone.
  TonesRun run(Json::array({Move(0, 0, 599), Path(5, 799, 599, 1200), Path(1300, 799, 0, 1200)}), 1);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.session().RunFor(3000));
  EXPECT_EQ(NotesOn(run.Midi(kH)), (std::vector<int>{76, 78, 80, 81, 83, 85, 87, 88, 90, 92}));
  EXPECT_EQ(NotesOn(run.Midi(kV)), (std::vector<int>{40, 42, 44, 45, 47, 49, 51, 52, 54, 56}));
}

TEST(PositionTones, OneToneFormatPlaysTheVerticalChannelOnly) {
  // Format 4 for the user: up the left column, one octave per four rows.
  TonesRun run(Json::array({Move(0, 10, 599), Path(5, 10, 0, 1200)}), 3);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.session().RunFor(2000));
  EXPECT_TRUE(run.Midi(kH).empty());
  EXPECT_EQ(NotesOn(run.Midi(kV)), (std::vector<int>{40, 52, 64, 76, 88}));
}

TEST(PositionTones, MovingInsideOneCellStrikesNothing) {
  // Cell (10, 9) spans x 404-443 and y 298-327.
  TonesRun run(Json::array({Move(0, 410, 300), Path(100, 443, 326, 400), Path(600, 404, 298, 300)}), 0);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.session().RunFor(2000));
  EXPECT_EQ(Count(run.Midi(kH), "note_on"), 1);
  EXPECT_EQ(Count(run.Midi(kV), "note_on"), 1);
  EXPECT_EQ(NotesOn(run.Midi()), (std::vector<int>{49, 86}));
}

TEST(PositionTones, AScreenSizeUnknownAtStartUpIsAskedAgainWhileThePointerMoves) {
  sim::SimSession s(testing::QuietRun({{"screen", {{"query_fails", true}}},
                                       {"pointer", {799, 300}}}));
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(s.mouse().ScreenWidthPx, 0);  // every position lies in the first cell
  s.desk().screenQueryFails = false;      // the system answers from now on
  s.mouse().melody.MelodyFormat = 0;
  const auto mark = s.desk().transcript.size();
  ASSERT_TRUE(s.RunFor(600));
  EXPECT_EQ(s.mouse().ScreenWidthPx, 800);
  // The pointer settling at the right edge after start-up: the highest horizontal tone.
  EXPECT_EQ(NotesOn(MidiFrom(s.desk(), mark, kH)), (std::vector<int>{95}));
}

TEST(PositionTones, ARestStopsBothTonesOnceAtTheEleventhStillTick) {
  TonesRun run(Json::array({Move(10, 100, 100), Move(2000, 101, 100)}), 0);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.session().RunFor(1000));
  const auto ticks = run.Ticks();
  const double moved = run.ReadyMs() + 10;
  std::size_t movementTick = 0;
  while (movementTick < ticks.size() && ticks[movementTick] < moved) ++movementTick;
  // The tick after the 11th would find what the 11th found: the timer sleeps until the
  // pointer moves again.
  ASSERT_EQ(movementTick + 12, ticks.size());

  // Struck at the movement tick, sounding through ten still ticks, stopped at the 11th.
  const Msgs h = run.Midi(kH);
  const Msgs v = run.Midi(kV);
  ASSERT_EQ(h, (Msgs{Program(kH, 50), On(kH, 78, 80), Off(kH, 78, 80)}));
  ASSERT_EQ(v, (Msgs{Program(kV, 50), On(kV, 56, 80), Off(kV, 56, 80)}));
  EXPECT_EQ(h[1].t, ticks[movementTick]);
  EXPECT_EQ(h[2].t, ticks[movementTick + 11]);
  EXPECT_EQ(v[2].t, ticks[movementTick + 11]);
  EXPECT_FALSE(run.mouse().PointerActive);
  EXPECT_EQ(run.mouse().StillTicks, 11);

  // One pixel on, inside the same cell, after the rest: moving again, but nothing is
  // struck (the notes are the ones last played) and the next rest has nothing to stop.
  ASSERT_TRUE(run.session().RunUntil(2045));
  EXPECT_TRUE(run.mouse().PointerActive);
  ASSERT_TRUE(run.session().RunUntil(3000));
  EXPECT_EQ(run.Midi(), (Msgs{Program(kV, 50), On(kV, 56, 80), Program(kH, 50), On(kH, 78, 80), Off(kH, 78, 80),
                              Off(kV, 56, 80)}));
  EXPECT_FALSE(run.mouse().PointerActive);
}

TEST(PositionTones, DraggingKeepsTheTonesAliveUntilTheButtonIsReleased) {
  TonesRun run(Json::array({Move(0, 200, 200), {{"at", 100}, {"button_down", "left"}},
                            {{"at", 1600}, {"button_up", "left"}}}),
               0);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.session().RunUntil(1590));
  // Held still for 1.5 s, far beyond a rest: the tones never stopped.
  EXPECT_EQ(Count(run.Midi(kH), "note_off"), 0);
  EXPECT_EQ(Count(run.Midi(kV), "note_off"), 0);
  EXPECT_TRUE(run.mouse().PointerActive);
  EXPECT_EQ(NotesOn(run.Midi()), (std::vector<int>{53, 80}));

  // Released: the rest runs its course (at most eleven ticks) and stops each tone once.
  ASSERT_TRUE(run.session().RunUntil(3000));
  EXPECT_EQ(Count(run.Midi(kH), "note_off"), 1);
  EXPECT_EQ(Count(run.Midi(kV), "note_off"), 1);
  EXPECT_FALSE(run.mouse().PointerActive);
  const double stopped = run.Midi(kH).back().t;
  EXPECT_GT(stopped, run.ReadyMs() + 1600);
  EXPECT_LE(stopped, run.ReadyMs() + 1600 + 12 * 30);
}

TEST(PositionTones, MidiSwitchedOffSilencesEventSoundsWhileAReopenedDeviceStillPlaysTheTones) {
  TonesRun run(Json::array({Move(0, 0, 0)}), 0);
  ASSERT_TRUE(run.started());
  Mouse& m = run.mouse();
  m.midi.mnuMidiOnOff_Click();  // off: the device closes
  ASSERT_FALSE(m.midi.MidiEnabled);
  ASSERT_TRUE(run.session().RunFor(100));
  EXPECT_TRUE(run.Midi(kH).empty());  // no device, no position tones

  // A tone command opens the device again, whatever the switch says.
  m.midi.OpenMidiDevice();
  ASSERT_TRUE(m.midi.MidiOpen);
  run.session().desk().MovePointer(run.session().desk().now() + 5000, {799, 599});
  m.events.PlayEventSound("NewWindow");
  m.events.PlayEventSound("ScrollDown");
  ASSERT_TRUE(run.session().RunFor(100));
  EXPECT_TRUE(run.Midi(kEventChannel).empty());
  EXPECT_EQ(NotesOn(run.Midi()), (std::vector<int>{40, 95}));

  // Switched on again: event sounds are back.
  m.midi.mnuMidiOnOff_Click();
  ASSERT_TRUE(m.midi.MidiEnabled);
  m.events.PlayEventSound("NewWindow");
  EXPECT_EQ(NotesOn(run.Midi(kEventChannel)), (std::vector<int>{231}));
}

}  // namespace
}  // namespace orv
