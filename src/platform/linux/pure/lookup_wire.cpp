#include "platform/linux/pure/lookup_wire.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/linux/pure/utf8_text.h"

namespace orv::lin {

namespace {

// Every text goes on the line bounded and as valid UTF-8, whatever the application gave.
std::string Escape(const std::string& text) {
  const std::string s = SafeText(text, kMaxSentText);
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size()) return std::nullopt;
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == sep) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

template <typename T>
bool ParseNumber(const std::string& s, T& out) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

constexpr const char* kStatusNames[] = {"found", "no-window", "no-accessible", "unanswered"};
constexpr const char* kKindNames[] = {"other", "menu-item", "list-entry", "icon", "text", "scroll-bar", "slider",
                                      "button"};
constexpr const char* kNameFromNames[] = {"own", "label", "ancestor"};
constexpr std::size_t kAnswerFields = 15;

template <typename E, std::size_t N>
bool ParseName(const std::string& s, const char* const (&names)[N], E& out) {
  for (std::size_t i = 0; i < N; ++i) {
    if (s == names[i]) {
      out = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// The fields after the fixed ones, in a fixed order, each written only when it says more
// than its default.
std::vector<std::string> Extensions(const AccessibleAtPoint& a) {
  std::vector<std::string> out;
  const auto add = [&out](const char* key, const std::string& value) {
    std::string field = key;
    field += '=';
    field += Escape(value);
    out.push_back(std::move(field));
  };
  if (a.kind != ObjectKind::Other) add("kind", ObjectKindName(a.kind));
  if (a.nameFrom != NameFrom::Own) add("name-from", kNameFromNames[static_cast<int>(a.nameFrom)]);
  if (a.checked != -1) add("checked", std::to_string(a.checked));
  if (a.states != 0) add("states", std::to_string(a.states));
  if (!a.objectId.empty()) add("id", a.objectId);
  if (!a.containerId.empty()) add("in", a.containerId);
  if (a.windowId) add("window-id", std::to_string(a.windowId));
  if (!a.windowType.empty()) add("window-type", a.windowType);
  if (!a.frameName.empty()) add("frame", a.frameName);
  if (a.minimum) add("min", *a.minimum);
  if (a.maximum) add("max", *a.maximum);
  if (!a.orientation.empty()) add("orientation", a.orientation);
  if (a.text) {
    const TextAtPoint& t = *a.text;
    add("t-count", std::to_string(t.characterCount));
    add("t-offset", std::to_string(t.offset));
    add("t-line-start", std::to_string(t.lineStart));
    add("t-line-end", std::to_string(t.lineEnd));
    add("t-line", t.line);
    add("t-word-start", std::to_string(t.wordStart));
    add("t-word-end", std::to_string(t.wordEnd));
    add("t-word", t.word);
    add("t-multi", t.multiLine ? "1" : "0");
  }
  if (a.entry) {
    add("e-index", std::to_string(a.entry->index));
    add("e-first", std::to_string(a.entry->firstVisible));
    add("e-count", std::to_string(a.entry->count));
    if (a.entry->cell != -1) add("e-cell", std::to_string(a.entry->cell));
  }
  return out;
}

// One "key=value" field into the answer; false for a field that is not one, or a known key
// with a value it cannot have. Unknown keys are passed over (a newer helper's).
bool ReadExtension(const std::string& field, AccessibleAtPoint& a) {
  const auto eq = field.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  const std::string key = field.substr(0, eq);
  const auto text = Unescape(field.substr(eq + 1));
  if (!text) return false;
  const std::string& v = *text;
  const auto number = [&v](std::int32_t& out) { return ParseNumber(v, out); };
  const auto textPart = [&a]() -> TextAtPoint& {
    if (!a.text) a.text.emplace();
    return *a.text;
  };
  const auto entryPart = [&a]() -> EntryAtPoint& {
    if (!a.entry) a.entry.emplace();
    return *a.entry;
  };
  if (key == "kind") return ParseName(v, kKindNames, a.kind);
  if (key == "name-from") return ParseName(v, kNameFromNames, a.nameFrom);
  if (key == "checked") return number(a.checked) && a.checked >= -1 && a.checked <= 2;
  if (key == "states") return ParseNumber(v, a.states);
  if (key == "id") return a.objectId = v, true;
  if (key == "in") return a.containerId = v, true;
  if (key == "window-id") return ParseNumber(v, a.windowId);
  if (key == "window-type") return a.windowType = v, true;
  if (key == "frame") return a.frameName = v, true;
  if (key == "min") return a.minimum = v, true;
  if (key == "max") return a.maximum = v, true;
  if (key == "orientation") return a.orientation = v, true;
  if (key == "t-count") return number(textPart().characterCount);
  if (key == "t-offset") return number(textPart().offset);
  if (key == "t-line-start") return number(textPart().lineStart);
  if (key == "t-line-end") return number(textPart().lineEnd);
  if (key == "t-line") return textPart().line = v, true;
  if (key == "t-word-start") return number(textPart().wordStart);
  if (key == "t-word-end") return number(textPart().wordEnd);
  if (key == "t-word") return textPart().word = v, true;
  if (key == "t-multi") {
    if (v != "0" && v != "1") return false;
    textPart().multiLine = v == "1";
    return true;
  }
  if (key == "e-index") return number(entryPart().index);
  if (key == "e-first") return number(entryPart().firstVisible);
  if (key == "e-count") return number(entryPart().count);
  if (key == "e-cell") return number(entryPart().cell);
  return true;
}

// The numbers an application gave for its text and its entries are refused where they
// cannot be true (an offset before the start, a line or a word that ends before it begins):
// the object is then read without that part, by its name.
void RefuseImpossibleNumbers(AccessibleAtPoint& a) {
  if (a.text) {
    const TextAtPoint& t = *a.text;
    if (t.characterCount < 0 || t.offset < -1 || t.lineStart < 0 || t.lineEnd < t.lineStart || t.wordStart < 0 ||
        t.wordEnd < t.wordStart) {
      a.text.reset();
    }
  }
  if (a.entry) {
    const EntryAtPoint& e = *a.entry;
    if (e.index < -1 || e.firstVisible < -1 || e.count < -1 || e.cell < -1) a.entry.reset();
  }
}

}  // namespace

std::optional<std::string> ValueText(double value, double step) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return std::nullopt;
  int places = 2;
  if (std::isfinite(step) && step > 0) places = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
  std::array<char, 64> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, places);
  if (error != std::errc()) return std::nullopt;
  std::string out(text.data(), end);
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  if (out == "-0") out = "0";
  return out;
}

const char* LookupStatusName(LookupStatus status) { return kStatusNames[static_cast<int>(status)]; }
const char* ObjectKindName(ObjectKind kind) { return kKindNames[static_cast<int>(kind)]; }

std::string EncodeRequest(const LookupRequest& r) {
  std::string line = std::to_string(r.seq) + " " + std::to_string(r.x) + " " + std::to_string(r.y);
  if (r.window) {
    const WindowAtPoint& w = *r.window;
    line += " w " + std::to_string(w.pid) + " " + std::to_string(w.x) + " " + std::to_string(w.y) + " " +
            std::to_string(w.width) + " " + std::to_string(w.height);
  }
  return line;
}

std::optional<LookupRequest> DecodeRequest(const std::string& line) {
  const auto f = Split(line, ' ');
  LookupRequest r;
  if ((f.size() != 3 && f.size() != 9) || !ParseNumber(f[0], r.seq) || !ParseNumber(f[1], r.x) ||
      !ParseNumber(f[2], r.y)) {
    return std::nullopt;
  }
  if (f.size() == 9) {
    WindowAtPoint w;
    // A window without a process or without an area can hold no point.
    if (f[3] != "w" || !ParseNumber(f[4], w.pid) || !ParseNumber(f[5], w.x) || !ParseNumber(f[6], w.y) ||
        !ParseNumber(f[7], w.width) || !ParseNumber(f[8], w.height) || w.pid == 0 || w.width <= 0 || w.height <= 0) {
      return std::nullopt;
    }
    r.window = w;
  }
  return r;
}

std::string EncodeAnswer(const AccessibleAtPoint& a) {
  const std::string fields[kAnswerFields] = {
      std::to_string(a.seq),
      LookupStatusName(a.status),
      std::to_string(a.x),
      std::to_string(a.y),
      std::to_string(a.pid),
      Escape(a.windowTitle),
      Escape(a.application),
      std::to_string(a.role),
      Escape(a.roleName),
      Escape(a.localizedRoleName),
      Escape(a.name),
      Escape(a.description),
      a.value ? "1" : "0",
      Escape(a.value.value_or("")),
      std::to_string(a.helperMicroseconds),
  };
  std::string line;
  for (std::size_t i = 0; i < kAnswerFields; ++i) {
    if (i) line += '\t';
    line += fields[i];
  }
  for (const auto& e : Extensions(a)) line += '\t' + e;
  return line;
}

std::optional<AccessibleAtPoint> DecodeAnswer(const std::string& line) {
  const auto f = Split(line, '\t');
  if (f.size() < kAnswerFields) return std::nullopt;
  AccessibleAtPoint a;
  if (!ParseNumber(f[0], a.seq) || !ParseNumber(f[2], a.x) || !ParseNumber(f[3], a.y) ||
      !ParseNumber(f[4], a.pid) || !ParseNumber(f[7], a.role) || !ParseNumber(f[14], a.helperMicroseconds)) {
    return std::nullopt;
  }
  bool known = false;
  for (int s = 0; s < 4; ++s) {
    if (f[1] == kStatusNames[s]) {
      a.status = static_cast<LookupStatus>(s);
      known = true;
    }
  }
  if (!known || (f[12] != "0" && f[12] != "1")) return std::nullopt;
  const std::optional<std::string> texts[] = {Unescape(f[5]), Unescape(f[6]),  Unescape(f[8]), Unescape(f[9]),
                                              Unescape(f[10]), Unescape(f[11]), Unescape(f[13])};
  for (const auto& t : texts) {
    if (!t) return std::nullopt;
  }
  a.windowTitle = *texts[0];
  a.application = *texts[1];
  a.roleName = *texts[2];
  a.localizedRoleName = *texts[3];
  a.name = *texts[4];
  a.description = *texts[5];
  if (f[12] == "1") a.value = *texts[6];
  for (std::size_t i = kAnswerFields; i < f.size(); ++i) {
    if (!ReadExtension(f[i], a)) return std::nullopt;
  }
  RefuseImpossibleNumbers(a);
  return a;
}

void LineBuffer::Add(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (c == '\n') {
      // An overlong line still counts as one, read as nothing (it decodes as no answer).
      lines_.push_back(dropping_ ? std::string() : std::move(pending_));
      pending_.clear();
      dropping_ = false;
    } else if (!dropping_) {
      pending_ += c;
      if (pending_.size() > kMaxLine) {
        pending_.clear();
        dropping_ = true;
      }
    }
  }
}

std::vector<std::string> LineBuffer::TakeLines() {
  std::vector<std::string> out;
  out.swap(lines_);
  return out;
}

}  // namespace orv::lin
