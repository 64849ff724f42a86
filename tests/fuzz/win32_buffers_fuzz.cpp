// The Windows side's values at the system boundary: text read from the wide buffers (a
// buffer of any length and contents, read no further than its end), text made for them,
// the packing of message arguments into a 32-bit build's, results widened again, and the
// plans for messages that write into a buffer of the program's own when the other program
// answers any length: a message is sent only when what the window may write fits.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/win32/pure/boundary.h"
#include "platform/win32/pure/messages.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace {

using namespace orv;
using namespace orv::win32;

std::uint64_t Wide(FuzzedDataProvider& in) {
  static const std::uint64_t kEdges[] = {0, 1, 2, 3, 7, 8, 9, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000,
                                         0x7FFFFFFFFFFFFFFF, 0x8000000000000000, 0xFFFFFFFFFFFFFFFF, 1024, 1025};
  if (in.ConsumeBool()) return in.ConsumeIntegral<std::uint64_t>();
  return kEdges[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kEdges) - 1)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);

  // A buffer the system filled: its own length, read up to its end or its first zero.
  {
    const std::size_t chars = in.ConsumeIntegralInRange<std::size_t>(0, 64);
    std::vector<char16_t> buffer(chars);
    for (auto& c : buffer) c = in.ConsumeIntegral<char16_t>();
    const std::string text = TextFromWideBuffer(chars ? buffer.data() : nullptr, chars);
    ORV_FUZZ_CHECK(fuzz::IsUtf8(text), "the buffer's text is not UTF-8");
    ORV_FUZZ_CHECK(text.find('\0') == std::string::npos, "a zero in the buffer's text");
  }
  // Text for a wide function: no zero inside, and UTF-8 without one comes back the same.
  {
    const std::string utf8 = in.ConsumeRandomLengthString(64);
    const std::u16string wide = WideArgument(utf8);
    ORV_FUZZ_CHECK(wide.find(u'\0') == std::u16string::npos, "a zero inside the argument");
    if (fuzz::IsUtf8(utf8) && utf8.find('\0') == std::string::npos) {
      std::vector<char16_t> buffer(wide.begin(), wide.end());
      buffer.push_back(0);
      ORV_FUZZ_CHECK(TextFromWideBuffer(buffer.data(), buffer.size()) == utf8, "\"%s\" did not come back",
                     utf8.c_str());
    }
  }
  // Message arguments for a 32- and a 64-bit build.
  {
    const std::uint64_t wParam = Wide(in);
    const auto lParam = static_cast<std::int64_t>(Wide(in));
    for (const int bits : {32, 64}) {
      const auto packed = PackMessageArgs(wParam, lParam, bits);
      if (bits == 64) {
        ORV_FUZZ_CHECK(packed && packed->wParam == wParam && packed->lParam == lParam, "a 64-bit build's arguments");
        continue;
      }
      const bool fits = wParam <= 0xFFFFFFFFu && lParam >= INT32_MIN && lParam <= static_cast<std::int64_t>(UINT32_MAX);
      ORV_FUZZ_CHECK(packed.has_value() == fits, "wParam %llu, lParam %lld %s", static_cast<unsigned long long>(wParam),
                     static_cast<long long>(lParam), packed ? "packed" : "refused");
      if (!packed) continue;
      ORV_FUZZ_CHECK(packed->wParam == wParam && packed->lParam >= INT32_MIN && packed->lParam <= INT32_MAX &&
                         (static_cast<std::uint64_t>(packed->lParam) & 0xFFFFFFFFu) ==
                             (static_cast<std::uint64_t>(lParam) & 0xFFFFFFFFu),
                     "lParam %lld packed as %lld", static_cast<long long>(lParam),
                     static_cast<long long>(packed->lParam));
      const std::int64_t widened = WidenResult(lParam, bits);
      ORV_FUZZ_CHECK(widened >= INT32_MIN && widened <= INT32_MAX, "a 32-bit result widened to %lld",
                     static_cast<long long>(widened));
    }
  }
  // A message writing into a buffer of the program's own, with a length the window answered.
  {
    static const std::uint32_t kMessages[] = {win::WM_GETTEXT, win::EM_GETLINE, win::LB_GETTEXT, win::CB_GETLBTEXT};
    const std::uint32_t message = kMessages[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kMessages) - 1)];
    const std::uint64_t wParam = Wide(in);
    OwnBufferFacts facts;
    facts.bufferBytes = static_cast<std::size_t>(in.ConsumeBool() ? Wide(in) : in.ConsumeIntegralInRange(0, 70));
    facts.firstWord = in.ConsumeIntegral<std::uint16_t>();
    if (in.ConsumeBool()) {
      // The length as a 32-bit build receives it, or as a 64-bit one.
      const auto answered = static_cast<std::int64_t>(Wide(in));
      facts.entryLength = in.ConsumeBool() ? WidenResult(answered, 32) : answered;
    }
    const OwnBufferPlan plan = PlanOwnBufferMessage(message, wParam, facts);
    ORV_FUZZ_CHECK(LengthQueryFor(message).has_value() == (message == win::LB_GETTEXT || message == win::CB_GETLBTEXT),
                   "the length query of message %u", message);
    if (plan.send) {
      const std::uint64_t bytes = facts.bufferBytes;
      switch (message) {
        case win::WM_GETTEXT:
          // The limit counts the terminating zero.
          ORV_FUZZ_CHECK(plan.wParam <= bytes / 2 && plan.wParam <= wParam, "WM_GETTEXT of %llu characters into %llu bytes",
                         static_cast<unsigned long long>(plan.wParam), static_cast<unsigned long long>(bytes));
          break;
        case win::EM_GETLINE:
          ORV_FUZZ_CHECK(bytes >= 2 && facts.firstWord <= bytes / 2, "EM_GETLINE of %u characters into %llu bytes",
                         facts.firstWord, static_cast<unsigned long long>(bytes));
          break;
        default:
          ORV_FUZZ_CHECK(facts.entryLength && *facts.entryLength >= 0 &&
                             static_cast<std::uint64_t>(*facts.entryLength) < bytes / 2 &&
                             (static_cast<std::uint64_t>(*facts.entryLength) + 1) * 2 <= bytes && bytes >= 8,
                         "an entry of %lld characters into %llu bytes",
                         static_cast<long long>(facts.entryLength.value_or(-99)),
                         static_cast<unsigned long long>(bytes));
      }
    }
  }
  // Client coordinates for a window of another scaling: rounded down (where the result fits
  // 32 bits; the system's scalings are a few hundred dots per inch), unchanged when unscaled.
  {
    const auto pixels = in.ConsumeIntegral<std::int32_t>();
    const auto windowDpi = in.ConsumeIntegral<std::uint32_t>();
    const auto monitorDpi = in.ConsumeIntegral<std::uint32_t>();
    const std::int32_t got = ToWindowPixels(pixels, windowDpi, monitorDpi);
    if (windowDpi && monitorDpi && windowDpi != monitorDpi) {
      const long double exact = static_cast<long double>(pixels) * windowDpi / monitorDpi;
      if (exact >= INT32_MIN && exact < static_cast<long double>(INT32_MAX) + 1) {
        ORV_FUZZ_CHECK(got <= exact && got + 1.0L > exact, "%d display pixels at %u/%u dpi gave %d", pixels,
                       windowDpi, monitorDpi, got);
      }
    } else {
      ORV_FUZZ_CHECK(got == pixels, "unscaled %d gave %d", pixels, got);
    }
  }
  return 0;
}
