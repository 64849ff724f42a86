// The Linux accessibility helper's answers, both ways. Any bytes read as an answer (or a
// request) line are refused or decode to a value that encodes and decodes to itself; an
// answer made of fuzzed names, texts and numbers (at their limits too) encodes to one line
// that decodes to the same answer, each text made valid UTF-8 and bounded and a text or entry
// part whose numbers cannot be true left out, so that no text the helper sends can change
// another field; the program's reading of the line under the point never overflows and
// never gives a line that does not hold the pointer; lines split from any byte stream are
// the stream's own.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/linux/pure/answer_reading.h"
#include "platform/linux/pure/lookup_wire.h"
#include "platform/linux/pure/utf8_text.h"

namespace orv::lin {
namespace {

std::int32_t Number(FuzzedDataProvider& in) {
  static const std::int32_t kEdges[] = {0, -1, 1, -2, 2, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1, 255, 65535};
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegral<std::int32_t>();
    case 1: return in.ConsumeIntegralInRange<std::int32_t>(-3, 300);
    default: return kEdges[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kEdges) - 1)];
  }
}

std::string Text(FuzzedDataProvider& in) { return in.ConsumeRandomLengthString(64); }

AccessibleAtPoint MadeAnswer(FuzzedDataProvider& in) {
  AccessibleAtPoint a;
  a.seq = in.ConsumeIntegral<std::uint64_t>();
  a.status = static_cast<LookupStatus>(in.ConsumeIntegralInRange(0, 3));
  a.x = Number(in);
  a.y = Number(in);
  a.pid = in.ConsumeIntegral<std::uint32_t>();
  a.windowTitle = Text(in);
  a.application = Text(in);
  a.role = Number(in);
  a.roleName = Text(in);
  a.localizedRoleName = Text(in);
  a.name = Text(in);
  a.description = Text(in);
  if (in.ConsumeBool()) a.value = Text(in);
  a.helperMicroseconds = in.ConsumeIntegral<std::uint32_t>();
  a.kind = static_cast<ObjectKind>(in.ConsumeIntegralInRange(0, 7));
  a.nameFrom = static_cast<NameFrom>(in.ConsumeIntegralInRange(0, 2));
  a.checked = in.ConsumeIntegralInRange(-1, 2);
  a.objectId = Text(in);
  a.containerId = Text(in);
  a.windowId = in.ConsumeIntegral<std::uint64_t>();
  a.windowType = Text(in);
  a.frameName = Text(in);
  if (in.ConsumeBool()) a.minimum = Text(in);
  if (in.ConsumeBool()) a.maximum = Text(in);
  a.orientation = Text(in);
  if (in.ConsumeBool()) {
    TextAtPoint t;
    t.characterCount = Number(in);
    t.offset = Number(in);
    t.lineStart = Number(in);
    t.lineEnd = Number(in);
    t.line = Text(in);
    t.wordStart = Number(in);
    t.wordEnd = Number(in);
    t.word = Text(in);
    t.multiLine = in.ConsumeBool();
    a.text = t;
  }
  if (in.ConsumeBool()) {
    EntryAtPoint e;
    e.index = Number(in);
    e.firstVisible = Number(in);
    e.count = Number(in);
    e.cell = Number(in);
    a.entry = e;
  }
  a.states = in.ConsumeIntegral<std::uint64_t>();
  return a;
}

// The answer as it goes on the line: every text made valid UTF-8 and bounded, as the helper
// sends texts whatever the application gave; nothing else changed.
AccessibleAtPoint Safe(AccessibleAtPoint a) {
  const auto safe = [](std::string& t) { t = SafeText(t, kMaxSentText); };
  for (std::string* t : {&a.windowTitle, &a.application, &a.roleName, &a.localizedRoleName, &a.name, &a.description,
                         &a.objectId, &a.containerId, &a.windowType, &a.frameName, &a.orientation}) {
    safe(*t);
  }
  for (std::optional<std::string>* t : {&a.value, &a.minimum, &a.maximum}) {
    if (*t) safe(**t);
  }
  if (a.text) {
    safe(a.text->line);
    safe(a.text->word);
  }
  return a;
}

// The line the program reads holds the pointer's character, counted from the line's start.
void CheckFieldLine(const AccessibleAtPoint& a) {
  const FieldLine line = FieldLineOf(a);
  if (line.source != FieldLine::Source::Field) return;
  ORV_FUZZ_CHECK(a.text && line.at.offset >= 0 && line.lineStart >= 1 && line.nextLineStart >= line.lineStart,
                 "offset %d, line start %d, next line start %d", line.at.offset, line.lineStart, line.nextLineStart);
  // A one-line text whose characters are not placed is read by its line, the pointer at its start.
  if (a.text->offset < 0) {
    ORV_FUZZ_CHECK(!a.text->multiLine && line.at.offset == 0, "a line read with no character under the point");
    return;
  }
  ORV_FUZZ_CHECK(static_cast<std::int64_t>(line.lineStart) - 1 + line.at.offset == a.text->offset,
                 "the line starts at %d and the pointer is %d into it, but its character is %d", line.lineStart,
                 line.at.offset, a.text->offset);
}

}  // namespace
}  // namespace orv::lin

using namespace orv::lin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: {  // any bytes as an answer line
      const auto a = DecodeAnswer(bytes);
      if (!a) break;
      const auto again = DecodeAnswer(EncodeAnswer(*a));
      ORV_FUZZ_CHECK(again && *again == Safe(*a), "the decoded answer does not come back from its own line:\n%s",
                     EncodeAnswer(*a).c_str());
      CheckFieldLine(*a);
      break;
    }
    case 1: {  // any bytes as a request line
      const auto r = DecodeRequest(bytes);
      if (!r) break;
      ORV_FUZZ_CHECK(DecodeRequest(EncodeRequest(*r)) == r, "request \"%s\"", EncodeRequest(*r).c_str());
      break;
    }
    case 2: {  // an answer the helper makes, sent and read
      FuzzedDataProvider in(data + 1, size - 1);
      const AccessibleAtPoint a = MadeAnswer(in);
      const std::string line = EncodeAnswer(a);
      ORV_FUZZ_CHECK(line.find('\n') == std::string::npos, "a line feed in the answer line");
      const auto back = DecodeAnswer(line);
      // The text and entry parts come back whole, or not at all where their numbers cannot be
      // true (a program's text interface can answer anything); every other field is the same.
      ORV_FUZZ_CHECK(back, "the answer was refused:\n%s", line.c_str());
      const AccessibleAtPoint sent = Safe(a);
      ORV_FUZZ_CHECK(!back->text || back->text == sent.text, "the text part changed on its way:\n%s", line.c_str());
      ORV_FUZZ_CHECK(!back->entry || back->entry == sent.entry, "the entry part changed on its way:\n%s", line.c_str());
      AccessibleAtPoint rest = *back;
      rest.text = sent.text;
      rest.entry = sent.entry;
      ORV_FUZZ_CHECK(rest == sent, "the answer changed on its way:\n%s", line.c_str());
      CheckFieldLine(a);
      LineBuffer buffer;
      const std::string withEnd = line + "\n";
      buffer.Add(withEnd.data(), withEnd.size());
      const auto lines = buffer.TakeLines();
      ORV_FUZZ_CHECK(lines.size() == 1 && lines[0] == line, "the answer came as %zu lines", lines.size());
      break;
    }
    default: {  // a byte stream in pieces
      FuzzedDataProvider in(data + 1, size - 1);
      LineBuffer buffer;
      std::string all;
      while (in.remaining_bytes() > 0) {
        const std::string piece = in.ConsumeRandomLengthString(32);
        all += piece;
        buffer.Add(piece.data(), piece.size());
      }
      std::vector<std::string> expected;
      std::string current;
      for (const char c : all) {
        if (c == '\n') {
          expected.push_back(current);
          current.clear();
        } else {
          current += c;
        }
      }
      ORV_FUZZ_CHECK(buffer.TakeLines() == expected, "the lines are not the stream's own");
      break;
    }
  }
  return 0;
}
