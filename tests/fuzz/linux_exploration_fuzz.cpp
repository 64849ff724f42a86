// The exploration's rules over whatever the Linux accessibility helper answers: up to three
// answer lines (any bytes, each decoded as the program decodes the helper's lines) lie under
// three points, and the program reads each point in turn, as moving ticks make it, then the
// first again. Whatever the answers hold, the program goes on, and everything it hands the
// speech engine is one line.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/mouse.h"
#include "explore/dispatcher.h"
#include "fuzz_support.h"
#include "platform/linux/pure/linux_reading.h"
#include "platform/linux/pure/lookup_wire.h"

namespace {

using orv::Point;
using orv::lin::AccessibleAtPoint;

constexpr Point kPoints[] = {{100, 100}, {180, 100}, {100, 300}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::map<std::pair<int, int>, AccessibleAtPoint> answers;
  std::size_t start = 0;
  for (const Point p : kPoints) {
    if (start > bytes.size()) break;
    const auto end = std::min(bytes.find('\n', start), bytes.size());
    if (auto a = orv::lin::DecodeAnswer(bytes.substr(start, end - start))) answers[{p.x, p.y}] = *a;
    start = end + 1;
  }
  orv::lin::LinuxReading reading([&](Point p) -> std::optional<AccessibleAtPoint> {
    const auto it = answers.find({p.x, p.y});
    if (it == answers.end()) return AccessibleAtPoint{};
    return it->second;
  });
  orv::sim::SimSession session(orv::sim::SecondStart(orv::sim::Json{{"pointer", {799, 599}}}), reading);
  ORV_FUZZ_CHECK(session.Start(), "the program did not start");
  auto& m = session.mouse();
  for (const Point p : {kPoints[0], kPoints[1], kPoints[2], kPoints[0]}) {
    session.desk().MovePointer(session.desk().now(), p);
    m.PointerPos = p;
    m.dispatcher.IdentifyObjectUnderPointer();
    ORV_FUZZ_CHECK(m.Timer1Enabled(), "the poll timer was left off");
  }
  for (const auto& text : session.Spoken()) {
    ORV_FUZZ_CHECK(text.find_first_of("\r\n") == std::string::npos, "a line break reached speech: \"%s\"",
                   text.c_str());
  }
  return 0;
}
