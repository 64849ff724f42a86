// Event sounds on channel 12: the event table, the scroll runs, the common end that
// strikes again, unknown names, the MIDI switch and the stop at the third tick.
#include "tones/event_sounds.h"

#include <gtest/gtest.h>

#include "midi_transcript.h"

namespace orv {
namespace {

using testing::MidiFrom;
using testing::MidiMsg;
using testing::Off;
using testing::On;
using testing::Program;
using testing::TickTimes;
using Msgs = std::vector<MidiMsg>;

constexpr int kCh = kEventChannel;

TEST(EventSoundTable, NamesAreComparedExactly) {
  struct Case {
    const char* name;
    int note, velocity;
  };
  for (const Case c : {Case{"NewWindow", 231, 127}, Case{"OffVisibleArea", 200, 105}, Case{"ListBoxHit", 204, 105},
                       Case{"OffIcon", 223, 110}, Case{"NewIcon", 226, 117}}) {
    const auto e = SingleNoteEvent(c.name);
    ASSERT_TRUE(e.has_value()) << c.name;
    EXPECT_EQ(e->program, 45) << c.name;
    EXPECT_EQ(e->note, c.note) << c.name;
    EXPECT_EQ(e->velocity, c.velocity) << c.name;
  }
  for (const char* name : {"newwindow", "NewWindow ", "ScrollUp", "", "Click"}) {
    EXPECT_FALSE(SingleNoteEvent(name).has_value()) << '"' << name << '"';
  }
}

class EventSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(m().midi.MidiOpen);
    ASSERT_TRUE(m().midi.MidiEnabled);
    Mark();
  }
  Mouse& m() { return session.mouse(); }
  sim::SimDesktop& desk() { return session.desk(); }
  void Mark() { mark = desk().transcript.size(); }
  Msgs Channel12() { return MidiFrom(session.desk(), mark, kCh); }

  sim::SimSession session{testing::QuietRun({{"record_ticks", true}})};
  std::size_t mark = 0;
};

TEST_F(EventSoundsTest, EachEventStrikesItsNoteAboveTheDataByteRangeUnchanged) {
  struct Case {
    const char* name;
    int note, velocity;
  };
  int previous = -1, previousVelocity = 0;
  for (const Case c : {Case{"NewWindow", 231, 127}, Case{"OffVisibleArea", 200, 105}, Case{"ListBoxHit", 204, 105},
                       Case{"OffIcon", 223, 110}, Case{"NewIcon", 226, 117}}) {
    SCOPED_TRACE(c.name);
    Mark();
    m().events.PlayEventSound(c.name);
    Msgs expected;
    // The sound still sounding is cut off first, with the velocity it was struck with.
    if (previous >= 0) expected.push_back(Off(kCh, previous, previousVelocity));
    expected.push_back(Program(kCh, 45));
    expected.push_back(On(kCh, c.note, c.velocity));
    const Msgs got = Channel12();
    ASSERT_EQ(got, expected);
    // The note goes into the short message as it is: 231 stays 231 (0xE7), not 103.
    EXPECT_EQ(got.back().raw, 0x9Cu + 256u * c.note + 65536u * c.velocity);
    EXPECT_TRUE(got.back().accepted);
    EXPECT_TRUE(m().midi.NoteOn[kCh]);
    EXPECT_EQ(m().midi.SoundingNote[kCh], c.note);
    EXPECT_EQ(m().EventSoundTicks, 0);
    previous = c.note;
    previousVelocity = c.velocity;
  }
}

TEST_F(EventSoundsTest, NewWindowTwiceEndsTheFirstNoteAndStrikesTheSameNoteAgain) {
  m().events.PlayEventSound("NewWindow");
  m().events.PlayEventSound("NewWindow");
  EXPECT_EQ(Channel12(), (Msgs{Program(kCh, 45), On(kCh, 231, 127), Off(kCh, 231, 127), Program(kCh, 45),
                               On(kCh, 231, 127)}));
}

TEST_F(EventSoundsTest, AnEventSoundEndsAtTheThirdTickAndANewOneCutsItShort) {
  ASSERT_TRUE(session.RunFor(10));  // between two ticks
  Mark();
  m().events.PlayEventSound("NewIcon");
  ASSERT_TRUE(session.RunFor(200));
  Msgs got = Channel12();
  ASSERT_EQ(got, (Msgs{Program(kCh, 45), On(kCh, 226, 117), Off(kCh, 226, 117)}));
  const auto ticks = TickTimes(desk(), mark);
  ASSERT_GE(ticks.size(), 3u);
  EXPECT_EQ(got[2].t, ticks[2]);

  // A second sound one tick after the first cuts it off and counts its own three ticks.
  Mark();
  m().events.PlayEventSound("NewIcon");
  ASSERT_TRUE(session.RunFor(35));
  m().events.PlayEventSound("OffIcon");
  const std::size_t second = desk().transcript.size();
  ASSERT_TRUE(session.RunFor(200));
  got = Channel12();
  ASSERT_EQ(got, (Msgs{Program(kCh, 45), On(kCh, 226, 117), Off(kCh, 226, 117), Program(kCh, 45),
                       On(kCh, 223, 110), Off(kCh, 223, 110)}));
  const auto ticksAfterSecond = TickTimes(desk(), second);
  ASSERT_GE(ticksAfterSecond.size(), 3u);
  EXPECT_EQ(got.back().t, ticksAfterSecond[2]);

  // However long the program runs after that, the tick count goes no further (a count of
  // every tick would overflow after about two years).
  ASSERT_TRUE(session.RunFor(30000));
  EXPECT_EQ(m().EventSoundTicks, 3);
}

struct ScrollCase {
  const char* name;
  std::vector<int> notes;
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ScrollRunTest : public EventSoundsTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollRunTest, EightNotesTwentyMillisecondsApartThenTheLastAgainUntilTheThirdTick) {
  const ScrollCase& c = GetParam();
  const double before = static_cast<double>(desk().now()) / 1000.0;
  m().events.PlayEventSound(c.name);
  const double after = static_cast<double>(desk().now()) / 1000.0;
  const std::size_t runEnd = desk().transcript.size();
  ASSERT_TRUE(session.RunFor(300));

  Msgs expected;
  for (std::size_t i = 0; i < c.notes.size(); ++i) {
    if (i > 0) expected.push_back(Off(kCh, c.notes[i - 1], 90));
    expected.push_back(Program(kCh, 1));
    expected.push_back(On(kCh, c.notes[i], 90));
  }
  expected.push_back(Off(kCh, c.notes.back(), 90));
  expected.push_back(Program(kCh, 1));
  expected.push_back(On(kCh, c.notes.back(), 90));
  expected.push_back(Off(kCh, c.notes.back(), 90));  // at the third tick
  const Msgs got = Channel12();
  ASSERT_EQ(got, expected);
  EXPECT_EQ(testing::Count(got, "note_on"), 9);
  EXPECT_EQ(testing::Count(got, "program"), 9);

  // The run blocks: 20 ms per note, no tick in between.
  std::vector<double> onTimes;
  for (const auto& msg : got) {
    if (msg.kind == "note_on") onTimes.push_back(msg.t);
  }
  for (std::size_t i = 1; i < onTimes.size(); ++i) EXPECT_NEAR(onTimes[i] - onTimes[i - 1], 20.0, 1.5) << i;
  EXPECT_NEAR(after - before, 160.0, 5.0);
  EXPECT_TRUE(TickTimes(desk(), mark).size() == TickTimes(desk(), runEnd).size());
  const auto ticks = TickTimes(desk(), runEnd);
  ASSERT_GE(ticks.size(), 3u);
  EXPECT_EQ(got.back().t, ticks[2]);
}

INSTANTIATE_TEST_SUITE_P(Scrolls, ScrollRunTest,
                         ::testing::Values(ScrollCase{"ScrollUp", {209, 210, 211, 212, 213, 214, 215, 216}},
                                           ScrollCase{"ScrollDown", {216, 215, 214, 213, 212, 211, 210, 209}}),
                         [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST_F(EventSoundsTest, ANameNotInTheTableStrikesTheCurrentNoteAgain) {
  m().events.PlayEventSound("ListBoxHit");
  for (const char* name : {"scrollup", "newwindow", "Bogus", ""}) {
    SCOPED_TRACE(name);
    Mark();
    m().EventSoundTicks = 5;
    m().events.PlayEventSound(name);
    EXPECT_EQ(Channel12(), (Msgs{Off(kCh, 204, 105), Program(kCh, 45), On(kCh, 204, 105)}));
    EXPECT_EQ(m().EventSoundTicks, 0);
  }
  // A scroll name in the wrong case is no scroll: no run, no time spent.
  const auto before = desk().now();
  m().events.PlayEventSound("scrolldown");
  EXPECT_LT(desk().now() - before, 1000);
}

TEST_F(EventSoundsTest, MidiSwitchedOffPlaysNothingAtAll) {
  m().midi.mnuMidiOnOff_Click();
  ASSERT_FALSE(m().midi.MidiEnabled);
  Mark();
  m().EventSoundTicks = 7;
  const auto before = desk().now();
  for (const char* name : {"NewWindow", "ScrollUp", "ListBoxHit"}) m().events.PlayEventSound(name);
  EXPECT_EQ(desk().now(), before);  // the scroll run did not wait either
  EXPECT_TRUE(Channel12().empty());
  EXPECT_EQ(m().EventSoundTicks, 7);
  EXPECT_FALSE(m().midi.NoteOn[kCh]);
}

TEST_F(EventSoundsTest, WithTheDeviceClosedButMidiOnTheNotesAreRejectedAndStillRecorded) {
  // As after answering Yes to running without MIDI: the switch is on, the device is not.
  m().midi.CloseMidiDevice();
  Mark();
  m().events.PlayEventSound("NewWindow");
  const Msgs got = Channel12();
  ASSERT_EQ(got, (Msgs{Program(kCh, 45), On(kCh, 231, 127)}));
  for (const auto& msg : got) EXPECT_FALSE(msg.accepted);
  EXPECT_TRUE(m().midi.NoteOn[kCh]);
  EXPECT_EQ(m().midi.SoundingNote[kCh], 231);
}

}  // namespace
}  // namespace orv
