// What `orvella-sim render` reads: any text as a transcript, a Linux log or the Wine
// doubles' call logs (recordings.dict holds their words and numbers at their limits). The
// choice between recorded lines and a scenario is made; a recording is refused with one
// line, or read and told (the speech timeline, the narration with and without detail, the
// sound track's length), with every time finite and within its bounds.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "render/sound_track.h"
#include "scenario/narration.h"
#include "scenario/recording.h"
#include "scenario/speech_timeline.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  sim::IsRecordedLines(content);
  std::string error;
  const auto r = sim::ReadRecordingText("input.jsonl", content, error);
  if (!r) {
    ORV_FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos, "refused with \"%s\"", error.c_str());
    return 0;
  }
  ORV_FUZZ_CHECK(r->at.size() == r->events.size(), "%zu times for %zu events", r->at.size(), r->events.size());
  for (const double t : r->at) {
    ORV_FUZZ_CHECK(std::isfinite(t) && t >= 0, "an event at %g ms", t);
  }
  const auto speech = sim::SpeechTimeline(*r);
  for (const auto& s : speech) {
    ORV_FUZZ_CHECK(std::isfinite(s.start) && std::isfinite(s.end) && s.start <= s.heardUntil + 1e-9 &&
                       s.heardUntil <= s.end && s.start >= s.calledAt,
                   "a text called at %g heard from %g to %g of %g", s.calledAt, s.start, s.heardUntil, s.end);
    render::VoiceWordsPerMinute(s);
  }
  if (!render::TrackLengthProblem(*r, speech)) {
    ORV_FUZZ_CHECK(r->Length() <= render::kMaxTrackMs, "a track of %g ms made", r->Length());
  }
  sim::NarrationLegend(*r);
  sim::NarrationOptions o;
  sim::Narrate(*r, speech, o);
  o.all = true;
  sim::Narrate(*r, speech, o);
  return 0;
}
