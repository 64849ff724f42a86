// What a listener hears, and how a run is told: the speech timeline's cut-offs, the
// narration's lines, the doubles' logs read as a transcript, and the watched demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "scenario/narration.h"
#include "scenario/recording.h"
#include "scenario/runner.h"
#include "scenario/speech_timeline.h"

namespace orv {
namespace {

using sim::Json;
using Strings = std::vector<std::string>;

Json Note(double t, int channel, int note, const char* kind = "note_on") {
  return Json{{"t", t}, {"ev", "midi"}, {"kind", kind}, {"channel", channel}, {"data1", note}, {"data2", 90}};
}

Json Speak5(double t, const std::string& text, int flags) {
  return Json{{"t", t}, {"ev", "speech"}, {"engine", "sapi5"}, {"call", "Speak"}, {"text", text}, {"flags", flags}, {"rate", 0}};
}

Json Speak4(double t, const std::string& text) {
  return Json{{"t", t}, {"ev", "speech"}, {"engine", "sapi4"}, {"call", "Speak"}, {"text", text}, {"speed", 170}};
}

// Ten milliseconds a character, whatever the engine.
double TenMsAChar(const sim::SpokenText& s) { return 10.0 * static_cast<double>(s.text.size()); }

struct Heard {
  std::string text;
  double start, heardUntil;
};

std::vector<Heard> Timeline(std::vector<Json> events) {
  std::vector<Heard> out;
  for (const auto& s : sim::SpeechTimeline(sim::FromTranscript(std::move(events)), TenMsAChar)) {
    out.push_back({s.text, s.start, s.heardUntil});
  }
  return out;
}

TEST(SpeechTimeline, EnginesQueuePurgeAndReplaceAsTheirInterfacesPromise) {
  struct Case {
    const char* what;
    std::vector<Json> events;
    std::vector<Heard> heard;
  } cases[] = {
      {"a purge cuts the text being said",
       {Speak5(0, "aaaaaaaaaa", 3), Speak5(40, "bbbb", 3)},
       {{"aaaaaaaaaa", 0, 40}, {"bbbb", 40, 80}}},
      {"without a purge a text waits for the one before",
       {Speak5(0, "aaaaaaaaaa", 1), Speak5(40, "bbbb", 1)},
       {{"aaaaaaaaaa", 0, 100}, {"bbbb", 100, 140}}},
      {"a purge drops queued texts before they are heard",
       {Speak5(0, "aaaaaaaaaa", 1), Speak5(10, "bbbb", 1), Speak5(50, "cc", 3)},
       {{"aaaaaaaaaa", 0, 50}, {"bbbb", 100, 100}, {"cc", 50, 70}}},
      {"a blank purge only silences",
       {Speak5(0, "aaaaaaaaaa", 3), Speak5(30, " ", 3)},
       {{"aaaaaaaaaa", 0, 30}}},
      {"texts at one instant: only the last is heard",
       {Speak5(7, "Desktop", 3), Speak5(7, " ", 3), Speak5(7, "Hello", 3)},
       {{"Desktop", 7, 7}, {"Hello", 7, 57}}},
      {"a SAPI 4 text replaces what is being said; AudioReset silences",
       {Speak4(0, "aaaaaaaaaa"), Speak4(20, "bbbb"),
        Json{{"t", 30.0}, {"ev", "speech"}, {"engine", "sapi4"}, {"call", "AudioReset"}}},
       {{"aaaaaaaaaa", 0, 20}, {"bbbb", 20, 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = Timeline(c.events);
    ASSERT_EQ(got.size(), c.heard.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.heard[i].text);
      EXPECT_DOUBLE_EQ(got[i].start, c.heard[i].start) << got[i].text;
      EXPECT_DOUBLE_EQ(got[i].heardUntil, c.heard[i].heardUntil) << got[i].text;
    }
  }
}

TEST(Narration, TellsWhatIsHeardAndQuietensTheFiles) {
  std::vector<Json> t{
      Json{{"t", 1000.0}, {"ev", "file_write"}, {"path", "C:\\Users\\user\\Orvella\\ORV.ini"}, {"content", "x"}},
      Json{{"t", 1000.0}, {"ev", "file_write"}, {"path", "C:\\Users\\user\\Orvella\\ORV.ini"}, {"content", "x"}},
      Note(1200, 13, 72), Note(1200, 14, 48), Note(1200, 12, 231), Speak5(1200, "Desktop", 3),
      Speak5(1200, " ", 3), Speak5(1200, "dthoghh", 3), Note(1230, 14, 48, "note_off"), Note(1230, 14, 50),
      Note(1500, 13, 72, "note_off"), Note(1500, 14, 50, "note_off"), Note(1600, 13, 74, "note_off")};
  for (int n = 216; n >= 209; --n) t.push_back(Note(1700, 12, n));
  t.push_back(Note(1860, 12, 209));  // a scroll run's last note struck again
  t.push_back(Note(1900, 12, 204));
  t.push_back(Speak5(2000, "It is a push button. ", 3));
  auto r = sim::FromTranscript(t);
  r.actions.push_back(sim::UserAction{1200, 1200, "move", "moves the pointer to 10, 20: list item \"Apples\"", {10, 20}});
  const auto lines = sim::Narrate(r, sim::SpeechTimeline(r));
  const Strings expected{
      "   1.00 s    \xC2\xB7    writes ORV.ini (2 times)",
      "   1.20 s  USER   moves the pointer to 10, 20: list item \"Apples\"",
      "   1.20 s  TONES  higher C5; lower C3",
      "   1.20 s  SOUND  NewWindow",
      "   1.20 s  SAYS   \"the\"  (0.41 s)",
      "   1.23 s  TONES  lower D3",
      "   1.50 s  TONES  both stop",
      "   1.70 s  SOUND  ScrollDown",
      "   1.90 s  SOUND  ListBoxHit",
      "   2.00 s  SAYS   \"It is a push button.\"  (1.24 s)"};
  EXPECT_EQ(lines, expected);
  // Everything: the files' whole paths, the text nobody heard, the engine's exact input.
  sim::NarrationOptions all;
  all.all = true;
  const auto full = sim::Narrate(r, sim::SpeechTimeline(r), all);
  EXPECT_EQ(full.front(), "   1.00 s    \xC2\xB7    writes C:\\Users\\user\\Orvella\\ORV.ini (1 bytes) (2 times)");
  EXPECT_NE(std::find(full.begin(), full.end(), "   1.20 s  SAYS   \"Desktop\"  [not heard: cut off before it starts]"),
            full.end());
  EXPECT_NE(std::find(full.begin(), full.end(), "   1.20 s  SAYS   \"the\"  (0.41 s)  [sent \"dthoghh\"]"), full.end());
}

// Ctrl's answer: the object is named again after it, and the tones stop only a rest after
// it; the narration says why.
TEST(Narration, WhatFollowsTheAnswerToCtrlIsExplained) {
  auto r = sim::FromTranscript({Note(0, 13, 72), Speak5(0, "Save button", 3), Speak5(1000, "It is a push button.", 3),
                                Speak5(2300, "Save button", 3), Note(2600, 13, 72, "note_off")});
  r.actions.push_back(sim::UserAction{0, 0, "move", "moves the pointer to 10, 20: push button \"Save\"", {10, 20}});
  r.actions.push_back(sim::UserAction{1000, 1000, "key", "holds Ctrl down", {}});
  const auto lines = sim::Narrate(r, sim::SpeechTimeline(r));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], "   1.00 s  USER   holds Ctrl down");
  EXPECT_EQ(lines[4], "   1.00 s  SAYS   \"It is a push button.\"  (1.18 s)");
  EXPECT_EQ(lines[5], "   2.30 s  SAYS   \"Save button\"  (0.65 s)  (again: the answer to Ctrl is over, the pointer still on it)");
  EXPECT_EQ(lines[6], "   2.60 s  TONES  higher stops (only now: the rest that stops them is counted from the end of the "
                      "answer to Ctrl)");
}

TEST(Narration, ASpeechCutLaterIsMarked) {
  auto r = sim::FromTranscript({Speak5(0, "Buy fresh bread at the corner bakery", 3), Speak5(300, "fresh", 3)});
  const auto lines = sim::Narrate(r, sim::SpeechTimeline(r));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "   0.00 s  SAYS   \"Buy fresh bread at the corner bakery\"  [cut off after 0.30 s of 2.12 s]");
  EXPECT_EQ(lines[1], "   0.30 s  SAYS   \"fresh\"  (0.29 s)");
}

TEST(Recording, ReadsTheDoublesLogsOntoOneClock) {
  const auto dir = sim::MakeTempDir("orvella-logs");
  {
    std::ofstream speech(dir / "sapi5.log");
    speech << R"({"t":1700000000100.5,"pid":8,"bits":64,"obj":"SpVoice","call":"Rate","kind":"put","arg":"I4 2","value":2,"hr":"0x00000000"})" "\n"
           << R"({"t":1700000000200.5,"pid":8,"bits":64,"obj":"SpVoice","call":"Speak","kind":"method","text":"Apples","flags":3,"rate":2,"volume":80,"voice":1,"hr":"0x00000000"})" "\n"
           << R"({"t":1700000000300.5,"pid":8,"bits":64,"obj":"SpVoice","call":"Speak","kind":"method","text":"x","flags":3,"rate":2,"volume":80,"voice":1,"hr":"0x80070057"})" "\n";
    std::ofstream midi(dir / "midi.log");
    // Note-on, channel 13, note 80, velocity 100; then a program change on channel 12.
    midi << R"({"t":1700000000000.5,"pid":8,"bits":64,"call":"open","instance":1,"value":0,"result":0})" "\n"
         << R"({"t":1700000000150.5,"pid":8,"bits":64,"call":"short","instance":1,"value":6574237,"status":157,"kind":144,"channel":13,"data1":80,"data2":100})" "\n"
         << R"({"t":1700000000250.5,"pid":8,"bits":64,"call":"short","instance":1,"value":11724,"status":204,"kind":192,"channel":12,"data1":45,"data2":0})" "\n";
  }
  std::string error;
  const auto r = sim::ReadRecording({dir}, error);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(r) << error;
  EXPECT_FALSE(r->simulated);
  Strings got;
  for (std::size_t i = 0; i < r->events.size(); ++i) {
    const auto& e = r->events[i];
    got.push_back(std::to_string(static_cast<int>(r->at[i])) + " " + e.value("ev", std::string()) + " " +
                  e.value("call", e.value("kind", std::string())) + " " + e.value("text", std::string()) +
                  (e.contains("data1") ? std::to_string(e.value("channel", 0)) + "/" + std::to_string(e.value("data1", 0)) +
                                             "/" + std::to_string(e.value("data2", -1))
                                       : ""));
  }
  EXPECT_EQ(got, (Strings{"0 midi_device open ", "100 speech Rate ", "150 midi note_on 13/80/100", "200 speech Speak Apples",
                          "250 midi program 12/45/-1"}));
  EXPECT_EQ(r->events[3].value("voice", std::string()), "voice 1");
}

TEST(Recording, WatchingTheDemoTellsWhatLiesUnderThePointerAndChangesNothing) {
  std::ifstream in(std::string(ORVELLA_SOURCE_DIR) + "/scenarios/demo.json");
  ASSERT_TRUE(in);
  const Json scenario = Json::parse(in, nullptr, true, true);
  const auto plain = sim::RunScenario(scenario, {});
  const auto watched = sim::WatchScenario(scenario);
  ASSERT_EQ(watched.events.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(watched.events[i].dump(), plain[i].dump()) << i;
  Strings moves;
  for (const auto& a : watched.actions) {
    if (a.kind == "move") moves.push_back(a.line.substr(a.line.find(": ") + 2));
  }
  ASSERT_GE(moves.size(), 5u);
  // Things named as a sighted user names them, not by their programs' inner names.
  EXPECT_EQ(moves[0], "the desktop");  // where it rests at the start
  EXPECT_EQ(moves[1], "the icon \"Recycle Bin\" on the desktop");
  EXPECT_EQ(moves[4], "menu item \"File\"");
  EXPECT_EQ(moves[5], "menu item \"New\" of the File menu");
  EXPECT_EQ(moves.back(), "push button \"Save\" in \"Memo\"");
  Strings screen;
  for (const auto& a : watched.actions) {
    if (a.kind == "screen") screen.push_back(a.line);
  }
  ASSERT_EQ(screen.size(), 3u);
  EXPECT_EQ(screen[0], "the File menu opens (the click on File opens it)");
  EXPECT_EQ(screen[2], "the list box in \"Memo\" scrolls: entry 3 is now at the top (the user turns the mouse wheel)");
  EXPECT_EQ(watched.screenWidth, 800);
  ASSERT_FALSE(watched.path.empty());
  EXPECT_EQ(watched.path.front().p.x, 100);  // the pointer starts where the scenario puts it
  EXPECT_EQ(watched.path.back().p.x, 290);
}

}  // namespace
}  // namespace orv
