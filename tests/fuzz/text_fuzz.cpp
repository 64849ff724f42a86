// Text preparation and class words over any text: the rewriting gives the same result
// every time, keeps well-formed text well-formed, stays within a fixed multiple of its
// input, and a screen text spoken twice is sent to the engine once.
#include <cstdint>

#include "fuzz_support.h"
#include "scenario/class_words.h"
#include "speech/text_preparation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orv;
  if (size == 0) return 0;
  const bool spelling = (data[0] & 1) != 0;
  const bool overClock = (data[0] & 2) != 0;
  const std::string s(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool wellFormed = fuzz::IsUtf8(s);
  // Each character may grow into a word ("Capitl", a digit's spacing, a dot read out).
  const std::size_t bound = 40 * s.size() + 200;

  for (const auto& [what, out, again] :
       {std::tuple{"PrepareSpeechText", PrepareSpeechText(s, spelling), PrepareSpeechText(s, spelling)},
        std::tuple{"SpokenClassNameFor", SpokenClassNameFor(s, spelling), SpokenClassNameFor(s, spelling)},
        std::tuple{"ClockReading", ClockReading(s), ClockReading(s)},
        std::tuple{"FixPronunciation", FixPronunciation(s), FixPronunciation(s)}}) {
    ORV_FUZZ_CHECK(out == again, "%s gave two results", what);
    ORV_FUZZ_CHECK(!wellFormed || fuzz::IsUtf8(out), "%s made malformed text", what);
    ORV_FUZZ_CHECK(out.size() <= bound, "%s grew %zu bytes into %zu", what, s.size(), out.size());
  }

  // Through the engine, as a reader speaks a screen text.
  auto& desk = fuzz::Session().desk();
  auto m = fuzz::ProgramWithEngine(desk, false);
  m->dispatcher.mOfficialClassName = overClock ? "TrayClockWClass" : "Static";
  std::string first = s;
  m->speech.SpeakIfNew(first);
  const std::size_t calls = desk.transcript.size();
  std::string second = s;
  m->speech.SpeakIfNew(second);
  ORV_FUZZ_CHECK(desk.transcript.size() == calls, "the same screen text was sent to the engine twice");
  return 0;
}
