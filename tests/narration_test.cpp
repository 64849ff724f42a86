// Narration names the event sounds and hears a scroll run as one sound.
#include <gtest/gtest.h>

#include "platform/sim/runner.h"

namespace orv {
namespace {

using sim::Json;

Json Note(double t, int channel, int note) {
  return Json{{"t", t}, {"ev", "midi"}, {"kind", "note_on"}, {"channel", channel}, {"data1", note}, {"data2", 90}};
}

TEST(Narration, EventSoundsByNameAndAScrollRunOnce) {
  std::vector<Json> transcript{Note(1000, 12, 231)};
  for (int n = 216; n >= 209; --n) transcript.push_back(Note(1010, 12, n));
  transcript.push_back(Note(1170, 12, 209));  // the run's last note struck again
  transcript.push_back(Json{{"t", 1200.0}, {"ev", "midi"}, {"kind", "note_off"}, {"channel", 12}, {"data1", 209}});
  transcript.push_back(Note(1250, 12, 204));
  transcript.push_back(Note(1260, 13, 80));
  sim::Narrator narrator;
  std::vector<std::string> lines;
  for (const auto& e : transcript) {
    if (auto line = narrator.Line(e); !line.empty()) lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"    1.000 s  sound NewWindow", "    1.010 s  sound ScrollDown",
                                             "    1.250 s  sound ListBoxHit",
                                             "    1.260 s  plays horizontal tone: note 80, loudness 90"}));
}

}  // namespace
}  // namespace orv
