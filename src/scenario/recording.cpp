#include "scenario/recording.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <map>
#include <sstream>

#include "scenario/runner.h"
#include "text/text.h"

namespace orv::sim {

namespace {

// Runs follow each other on the recording's clock with this much silence between them.
constexpr double kGapBetweenRuns = 1000;

int RunOf(const Json& e) { return e.value("run", 0); }

// Where each run starts on the recording's clock.
std::map<int, double> RunOffsets(const std::vector<Json>& events) {
  std::map<int, double> last;
  for (const auto& e : events) {
    auto& l = last[RunOf(e)];
    l = std::max(l, e.value("t", 0.0));
  }
  std::map<int, double> offsets;
  double next = 0;
  for (const auto& [run, end] : last) {
    offsets[run] = next;
    next += end + kGapBetweenRuns;
  }
  return offsets;
}

// --- the doubles' call logs -------------------------------------------------------------

// Every value a reader of the recording takes is checked as the line is read: a value of
// the wrong type or out of its range stops the reading with one error naming the field
// (a ScenarioError, as a scenario's fields give), so that no later arithmetic on it can
// overflow.
constexpr std::int64_t kInt32Min = INT32_MIN, kInt32Max = INT32_MAX, kUInt32Max = UINT32_MAX;
// The doubles' wall clock: milliseconds since 1970, up to the year 5138.
constexpr double kMaxWallClockMs = 1e14;

std::optional<Json> Sapi5Line(const Field& j, double t) {
  const auto call = j.String("call", "");
  Json e{{"t", t}, {"ev", "speech"}, {"engine", "sapi5"}, {"call", call}};
  if (call == "Speak") {
    e["text"] = j.String("text", "");
    if (auto f = j.Find("flags"); f && f->IsNumber()) e["flags"] = f->Int(kInt32Min, kInt32Max);
    e["rate"] = j.Int("rate", kMinSapi5Rate, kMaxSapi5Rate, 0);
    e["volume"] = j.Int("volume", kInt32Min, kInt32Max, 100);
    if (j.Has("voice")) e["voice"] = "voice " + std::to_string(j.Int("voice", kInt32Min, kInt32Max, 0));
    return e;
  }
  if ((call == "Rate" || call == "Volume") && j.String("kind", "") == "put") {
    e["value"] = j.Int("value", kInt32Min, kInt32Max, 0);
    return e;
  }
  return std::nullopt;
}

std::optional<Json> Sapi4Line(const Field& j, double t) {
  const auto call = j.String("call", "");
  Json e{{"t", t}, {"ev", "speech"}, {"engine", "sapi4"}, {"call", call}};
  if (call == "Speak") {
    e["text"] = j.String("text", "");
    e["speed"] = j.Int("speed", kInt32Min, kInt32Max, 170);
    return e;
  }
  if (call == "AudioReset") return e;
  return std::nullopt;
}

std::optional<Json> MidiLine(const Field& j, double t) {
  const auto call = j.String("call", "");
  if (call == "open" || call == "close") return Json{{"t", t}, {"ev", "midi_device"}, {"call", call}};
  if (call != "short") return std::nullopt;
  const auto message = static_cast<std::uint32_t>(j.Int("value", 0, kUInt32Max, 0));
  const std::uint32_t status = message & 0xFF;
  const char* kind = (status & 0xF0) == 0xC0 ? "program" : (status & 0xF0) == 0x90 ? "note_on"
                     : (status & 0xF0) == 0x80 ? "note_off" : "other";
  Json e{{"t", t}, {"ev", "midi"}, {"kind", kind}, {"channel", status & 0x0F}, {"data1", (message >> 8) & 0xFF}};
  if ((status & 0xF0) != 0xC0) e["data2"] = (message >> 16) & 0xFF;
  e["raw"] = message;
  return e;
}

// A doubles' log line in the runner's form; nullopt for lines no listener notices.
std::optional<Json> LogLine(const Field& j) {
  const auto hr = j.String("hr", "0x00000000");
  if (hr != "0x00000000") return std::nullopt;  // a failed call changes nothing
  const auto obj = j.String("obj", "");
  const bool midi = j.Has("status") || j.Has("instance") || (j.Has("call") && j.String("call", "") == "short");
  if (obj != "SpVoice" && obj != "DirectSS" && !midi) return std::nullopt;
  const double t = j.Number("t", 0, kMaxWallClockMs, 0);
  if (obj == "SpVoice") return Sapi5Line(j, t);
  if (obj == "DirectSS") return Sapi4Line(j, t);
  return MidiLine(j, t);
}

// The values of a transcript's event that its readers take (the narration, the speech
// timeline, the sound track and the picture), checked for their types and ranges.
void CheckEvent(const Field& f) {
  const std::string ev = f["ev"].String();
  f.Number("t", 0, kMaxRecordingMs, 0);
  f.Int("run", 0, kMaxRuns, 0);
  const auto texts = [&f](std::initializer_list<const char*> keys) {
    for (const char* k : keys) f.String(k, "");
  };
  const auto numbers = [&f](std::initializer_list<const char*> keys, std::int64_t lo, std::int64_t hi) {
    for (const char* k : keys) f.Int(k, lo, hi, 0);
  };
  if (ev == "speech") {
    texts({"engine", "call", "text", "description"});
    numbers({"speed", "volume", "value"}, kInt32Min, kInt32Max);
    numbers({"rate"}, kMinSapi5Rate, kMaxSapi5Rate);
    if (auto flags = f.Find("flags"); flags && flags->IsNumber()) flags->Int(kInt32Min, kInt32Max);
  } else if (ev == "midi" || ev == "midi_rejected") {
    texts({"kind"});
    numbers({"channel", "data1", "data2"}, kInt32Min, kInt32Max);
    numbers({"raw"}, 0, kUInt32Max);
  } else if (ev == "dialog") {
    texts({"title", "prompt"});
  } else if (ev == "dialog_answer") {
    texts({"kind", "text"});
    f.Bool("cancelled", false);
    numbers({"answer"}, kInt32Min, kInt32Max);
  } else if (ev == "file_write" || ev == "file_append" || ev == "file_write_failed") {
    texts({"path", "content"});
  } else if (ev == "registry") {
    texts({"op", "key", "name", "text"});
  } else if (ev == "clipboard") {
    texts({"op", "text"});
  } else if (ev == "shell") {
    texts({"file", "op"});
  } else if (ev == "command") {
    texts({"control"});
  } else if (ev == "hook") {
    numbers({"message"}, 0, kUInt32Max);
  } else if (ev == "process_end") {
    texts({"reason"});
  } else if (ev == "error") {
    texts({"what"});
  } else if (ev == "midi_device") {
    texts({"call"});
  } else if (ev == "click_hook") {
    f.Bool("on", false);
  } else if (ev == "window") {
    texts({"op"});
  }
}

bool ReadLines(std::istream& in, const std::string& name, std::vector<Json>& transcript, std::vector<Json>& logs,
               std::string& error) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json j;
    try {
      j = Json::parse(line);
    } catch (const std::exception&) {
      error = name + ":" + std::to_string(number) + ": not a JSON line";
      return false;
    }
    if (!j.is_object()) continue;
    try {
      const Field f(j, "");
      if (j.contains("ev")) {
        CheckEvent(f);
        transcript.push_back(std::move(j));
      } else if (auto e = LogLine(f)) {
        logs.push_back(std::move(*e));
      }
    } catch (const ScenarioError& e) {
      error = name + ":" + std::to_string(number) + ": " + e.what();
      return false;
    }
  }
  return true;
}

bool ReadFileLines(const std::filesystem::path& file, std::vector<Json>& transcript, std::vector<Json>& logs,
                   std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open " + file.string();
    return false;
  }
  return ReadLines(in, file.string(), transcript, logs, error);
}

std::string Span(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f hours", ms / 3'600'000.0);
  return text;
}

// The recording of what was read: a transcript, else the doubles' logs on one clock.
std::optional<Recording> FromLines(std::vector<Json> transcript, std::vector<Json> logs, std::size_t files,
                                   const std::string& firstName, std::string& error) {
  if (transcript.empty() && logs.empty()) {
    error = "no event in the input (a transcript of orvella-sim run, or the doubles' logs)";
    return std::nullopt;
  }
  if (!transcript.empty()) {
    Recording r = FromTranscript(std::move(transcript));
    r.title = files == 1 ? firstName : "";
    return r;
  }
  // The doubles write the wall clock; several processes write several files.
  std::stable_sort(logs.begin(), logs.end(), [](const Json& a, const Json& b) { return a["t"].get<double>() < b["t"].get<double>(); });
  const double first = logs.front()["t"].get<double>();
  const double span = logs.back()["t"].get<double>() - first;
  if (span > kMaxRecordingMs) {
    error = "the logs span " + Span(span) + "; a recording is read up to " + Span(kMaxRecordingMs);
    return std::nullopt;
  }
  for (auto& e : logs) e["t"] = e["t"].get<double>() - first;
  Recording r = FromTranscript(std::move(logs));
  r.simulated = false;
  r.title = "call logs";
  return r;
}

// --- watching a scenario ----------------------------------------------------------------

Point ReadPoint(const Json& j) { return Point{j.at(0).get<std::int32_t>(), j.at(1).get<std::int32_t>()}; }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }


// The first line of a text, shortened for a narration line.
std::string Short(const std::string& text) {
  std::string first = text.substr(0, text.find_first_of("\r\n"));
  if (first.size() > 40) first = first.substr(0, 37) + "...";
  return first;
}

// A window's kind in words, from its class.
std::string KindOf(const std::string& className) {
  const auto c = text::ToLower(className);
  if (c == "#32768") return "menu";
  if (c == "progman" || c == "shelldll_defview") return "desktop";
  if (text::Contains(c, "listview")) return "list view";
  if (text::Contains(c, "list") && text::Contains(c, "box")) return "list box";
  if (text::Contains(c, "edit") || text::Contains(c, "text")) return "text field";
  if (text::Contains(c, "button")) return "button";
  return "window";
}

SimWindow* TopOf(SimDesktop& d, SimWindow* w) {
  while (w && w->parent && d.Window(w->parent)) w = d.Window(w->parent);
  return w;
}

bool IsDesktop(const SimWindow* w) { return w && KindOf(w->className) == "desktop"; }

// A drop-down menu's caption, as a sighted user reads it: the menu-bar item of the same
// program's window that the menu hangs below.
std::string MenuCaption(SimDesktop& d, const SimWindow& menu) {
  for (const auto& [h, w] : d.windows) {
    if (w.pid != menu.pid || &w == &menu) continue;
    for (const auto& [rect, part] : w.accessibleParts) {
      if (!part.name || part.role.value_or(0) != 12) continue;
      const int left = w.rect.left + rect.left, bottom = w.rect.top + rect.top + rect.height;
      if (std::abs(left - menu.rect.left) <= 2 && std::abs(bottom - menu.rect.top) <= 2) return StripMnemonics(*part.name);
    }
  }
  return "";
}

// A window as a sighted user names it: a program's window by its title, the desktop as the
// desktop, a menu by its caption, a control by its kind and the window it lies in.
std::string ScreenName(SimDesktop& d, SimWindow& w) {
  if (IsDesktop(&w) || IsDesktop(TopOf(d, &w))) return "the desktop";
  const auto kind = KindOf(w.className);
  if (kind == "menu") {
    const auto caption = MenuCaption(d, w);
    return caption.empty() ? "a menu" : "the " + caption + " menu";
  }
  SimWindow* top = TopOf(d, &w);
  const bool titled = !w.text.empty() && w.text.find_first_of("\r\n") == std::string::npos;
  if (top == &w) return titled ? Quoted(Short(StripMnemonics(w.text))) : "a window";
  std::string name = "the " + kind;
  // Buttons show their captions; the texts of lists and fields are no names a user sees.
  if (kind == "button" && titled) name += " " + Quoted(Short(StripMnemonics(w.text)));
  if (!top->text.empty()) name += " in " + Quoted(Short(StripMnemonics(top->text)));
  return name;
}

std::string WindowName(SimDesktop& d, const std::string& id) {
  SimWindow* w = d.WindowById(id);
  return w ? ScreenName(d, *w) : id;
}

// What a sighted user sees at a point: the object there, and the window it belongs to.
// Reads the desktop without touching it: no call is counted against a window, and a
// control is asked for its object only while no button is held (a held button over a
// scroll bar would drag its thumb).
std::string WhatLiesAt(SimDesktop& d, Point p) {
  SimWindow* w = d.Window(d.WindowAt(p));
  if (!w) return "nothing there";
  SimWindow* top = TopOf(d, w);
  const Point client{p.x - w->rect.left, p.y - w->rect.top};
  std::optional<SimAccessible> a;
  const bool held = AnyButtonDown(d, d.now());
  if (w->control && !held) a = w->control->AccessibleAt(d, *w, client);
  if (!a) {
    for (const auto& [rect, part] : w->accessibleParts) {
      if (rect.Contains(client)) {
        a = part;
        break;
      }
    }
  }
  if (!a && w->accessible) a = w->accessible;
  const bool onDesktop = IsDesktop(top);
  const std::string name = a && a->name ? StripMnemonics(*a->name) : "";
  const int role = a && a->role ? *a->role : 10;
  if (role == 10 || (a && !a->role)) return ScreenName(d, *w);  // the window itself, its client area
  std::string what;
  if (onDesktop && role == 34) {
    what = "the icon";  // a list item of the desktop's icon view
  } else {
    what = d.windowsSystem().access.GetRoleText(role, 256).value_or("object");
  }
  if (!name.empty()) what += " " + Quoted(Short(name));
  if (onDesktop) return what + " on the desktop";
  if (KindOf(w->className) == "menu") {
    const auto caption = MenuCaption(d, *w);
    if (!caption.empty()) what += " of the " + caption + " menu";
  }
  if (top != w && !top->text.empty()) what += " in " + Quoted(Short(StripMnemonics(top->text)));
  return what;
}

std::string Seconds(double ms) {
  std::ostringstream s;
  s.precision(ms < 10000 ? 2 : 3);
  s << ms / 1000.0 << " s";
  return s.str();
}

std::string KeyName(const std::string& key) {
  if (key == "ctrl" || key == "control") return "Ctrl";
  if (key == "shift") return "Shift";
  return key;
}

class Watcher final : public SessionWatcher {
 public:
  explicit Watcher(Recording& r) : r_(r) {}

  // Actions of every run, on each run's own clock (ms since the process started).
  std::vector<std::pair<int, UserAction>> actions;
  std::vector<std::pair<int, PathPoint>> path;

  void Run(SimSession& s, const Json& run) override {
    auto& d = s.desk();
    if (r_.windows.empty()) {
      r_.screenWidth = d.screenWidth;
      r_.screenHeight = d.screenHeight;
      for (auto& [h, w] : d.windows) {
        if (h == d.panel) continue;
        int depth = 0;
        for (Hwnd p = w.parent; p && d.Window(p); p = d.Window(p)->parent) ++depth;
        // Named as a sighted user names them: a program's window by its title, a menu by its
        // caption, a control by its kind.
        std::string name = ScreenName(d, w);
        if (name.rfind("the ", 0) == 0) name = name.substr(4);
        if (const auto in = name.find(" in \""); in != std::string::npos) name = name.substr(0, in);
        if (name.size() > 1 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        r_.windows.push_back(ScreenWindow{w.rect, name, w.visible, depth});
      }
    }
    const Point first = d.PointerAt(0);
    Add(d, 0, 0, "move",
        "the pointer rests at " + std::to_string(first.x) + ", " + std::to_string(first.y) + ": " + WhatLiesAt(d, first),
        first);
    if (!s.Start()) return;
    const double ready = static_cast<double>(s.readyAt) / 1000.0;
    struct Step {
      double at;  // ms after start-up
      std::size_t order;
      Json entry;
    };
    std::vector<Step> steps;
    const Json timeline = run.value("timeline", Json::array());
    for (std::size_t i = 0; i < timeline.size(); ++i) {
      const auto& e = timeline[i];
      double at = e.value("at", 0.0);
      if (e.contains("path")) at += e["path"].value("ms", 0.0);
      steps.push_back(Step{at, i, e});
    }
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
    for (const auto& step : steps) {
      if (!s.RunUntil(step.at)) break;
      Describe(d, ready, step.entry);
    }
    s.Finish();
    const Micros end = d.now();
    std::optional<Point> last;
    for (Micros t = 0; t <= end; t += 10000) {
      const Point p = d.PointerAt(t);
      if (last && p.x == last->x && p.y == last->y) continue;
      // The moment before a jump, so that a drawing shows the pointer resting until then.
      if (last && t > 0) path.emplace_back(d.runIndex, PathPoint{static_cast<double>(t - 10000) / 1000.0, *last});
      path.emplace_back(d.runIndex, PathPoint{static_cast<double>(t) / 1000.0, p});
      last = p;
    }
    if (last) path.emplace_back(d.runIndex, PathPoint{static_cast<double>(end) / 1000.0, *last});
  }

 private:
  void Add(SimDesktop& d, double at, double until, const std::string& kind, std::string line, Point to = {}) {
    actions.emplace_back(d.runIndex, UserAction{at, until, kind, std::move(line), to});
  }

  // The timeline entry in words, told at its start; a move's end is described as it is
  // now, when the move is over.
  void Describe(SimDesktop& d, double ready, const Json& e) {
    const std::size_t before = actions.size();
    DescribeAction(d, ready, e);
    // The scenario may say what caused it (a click, the mouse wheel ...).
    if (actions.size() > before && e.contains("why") && e["why"].is_string()) {
      actions.back().second.line += " (" + e["why"].get<std::string>() + ")";
    }
  }

  void DescribeAction(SimDesktop& d, double ready, const Json& e) {
    const double at = ready + e.value("at", 0.0);
    if (e.contains("move")) {
      const Point p = ReadPoint(e["move"]);
      Add(d, at, at, "move",
          "moves the pointer to " + std::to_string(p.x) + ", " + std::to_string(p.y) + ": " + WhatLiesAt(d, p), p);
    }
    if (e.contains("path")) {
      const Point p = ReadPoint(e["path"].at("to"));
      const double ms = e["path"].value("ms", 0.0);
      Add(d, at, at + ms, "move",
          "glides the pointer to " + std::to_string(p.x) + ", " + std::to_string(p.y) + " in " + Seconds(ms) + ": " +
              WhatLiesAt(d, p),
          p);
    }
    if (e.contains("key_down")) Add(d, at, at, "key", "holds " + KeyName(e["key_down"].get<std::string>()) + " down");
    if (e.contains("key_up")) Add(d, at, at, "key", "lets go of " + KeyName(e["key_up"].get<std::string>()));
    if (e.contains("click")) {
      const auto button = e["click"].get<std::string>();
      Add(d, at, at, "click", std::string(e.value("double", false) ? "double-clicks" : "clicks") + " the " + button +
                                  " button");
    }
    if (e.contains("button_down")) Add(d, at, at, "button", "presses the " + e["button_down"].get<std::string>() + " button and holds it");
    if (e.contains("button_up")) Add(d, at, at, "button", "lets go of the " + e["button_up"].get<std::string>() + " button");
    if (e.contains("shortcut")) Add(d, at, at, "key", "presses " + e["shortcut"].get<std::string>() + " in the control panel");
    if (e.contains("close")) Add(d, at, at, "command", "closes the control panel's window");
    if (e.contains("kill")) Add(d, at, at, "screen", "the program is killed (as by a crash)");
    if (e.contains("vanish")) Add(d, at, at, "screen", WindowName(d, e["vanish"].get<std::string>()) + " closes");
    if (e.contains("update")) {
      const auto id = e["update"].get<std::string>();
      std::string what = WindowName(d, id);
      if (e.contains("visible")) {
        const bool menu = what.size() > 5 && what.compare(what.size() - 5, 5, " menu") == 0;
        what += e["visible"].get<bool>() ? (menu ? " opens" : " appears") : (menu ? " closes" : " goes away");
      } else if (e.contains("top_index")) {
        what += " scrolls: entry " + std::to_string(e["top_index"].get<int>() + 1) + " is now at the top";
      } else if (e.contains("text")) {
        what += " now reads " + Quoted(Short(e["text"].get<std::string>()));
      } else {
        what += " changes";
      }
      Add(d, at, at, "screen", what);
    }
    if (e.contains("menu_show")) Add(d, at, at, "screen", "the menu " + e["menu_show"].get<std::string>() + " opens");
    if (e.contains("menu_hide")) Add(d, at, at, "screen", "the menu " + e["menu_hide"].get<std::string>() + " closes");
  }

  Recording& r_;
};

}  // namespace

double Recording::Length() const {
  double end = 0;
  for (double t : at) end = std::max(end, t);
  for (const auto& a : actions) end = std::max(end, a.until);
  if (!path.empty()) end = std::max(end, path.back().at);
  return end;
}

Recording FromTranscript(std::vector<Json> events) {
  Recording r;
  const auto offsets = RunOffsets(events);
  r.at.reserve(events.size());
  for (const auto& e : events) r.at.push_back(offsets.at(RunOf(e)) + e.value("t", 0.0));
  r.events = std::move(events);
  return r;
}

std::optional<Recording> ReadRecording(const std::vector<std::filesystem::path>& inputs, std::string& error) {
  std::vector<std::filesystem::path> files;
  for (const auto& in : inputs) {
    std::error_code ec;
    if (std::filesystem::is_directory(in, ec)) {
      std::vector<std::filesystem::path> inside;
      for (const auto& f : std::filesystem::directory_iterator(in, ec)) {
        const auto ext = f.path().extension();
        if (ext == ".log" || ext == ".jsonl") inside.push_back(f.path());
      }
      std::sort(inside.begin(), inside.end());
      files.insert(files.end(), inside.begin(), inside.end());
    } else {
      files.push_back(in);
    }
  }
  std::vector<Json> transcript;
  std::vector<Json> logs;
  for (const auto& f : files) {
    if (!ReadFileLines(f, transcript, logs, error)) return std::nullopt;
  }
  return FromLines(std::move(transcript), std::move(logs), files.size(),
                   files.empty() ? "" : files[0].filename().string(), error);
}

std::optional<Recording> ReadRecordingText(const std::string& name, const std::string& content, std::string& error) {
  std::vector<Json> transcript;
  std::vector<Json> logs;
  std::istringstream in(content);
  if (!ReadLines(in, name, transcript, logs, error)) return std::nullopt;
  return FromLines(std::move(transcript), std::move(logs), 1, name, error);
}

bool IsRecordedLines(const std::string& content) {
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // The first line of a recording is a whole JSON object by itself: an event of the
    // runner (its "ev") or a call of one of the doubles (its "call"). A scenario's first
    // line is a comment, a lone "{", or an object of the scenario's own fields.
    try {
      const Json j = Json::parse(line);
      return j.is_object() && (j.contains("ev") || j.contains("call"));
    } catch (const std::exception&) {
      return false;
    }
  }
  return false;
}

Recording WatchScenario(const Json& scenario, const std::string& title) {
  Recording r;
  Watcher watcher(r);
  auto events = RunScenario(scenario, {}, false, &watcher);
  const auto offsets = RunOffsets(events);
  auto offset = [&](int run) {
    auto it = offsets.find(run);
    return it == offsets.end() ? 0.0 : it->second;
  };
  Recording timed = FromTranscript(std::move(events));
  r.events = std::move(timed.events);
  r.at = std::move(timed.at);
  for (auto& [run, a] : watcher.actions) {
    a.at += offset(run);
    a.until += offset(run);
    r.actions.push_back(a);
  }
  std::stable_sort(r.actions.begin(), r.actions.end(), [](const UserAction& a, const UserAction& b) { return a.at < b.at; });
  for (auto& [run, p] : watcher.path) {
    p.at += offset(run);
    r.path.push_back(p);
  }
  r.title = title;
  return r;
}

}  // namespace orv::sim
