#include "scenario/runner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "core/command_table.h"
#include "scenario/run_description.h"
#include "text/text.h"

namespace orv::sim {

namespace {
Micros Ms(double ms) { return static_cast<Micros>(std::llround(ms * 1000.0)); }

Point ReadPoint(const Field& f) {
  const auto p = ReadPointValue(f);
  return Point{p.x, p.y};
}

Rect ReadRect(const Field& f) {
  const auto r = ReadRectValue(f);
  return Rect{r.left, r.top, r.width, r.height};
}

// A virtual time or length in milliseconds.
double ReadMs(const Field& f) { return f.Number(0, kMaxMs); }
double ReadMs(const Field& f, const std::string& key, double fallback) {
  auto m = f.Find(key);
  return m ? ReadMs(*m) : fallback;
}

std::string ReadButton(const Field& f) { return f.Word({"left", "right", "middle"}); }

int KeyCode(const Field& f) {
  if (f.IsNumber()) return static_cast<int>(f.Int(1, 254));
  const auto name = f.String();
  const auto n = text::ToLower(name);
  if (n == "ctrl" || n == "control") return KeyCodeOf(Key::Control);
  if (n == "shift") return KeyCodeOf(Key::Shift);
  if (n == "left" || n == "lbutton") return ButtonKey("left");
  if (n == "right" || n == "rbutton") return ButtonKey("right");
  if (n == "middle" || n == "mbutton") return ButtonKey("middle");
  // A virtual-key number, written in decimal or as 0x...
  char* end = nullptr;
  errno = 0;
  const long code = std::strtol(name.c_str(), &end, 0);
  if (name.empty() || errno != 0 || *end != '\0' || code < 1 || code > 254) {
    f.Fail("expected ctrl, shift, left, right, middle or a virtual-key number from 1 to 254, got \"" + name + "\"");
  }
  return static_cast<int>(code);
}

double ParseTimeOfDay(const Field& f) {
  if (f.IsNumber()) return f.Number(0, 86399.999);
  const auto s = f.String();
  int h = -1, m = -1;
  double sec = 0;
  char extra = 0;
  const int n = std::sscanf(s.c_str(), "%d:%d:%lf%c", &h, &m, &sec, &extra);
  if ((n != 2 && n != 3) || h < 0 || h > 23 || m < 0 || m > 59 || !(sec >= 0 && sec < 60)) {
    f.Fail("expected a time of day \"HH:MM:SS\" or seconds since midnight, got \"" + s + "\"");
  }
  return h * 3600.0 + m * 60.0 + sec;
}

// A whole number written as an object's key ("2000": {...}).
std::int64_t KeyNumber(const Field& owner, const std::string& key, std::int64_t lo, std::int64_t hi, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(key.c_str(), &end, 10);
  if (key.empty() || errno != 0 || *end != '\0' || v < lo || v > hi) {
    owner.Fail(std::string("expected ") + what + " from " + std::to_string(lo) + " to " + std::to_string(hi) +
               " as each key, got \"" + key + "\"");
  }
  return v;
}

std::vector<std::string> ReadStrings(const Field& f) {
  std::vector<std::string> out;
  for (const auto& e : f.Elements()) out.push_back(e.String());
  return out;
}

SimAccessible ReadAccessible(const Field& j) {
  SimAccessible a;
  if (auto f = j.Find("name")) a.name = f->String();
  if (auto f = j.Find("role")) a.role = static_cast<std::int32_t>(f->Int(INT32_MIN, INT32_MAX));
  if (auto f = j.Find("description")) a.description = f->String();
  if (auto f = j.Find("value")) a.value = f->String();
  if (auto f = j.Find("state")) a.state = static_cast<std::int32_t>(f->Int(INT32_MIN, INT32_MAX));
  if (auto f = j.Find("fail")) {
    for (const auto& e : f->Elements()) a.failing.insert(e.Word({"name", "role", "description", "value", "state"}));
  }
  return a;
}

SimDialogAnswer ReadAnswer(const Field& j) {
  SimDialogAnswer a;
  a.after = Ms(ReadMs(j, "after_ms", 0.0));
  a.expect = j.String("expect", std::string());
  if (auto input = j.Find("input")) {
    a.kind = "inputbox";
    a.text = input->String();
    return a;
  }
  const auto answer = j.Word("answer", {"yes", "no", "ok", "cancel"}, "ok");
  const auto kind = j.Word("kind", {"msgbox", "inputbox"}, "msgbox");
  if (kind == "inputbox" || (answer == "cancel" && j.Bool("inputbox", false))) {
    a.kind = "inputbox";
    a.cancel = true;
    return a;
  }
  a.kind = "msgbox";
  if (auto code = j.Find("code")) {
    a.code = static_cast<std::int32_t>(code->Int(INT32_MIN, INT32_MAX));
  } else if (answer == "yes") {
    a.code = box::kAnswerYes;
  } else if (answer == "no") {
    a.code = box::kAnswerNo;
  } else if (answer == "cancel") {
    a.code = box::kAnswerCancel;
  } else {
    a.code = box::kAnswerOk;
  }
  return a;
}

// A name below one of the run's folders: plain parts, none of them "..", nothing absolute.
std::string ReadRelativeName(const Field& owner, const std::string& name) {
  bool ok = !name.empty() && name.front() != '/' && name.front() != '\\' && name.find(':') == std::string::npos &&
            name.find('\0') == std::string::npos;
  std::string part;
  for (std::size_t i = 0; ok && i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (part.empty() || part == "." || part == "..") ok = false;
      part.clear();
    } else {
      part.push_back(name[i]);
    }
  }
  if (!ok) owner.Fail("\"" + name + "\" is not a name inside the folder");
  return name;
}

void WriteFileBytes(const std::filesystem::path& p, const std::string& utf8) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text::ToCp1252(utf8);
}

void AddMenusFrom(SimDesktop& desk, const Field& menus);
void AddWindowsFrom(SimDesktop& desk, const Field& windows, Hwnd parent);
}  // namespace

std::filesystem::path MakeTempDir(const std::string& prefix) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto p = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(p, ec)) return p;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

void SeedFiles(const SimFolders& folders, const Field& files) {
  for (auto& [where, names] : files.Members()) {
    if (where != "program" && where != "cwd") {
      files.Fail("expected \"program\" and \"cwd\", got \"" + where + "\"");
    }
    const auto& dir = where == "program" ? folders.programDir : folders.currentDir;
    for (auto& [name, content] : names.Members()) WriteFileBytes(dir / ReadRelativeName(names, name), content.String());
  }
}

void SeedFiles(const SimFolders& folders, const Json& files) { SeedFiles(folders, Field(files, "files")); }

namespace {
void AddWindowsFrom(SimDesktop& desk, const Field& windows, Hwnd parent) {
  for (const auto& j : windows.Elements()) {
    j.RequireObject();
    const auto* parentWindow = desk.Window(parent);
    SimWindow w;
    w.id = j.String("id", std::string());
    w.className = j.String("class", std::string());
    w.text = j.String("text", std::string());
    if (auto r = j.Find("rect")) w.rect = ReadRect(*r);
    if (auto r = j.Find("client_rect")) {
      if (!parentWindow) r->Fail("a top-level window takes \"rect\"");
      // A rectangle relative to the parent's client area.
      Rect c = ReadRect(*r);
      c.left += parentWindow->rect.left;
      c.top += parentWindow->rect.top;
      w.rect = c;
    }
    w.parent = parent;
    w.pid = j.Has("pid") ? static_cast<Pid>(j["pid"].Int(0, UINT32_MAX)) : (parentWindow ? parentWindow->pid : 2000);
    w.style = static_cast<std::uint32_t>(j.Int("style", 0, UINT32_MAX, 0));
    w.visible = j.Bool("visible", true);
    w.vanishAfterCalls = j.Int("vanish_after_calls", -1, INT32_MAX, -1);
    if (auto messages = j.Find("fail_messages")) {
      for (const auto& m : messages->Elements()) w.failingMessages.insert(static_cast<std::uint32_t>(m.Int(0, UINT32_MAX)));
    }
    // A child window counts pixels as the window it belongs to, unless it says otherwise.
    if (parentWindow) w.dpiAwareness = parentWindow->dpiAwareness;
    if (auto f = j.Find("dpi_awareness")) {
      const auto a = f->Word({"per_monitor", "system", "unaware"});
      w.dpiAwareness = a == "unaware" ? DpiAwareness::Unaware : a == "system" ? DpiAwareness::System : DpiAwareness::PerMonitor;
    }
    if (auto f = j.Find("text_length")) w.reportedTextLength = f->Int(INT64_MIN, INT64_MAX);
    if (auto f = j.Find("text_answer")) w.textAnswer = f->Int(INT64_MIN, INT64_MAX);
    w.thread = static_cast<std::uint32_t>(j.Int("thread", 0, UINT32_MAX, parentWindow ? parentWindow->thread : 1u));
    w.answerMicros = Ms(ReadMs(j, "answer_ms", 0.0));
    if (auto messages = j.Find("slow_messages")) {
      for (const auto& m : messages->Elements()) w.slowMessages.insert(static_cast<std::uint32_t>(m.Int(0, UINT32_MAX)));
    }
    if (auto a = j.Find("accessible")) {
      if (a->IsNull()) {
        w.noAccessible = true;
      } else {
        w.accessible = ReadAccessible(*a);
      }
    }
    if (auto parts = j.Find("parts")) {
      for (const auto& part : parts->Elements()) w.accessibleParts.emplace_back(ReadRect(part["rect"]), ReadAccessible(part));
    }
    if (auto c = j.Find("control")) {
      w.control = MakeControl(*c);
      if (!w.control) (*c)["kind"].Fail("no control has this kind: " + c->String("kind", ""));
    }
    if (auto id = j.Find("menu_id")) w.menu = id->UInt64();
    if (auto m = j.Find("menu")) {
      w.menu = desk.MenuById(m->String());
      if (w.menu == 0) m->Fail("no menu has the id \"" + m->String() + "\"");
    }
    if (auto m = j.Find("shows_menu")) {
      w.shownMenu = desk.MenuById(m->String());
      if (w.shownMenu == 0) m->Fail("no menu has the id \"" + m->String() + "\"");
    }
    if (j.Has("process_64bit") || j.Has("process_name")) {
      auto& p = desk.processes[w.pid];
      p.pid = w.pid;
      p.is64 = j.Bool("process_64bit", true);
      p.name = j.String("process_name", std::string());
    }
    const Hwnd h = desk.AddWindow(w);
    if (auto children = j.Find("children")) AddWindowsFrom(desk, *children, h);
  }
}

void AddMenusFrom(SimDesktop& desk, const Field& menus) {
  const auto all = menus.Elements();
  for (const auto& j : all) {
    SimMenu menu;
    menu.id = j.String("id", std::string());
    if (auto items = j.Find("items")) {
      for (const auto& item : items->Elements()) {
        SimMenuItem i;
        if (!item.Bool("separator", false)) i.text = item.String("text", std::string());
        if (auto r = item.Find("rect")) i.rect = ReadRect(*r);
        menu.items.push_back(i);
      }
    }
    const MenuHandle h = desk.AddMenu(menu);
    if (j.Bool("showing", false)) desk.showingMenus.insert(h);
  }
  // Drop-down menus by position, named once every menu exists.
  for (const auto& j : all) {
    auto subs = j.Find("submenus");
    if (!subs) continue;
    auto& menu = desk.menus[desk.MenuById(j.String("id", std::string()))];
    for (const auto& sub : subs->Elements()) {
      if (sub.IsNull()) {
        menu.subMenus.push_back(0);
        continue;
      }
      const MenuHandle h = desk.MenuById(sub.String());
      if (h == 0) sub.Fail("no menu has the id \"" + sub.String() + "\"");
      menu.subMenus.push_back(h);
    }
  }
}

void ReadEngine(const Field& j, SimEngineConfig& c) {
  if (j.IsBool()) {
    c.present = j.Bool();
    return;
  }
  if (j.IsNull()) {
    c.present = false;
    return;
  }
  c.present = j.Bool("present", true);
  c.createFails = j.Bool("create_fails", false);
  if (auto f = j.Find("fail")) {
    for (const auto& name : ReadStrings(*f)) c.failing.insert(name);
  }
}
}  // namespace

void AddWindows(SimDesktop& desk, const Json& windows, Hwnd parent) {
  AddWindowsFrom(desk, Field(windows, "windows"), parent);
}

void AddMenus(SimDesktop& desk, const Json& menus) { AddMenusFrom(desk, Field(menus, "menus")); }

void ConfigureDesktop(SimDesktop& desk, const Field& run) {
  if (auto f = run.Find("start_time")) desk.startTimeOfDay = ParseTimeOfDay(*f);
  if (auto f = run.Find("clock_read_cost_us")) desk.clockReadCost = f->Number(0, 1'000'000);
  desk.timerCanSleep = run.Bool("timer_sleeps", true);
  desk.wineInput = run.Bool("wine_input", false);
  desk.anotherInstanceRunning = run.Bool("another_copy_running", false);
  if (auto s = run.Find("screen")) desk.ConfigureScreen(*s);
  if (auto f = run.Find("pointer")) desk.MovePointer(0, ReadPoint(*f));
  if (auto m = run.Find("midi")) {
    desk.midiDevices = static_cast<std::uint32_t>(m->Int("devices", 0, UINT32_MAX, desk.midiDevices));
    desk.midiOpenResult = static_cast<std::uint32_t>(m->Int("open_result", 0, UINT32_MAX, desk.midiOpenResult));
    if (auto p = m->Find("problem")) desk.midiProblem = p->String();
  }
  // Speech engines: SAPI 5 with three voices unless the run says otherwise.
  desk.sapi5.present = true;
  desk.sapi5Voices = {{"Microsoft Mary"}, {"Microsoft Mike"}, {"Microsoft Sam"}};
  desk.sapi4.present = false;
  desk.sapi4Modes = {{101, "Mfg=Microsoft;Gender=1;Name=Mary", std::nullopt},
                     {102, "Mfg=Microsoft;Gender=0;Name=Mike", std::nullopt},
                     {103, "Mfg=Microsoft;Gender=0;Name=Sam", std::nullopt}};
  if (auto s = run.Find("speech")) {
    if (auto j = s->Find("sapi5")) {
      ReadEngine(*j, desk.sapi5);
      if (j->IsObject()) {
        if (auto voices = j->Find("voices")) {
          desk.sapi5Voices.clear();
          for (const auto& v : ReadStrings(*voices)) desk.sapi5Voices.push_back({v});
        }
      }
    }
    if (auto j = s->Find("sapi4")) {
      ReadEngine(*j, desk.sapi4);
      if (j->IsObject()) {
        desk.sapi4PositionMode = j->Word("position_mode", {"normal", "stall", "end"}, desk.sapi4PositionMode);
        desk.sapi4InitialSpeed = static_cast<std::int32_t>(j->Int("initial_speed", INT32_MIN, INT32_MAX, desk.sapi4InitialSpeed));
        if (auto modes = j->Find("modes")) {
          desk.sapi4Modes.clear();
          for (const auto& m : modes->Elements()) {
            SimSapi4Mode mode{static_cast<std::int32_t>(m["id"].Int(INT32_MIN, INT32_MAX)), m["description"].String(),
                              std::nullopt};
            if (auto speed = m.Find("speed")) mode.speed = static_cast<std::int32_t>(speed->Int(INT32_MIN, INT32_MAX));
            desk.sapi4Modes.push_back(mode);
          }
        }
      }
    }
  }
  if (auto ps = run.Find("processes")) {
    for (auto& [pid, p] : ps->Members()) {
      const auto id = static_cast<Pid>(KeyNumber(*ps, pid, 0, UINT32_MAX, "a process id"));
      desk.processes[id] = SimProcess{id, p.Bool("64bit", true), p.String("name", std::string())};
    }
  }
  if (auto roles = run.Find("role_texts")) {
    for (auto& [role, roleText] : roles->Members()) {
      desk.roleTexts[static_cast<std::int32_t>(KeyNumber(*roles, role, INT32_MIN, INT32_MAX, "a role number"))] =
          roleText.String();
    }
  }
  if (auto f = run.Find("menus")) AddMenusFrom(desk, *f);
  if (auto f = run.Find("windows")) AddWindowsFrom(desk, *f, 0);
  if (auto f = run.Find("dialogs")) {
    for (const auto& d : f->Elements()) desk.dialogAnswers.push_back(ReadAnswer(d));
  }
  if (auto f = run.Find("registry_denied")) {
    for (const auto& r : ReadStrings(*f)) desk.registryDeniedRoots.insert(r);
  }
  if (auto f = run.Find("registry_read_only")) {
    for (const auto& r : ReadStrings(*f)) desk.registryReadOnlyRoots.insert(r);
  }
  desk.clipboardBusy = run.Bool("clipboard_busy", desk.clipboardBusy);
  if (auto f = run.Find("kill_at_ms")) desk.killAt = Ms(ReadMs(*f));
  if (auto f = run.Find("kill_during_write")) {
    if (f->IsString()) {
      desk.killDuringWrite = SimDesktop::WriteKill{text::ToLower(f->String()), 1};
    } else {
      desk.killDuringWrite = SimDesktop::WriteKill{text::ToLower((*f)["file"].String()),
                                                   static_cast<int>(f->Int("nth", 1, 1'000'000, 1))};
    }
  }
  if (auto f = run.Find("file_write_fails")) {
    for (const auto& name : ReadStrings(*f)) desk.failingWrites.insert(text::ToLower(name));
  }
}

void ConfigureDesktop(SimDesktop& desk, const Json& run) { ConfigureDesktop(desk, Field(run, "")); }

void ScheduleTimeline(SimDesktop& desk, const Field& timeline, Micros origin) {
  static const char* const kActions[] = {"move",   "path",    "key_down", "key_up", "click",     "button_down",
                                         "button_up", "command", "shortcut", "close", "vanish", "update",
                                         "kill",   "hang",      "menu_show", "menu_hide", "set_cursor"};
  auto window = [&](const Field& f) -> SimWindow& {
    auto* w = desk.WindowById(f.String());
    if (!w) f.Fail("no window has the id \"" + f.String() + "\"");
    return *w;
  };
  auto menu = [&](const Field& f) {
    const MenuHandle h = desk.MenuById(f.String());
    if (h == 0) f.Fail("no menu has the id \"" + f.String() + "\"");
    return h;
  };
  struct Replay {
    Hwnd window;
    Micros from, until;
  };
  std::vector<Replay> replays;  // made once every move is scheduled
  for (const auto& e : timeline.Elements()) {
    e.RequireObject();
    if (std::none_of(std::begin(kActions), std::end(kActions), [&](const char* a) { return e.Has(a); })) {
      e.Fail("no action: expected one of move, path, key_down, key_up, click, button_down, button_up, command, "
             "shortcut, close, vanish, update, kill, hang, menu_show, menu_hide, set_cursor");
    }
    const Micros at = origin + Ms(ReadMs(e, "at", 0.0));
    if (auto f = e.Find("move")) desk.MovePointer(at, ReadPoint(*f));
    if (auto f = e.Find("set_cursor")) desk.SetCursorByProgram(at, ReadPoint(*f));
    if (auto f = e.Find("path")) desk.PathPointer(at, ReadPoint((*f)["to"]), Ms(ReadMs(*f, "ms", 0.0)));
    if (auto f = e.Find("key_down")) desk.KeyDown(at, KeyCode(*f));
    if (auto f = e.Find("key_up")) desk.KeyUp(at, KeyCode(*f));
    if (auto f = e.Find("click")) {
      desk.Click(at, ReadButton(*f), e.Bool("double", false), Ms(ReadMs(e, "hold_ms", 60.0)));
    }
    if (auto f = e.Find("button_down")) desk.ButtonDown(at, ReadButton(*f));
    if (auto f = e.Find("button_up")) desk.ButtonUp(at, ReadButton(*f));
    if (auto f = e.Find("command")) desk.Schedule({at, 0, "command", 0, f->String(), {}});
    if (auto f = e.Find("shortcut")) {
      const auto key = f->String();
      const Command* c = FindCommand(key);
      if (!c) f->Fail("no command has the shortcut \"" + key + "\"");
      desk.Schedule({at, 0, "command", 0, c->control, {}});
    }
    if (e.Has("close")) desk.Schedule({at, 0, "close", 0, "", {}});
    if (auto f = e.Find("vanish")) desk.Schedule({at, 0, "vanish", 0, window(*f).id, {}});
    if (auto f = e.Find("update")) {
      SimWindow& w = window(*f);
      // Checked now, so that a wrong change stops the scenario before anything runs.
      (void)e.String("text", std::string());
      (void)e.Bool("visible", true);
      if (w.control) w.control->CheckUpdate(e);
      desk.Schedule({at, 0, "update", 0, w.id, e.json()});
    }
    if (e.Has("kill")) desk.killAt = at;
    if (auto f = e.Find("hang")) {
      const Micros duration = Ms(ReadMs(e, "ms", 0.0));
      desk.Hang(window(*f).hwnd, at, duration);
      if (e.Bool("replay_moves", false)) replays.push_back({window(*f).hwnd, at, at + duration});
    }
    if (auto f = e.Find("menu_show")) desk.Schedule({at, 0, "menu_show", 0, "", Json(menu(*f))});
    if (auto f = e.Find("menu_hide")) desk.Schedule({at, 0, "menu_hide", 0, "", Json(menu(*f))});
  }
  for (const auto& r : replays) desk.ReplayMovesOnWake(r.window, r.from, r.until);
}

void ScheduleTimeline(SimDesktop& desk, const Json& timeline, Micros origin) {
  ScheduleTimeline(desk, Field(timeline, "timeline"), origin);
}

// --- sessions ------------------------------------------------------------------------------

namespace {
void CheckFiles(const Field& files) {
  for (auto& [where, names] : files.Members()) {
    if (where != "program" && where != "cwd") files.Fail("expected \"program\" and \"cwd\", got \"" + where + "\"");
    for (auto& [name, content] : names.Members()) {
      ReadRelativeName(names, name);
      (void)content.String();
    }
  }
}
}  // namespace

RunSettings ReadRunSettings(const Field& run) {
  RunSettings s;
  run.RequireObject();
  if (auto f = run.Find("cwd")) s.cwd = ReadRelativeName(*f, f->String());
  if (auto f = run.Find("current_directory")) s.currentDirectory = f->String();
  if (auto f = run.Find("program_folder")) s.programFolder = f->String();
  s.cwdReadOnly = run.Bool("cwd_read_only", false);
  s.recordTicks = run.Bool("record_ticks", false);
  s.endMs = ReadMs(run, "end_ms", s.endMs);
  s.atEnd = run.Word("at_end", {"none", "close"}, s.atEnd);
  return s;
}

void CheckRun(const Field& run) {
  ReadRunSettings(run);
  if (auto f = run.Find("files")) CheckFiles(*f);
  // The desktop and the timeline are read as the run will read them, on a desktop of their
  // own that nothing runs on.
  SimPersistent persistent;
  SimDesktop desk(SimFolders{}, persistent);
  ConfigureDesktop(desk, run);
  if (auto f = run.Find("timeline")) ScheduleTimeline(desk, *f, 0);
}

TempDir TempDir::Make(const std::string& prefix) { return TempDir(MakeTempDir(prefix)); }

TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

SimSession::SimSession(const Json& run, const std::filesystem::path& dir, SimPersistent& persistent, int runIndex)
    : run_(run) {
  Init(dir, persistent, runIndex);
}

SimSession::SimSession(const Json& run, std::shared_ptr<const std::map<std::string, std::string>> origins,
                       const std::filesystem::path& dir, SimPersistent& persistent, int runIndex)
    : run_(run), origins_(std::move(origins)) {
  Init(dir, persistent, runIndex);
}

SimSession::SimSession(const Json& run, const std::filesystem::path& dir) : run_(run) {
  // The folder goes with the session, also when Init refuses the run.
  ownPersistent_ = std::make_unique<SimPersistent>();
  ownDir_.emplace(dir.empty() ? TempDir::Make("orvella-sim") : TempDir(dir));
  Init(ownDir_->path(), *ownPersistent_, 0);
}

SimSession::SimSession(const Json& run, ReadingService& reading) : reading_(&reading), run_(run) {
  ownPersistent_ = std::make_unique<SimPersistent>();
  ownDir_.emplace(TempDir::Make("orvella-sim"));
  Init(ownDir_->path(), *ownPersistent_, 0);
}

Field SimSession::field() const { return origins_ ? Field(run_, origins_) : Field(run_, ""); }

void SimSession::Init(const std::filesystem::path& dir, SimPersistent& persistent, int runIndex) {
  const Field run = field();
  CheckRun(run);
  settings_ = ReadRunSettings(run);
  SimFolders folders;
  folders.programDir = dir / "program";
  folders.currentDir = dir / settings_.cwd;
  if (settings_.currentDirectory) folders.currentDirectory = *settings_.currentDirectory;
  if (settings_.programFolder) folders.programFolder = *settings_.programFolder;
  folders.currentDirReadOnly = settings_.cwdReadOnly;
  std::filesystem::create_directories(folders.programDir);
  std::filesystem::create_directories(folders.currentDir);
  if (auto files = run.Find("files")) SeedFiles(folders, *files);
  desk_ = std::make_unique<SimDesktop>(folders, persistent);
  desk_->runIndex = runIndex;
  desk_->recordTicks = settings_.recordTicks;
  ConfigureDesktop(*desk_, run);
  if (reading_) desk_->UseReading(*reading_);
  mouse_ = std::make_unique<Mouse>(desk_->platform());
  mouse_->MakePanel();
  desk_->platform().toolkit.SetEventSink(mouse_.get());
}

SimSession::~SimSession() {
  if (desk_) desk_->platform().toolkit.SetEventSink(nullptr);
  mouse_.reset();
  desk_.reset();
}

bool SimSession::Guard(const std::function<void()>& f) {
  if (endReason) return false;
  try {
    f();
    return true;
  } catch (const ProcessEnded& e) {
    endReason = e.reason;
    desk_->Record({{"ev", "process_end"}, {"reason", e.reason}});
    return false;
  }
}

bool SimSession::Start() {
  const bool ok = Guard([&] { mouse_->Form_Load(); });
  readyAt = desk_->now();
  if (ok) {
    desk_->Record({{"ev", "ready"}});
    if (auto timeline = field().Find("timeline")) ScheduleTimeline(*desk_, *timeline, readyAt);
  }
  return ok;
}

bool SimSession::RunUntil(double msAfterStart) {
  return Guard([&] { desk_->RunUntil(readyAt + Ms(msAfterStart)); });
}

bool SimSession::RunFor(double ms) {
  const double current = static_cast<double>(desk_->now() - readyAt) / 1000.0;
  return RunUntil(current + ms);
}

void SimSession::RunAll() {
  if (Start()) Finish();
}

void SimSession::Finish() {
  if (!RunUntil(settings_.endMs)) return;
  if (settings_.atEnd == "close") {
    Guard([&] {
      desk_->Record({{"ev", "window_closed"}});
      mouse_->Form_Terminate();
      throw ProcessEnded{"window closed"};
    });
  } else {
    desk_->Record({{"ev", "run_end"}, {"process_running", true}});
  }
  if (!desk_->blocks.empty()) desk_->Record({{"ev", "blocks_leaked"}, {"count", desk_->blocks.size()}});
  if (desk_->accessibleObjectsAlive != 0) {
    desk_->Record({{"ev", "accessible_objects_leaked"}, {"count", desk_->accessibleObjectsAlive}});
  }
}

std::vector<std::string> SimSession::Spoken() const {
  std::vector<std::string> out;
  for (const auto& e : desk_->transcript) {
    if (e.value("ev", std::string()) != "speech" || e.value("call", std::string()) != "Speak") continue;
    const auto t = e.value("text", std::string());
    if (text::IsBlank(t) && e.value("flags", 0) == 3) continue;
    out.push_back(t);
  }
  return out;
}

std::vector<ScenarioRun> ScenarioRuns(const Json& scenario) {
  const Field top(scenario, "");
  top.RequireObject();
  Json shared = scenario;
  shared.erase("runs");
  std::vector<ScenarioRun> runs;
  const auto list = top.Find("runs");
  if (!list) return {ScenarioRun{shared}};
  const auto entries = list->Elements();
  if (entries.empty()) list->Fail("expected at least one run");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].RequireObject();
    // The folders last from one run to the next, so the top level's files are written
    // once, before the first run.
    Json base = shared;
    if (i > 0) base.erase("files");
    ScenarioRun run{LayOver(std::move(base), entries[i].json())};
    for (const auto& [k, v] : entries[i].json().items()) (*run.origins)[k] = entries[i].path() + "." + k;
    runs.push_back(std::move(run));
  }
  return runs;
}

std::vector<Json> RunScenario(const Json& scenario, const std::filesystem::path& workDir, bool recordTicks,
                              SessionWatcher* watcher) {
  auto runs = ScenarioRuns(scenario);
  // Every run is read before the first one starts: a wrong one leaves nothing behind.
  for (auto& run : runs) {
    if (recordTicks) run.json["record_ticks"] = true;
    CheckRun(run.field());
  }
  std::vector<Json> all;
  SimPersistent persistent;
  const TempDir dir = TempDir::Make((workDir.empty() ? std::filesystem::temp_directory_path() : workDir) / "run");
  int index = 0;
  for (const auto& run : runs) {
    SimSession session(run.json, run.origins, dir.path(), persistent, runs.size() > 1 ? index + 1 : 0);
    if (watcher) {
      watcher->Run(session, run.json);
    } else {
      session.RunAll();
    }
    for (auto& e : session.desk().transcript) all.push_back(e);
    ++index;
  }
  return all;
}

}  // namespace orv::sim
