#include "platform/sim/runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "core/command_table.h"
#include "platform/win_constants.h"
#include "text/text.h"

namespace orv::sim {

namespace {
Micros Ms(double ms) { return static_cast<Micros>(std::llround(ms * 1000.0)); }

Point ReadPoint(const Json& j) { return Point{j.at(0).get<std::int32_t>(), j.at(1).get<std::int32_t>()}; }

Rect ReadRect(const Json& j) {
  return Rect{j.at(0).get<std::int32_t>(), j.at(1).get<std::int32_t>(), j.at(2).get<std::int32_t>(),
              j.at(3).get<std::int32_t>()};
}

int KeyCode(const std::string& name) {
  const auto n = text::ToLower(name);
  if (n == "ctrl" || n == "control") return win::VK_CONTROL;
  if (n == "shift") return win::VK_SHIFT;
  if (n == "left" || n == "lbutton") return win::VK_LBUTTON;
  if (n == "right" || n == "rbutton") return 0x02;
  if (n == "middle" || n == "mbutton") return 0x04;
  return static_cast<int>(std::strtol(name.c_str(), nullptr, 0));
}

double ParseTimeOfDay(const Json& j) {
  if (j.is_number()) return j.get<double>();
  const auto s = j.get<std::string>();
  int h = 0, m = 0;
  double sec = 0;
  std::sscanf(s.c_str(), "%d:%d:%lf", &h, &m, &sec);
  return h * 3600.0 + m * 60.0 + sec;
}

SimAccessible ReadAccessible(const Json& j) {
  SimAccessible a;
  if (j.contains("name")) a.name = j["name"].get<std::string>();
  if (j.contains("role")) a.role = j["role"].get<std::int32_t>();
  if (j.contains("description")) a.description = j["description"].get<std::string>();
  if (j.contains("value")) a.value = j["value"].get<std::string>();
  if (j.contains("fail")) {
    for (const auto& f : j["fail"]) a.failing.insert(f.get<std::string>());
  }
  return a;
}

SimDialogAnswer ReadAnswer(const Json& j) {
  SimDialogAnswer a;
  a.after = Ms(j.value("after_ms", 0.0));
  a.expect = j.value("expect", std::string());
  if (j.contains("input")) {
    a.kind = "inputbox";
    a.text = j["input"].get<std::string>();
    return a;
  }
  const auto answer = j.value("answer", std::string("ok"));
  if (j.value("kind", std::string()) == "inputbox" || (answer == "cancel" && j.value("inputbox", false))) {
    a.kind = "inputbox";
    a.cancel = true;
    return a;
  }
  a.kind = "msgbox";
  if (j.contains("code")) {
    a.code = j["code"].get<std::int32_t>();
  } else if (answer == "yes") {
    a.code = win::IDYES;
  } else if (answer == "no") {
    a.code = win::IDNO;
  } else if (answer == "cancel") {
    a.code = win::IDCANCEL;
  } else {
    a.code = win::IDOK;
  }
  return a;
}

void WriteFileBytes(const std::filesystem::path& p, const std::string& utf8) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text::ToCp1252(utf8);
}

// A run's description: the scenario's top level with the run's own keys laid over it.
Json MergeRun(const Json& scenario, const Json& run) {
  Json merged = scenario;
  merged.erase("runs");
  for (auto& [k, v] : run.items()) merged[k] = v;
  return merged;
}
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

void SeedFiles(const SimFolders& folders, const Json& files) {
  if (!files.is_object()) return;
  if (files.contains("program")) {
    for (auto& [name, content] : files["program"].items()) WriteFileBytes(folders.programDir / name, content.get<std::string>());
  }
  if (files.contains("cwd")) {
    for (auto& [name, content] : files["cwd"].items()) WriteFileBytes(folders.currentDir / name, content.get<std::string>());
  }
}

void AddWindows(SimDesktop& desk, const Json& windows, Hwnd parent) {
  if (!windows.is_array()) return;
  const auto* parentWindow = desk.Window(parent);
  for (const auto& j : windows) {
    SimWindow w;
    w.id = j.value("id", std::string());
    w.className = j.value("class", std::string());
    w.text = j.value("text", std::string());
    if (j.contains("rect")) w.rect = ReadRect(j["rect"]);
    if (j.contains("client_rect") && parentWindow) {
      // A rectangle relative to the parent's client area.
      Rect r = ReadRect(j["client_rect"]);
      r.left += parentWindow->rect.left;
      r.top += parentWindow->rect.top;
      w.rect = r;
    }
    w.parent = parent;
    w.pid = j.contains("pid") ? j["pid"].get<Pid>() : (parentWindow ? parentWindow->pid : 2000);
    w.visible = j.value("visible", true);
    w.vanishAfterCalls = j.value("vanish_after_calls", static_cast<std::int64_t>(-1));
    if (j.contains("accessible")) {
      if (j["accessible"].is_null()) {
        w.noAccessible = true;
      } else {
        w.accessible = ReadAccessible(j["accessible"]);
      }
    }
    if (j.contains("parts")) {
      for (const auto& part : j["parts"]) w.accessibleParts.emplace_back(ReadRect(part.at("rect")), ReadAccessible(part));
    }
    if (j.contains("control")) w.control = MakeControl(j["control"]);
    if (j.contains("menu_id")) w.menu = j["menu_id"].get<MenuHandle>();
    if (j.contains("menu")) w.menu = desk.MenuById(j["menu"].get<std::string>());
    if (j.contains("process_64bit") || j.contains("process_name")) {
      auto& p = desk.processes[w.pid];
      p.pid = w.pid;
      p.is64 = j.value("process_64bit", true);
      p.name = j.value("process_name", std::string());
    }
    const Hwnd h = desk.AddWindow(w);
    if (j.contains("children")) AddWindows(desk, j["children"], h);
  }
}

void AddMenus(SimDesktop& desk, const Json& menus) {
  if (!menus.is_array()) return;
  for (const auto& j : menus) {
    SimMenu menu;
    menu.id = j.value("id", std::string());
    for (const auto& item : j.value("items", Json::array())) {
      SimMenuItem i;
      if (!item.value("separator", false)) i.text = item.value("text", std::string());
      if (item.contains("rect")) i.rect = ReadRect(item["rect"]);
      menu.items.push_back(i);
    }
    const MenuHandle h = desk.AddMenu(menu);
    if (j.value("showing", false)) desk.showingMenus.insert(h);
  }
  // Drop-down menus by position, named once every menu exists.
  for (const auto& j : menus) {
    if (!j.contains("submenus")) continue;
    auto& menu = desk.menus[desk.MenuById(j.value("id", std::string()))];
    for (const auto& sub : j["submenus"]) menu.subMenus.push_back(sub.is_string() ? desk.MenuById(sub.get<std::string>()) : 0);
  }
}

void ConfigureDesktop(SimDesktop& desk, const Json& run) {
  if (run.contains("start_time")) desk.startTimeOfDay = ParseTimeOfDay(run["start_time"]);
  if (run.contains("clock_read_cost_us")) desk.clockReadCost = run["clock_read_cost_us"].get<Micros>();
  if (run.contains("screen")) {
    const auto& s = run["screen"];
    desk.screenWidth = s.value("width", desk.screenWidth);
    desk.screenHeight = s.value("height", desk.screenHeight);
    desk.twipsPerPixel = s.value("twips_per_pixel", desk.twipsPerPixel);
    desk.screenQueryFails = s.value("query_fails", false);
  }
  if (run.contains("pointer")) desk.MovePointer(0, ReadPoint(run["pointer"]));
  if (run.contains("midi")) {
    const auto& m = run["midi"];
    desk.midiDevices = m.value("devices", desk.midiDevices);
    desk.midiOpenResult = m.value("open_result", desk.midiOpenResult);
  }
  // Speech engines: SAPI 5 with three voices unless the run says otherwise.
  desk.sapi5.present = true;
  desk.sapi5Voices = {{"Microsoft Mary"}, {"Microsoft Mike"}, {"Microsoft Sam"}};
  desk.sapi4.present = false;
  desk.sapi4Modes = {{101, "Mfg=Microsoft;Gender=1;Name=Mary", std::nullopt},
                     {102, "Mfg=Microsoft;Gender=0;Name=Mike", std::nullopt},
                     {103, "Mfg=Microsoft;Gender=0;Name=Sam", std::nullopt}};
  if (run.contains("speech")) {
    const auto& s = run["speech"];
    auto engine = [](const Json& j, SimEngineConfig& c) {
      if (j.is_boolean()) {
        c.present = j.get<bool>();
        return;
      }
      if (j.is_null()) {
        c.present = false;
        return;
      }
      c.present = j.value("present", true);
      c.createFails = j.value("create_fails", false);
      if (j.contains("fail")) {
        for (const auto& f : j["fail"]) c.failing.insert(f.get<std::string>());
      }
    };
    if (s.contains("sapi5")) {
      engine(s["sapi5"], desk.sapi5);
      if (s["sapi5"].is_object() && s["sapi5"].contains("voices")) {
        desk.sapi5Voices.clear();
        for (const auto& v : s["sapi5"]["voices"]) desk.sapi5Voices.push_back({v.get<std::string>()});
      }
    }
    if (s.contains("sapi4")) {
      engine(s["sapi4"], desk.sapi4);
      const auto& j = s["sapi4"];
      if (j.is_object()) {
        desk.sapi4PositionMode = j.value("position_mode", desk.sapi4PositionMode);
        desk.sapi4InitialSpeed = j.value("initial_speed", desk.sapi4InitialSpeed);
        if (j.contains("modes")) {
          desk.sapi4Modes.clear();
          for (const auto& m : j["modes"]) {
            SimSapi4Mode mode{m.at("id").get<std::int32_t>(), m.at("description").get<std::string>(), std::nullopt};
            if (m.contains("speed")) mode.speed = m["speed"].get<std::int32_t>();
            desk.sapi4Modes.push_back(mode);
          }
        }
      }
    }
  }
  if (run.contains("processes")) {
    for (auto& [pid, p] : run["processes"].items()) {
      const auto id = static_cast<Pid>(std::stoul(pid));
      desk.processes[id] = SimProcess{id, p.value("64bit", true), p.value("name", std::string())};
    }
  }
  if (run.contains("role_texts")) {
    for (auto& [role, roleText] : run["role_texts"].items()) desk.roleTexts[std::stoi(role)] = roleText.get<std::string>();
  }
  if (run.contains("menus")) AddMenus(desk, run["menus"]);
  if (run.contains("windows")) AddWindows(desk, run["windows"]);
  if (run.contains("dialogs")) {
    for (const auto& d : run["dialogs"]) desk.dialogAnswers.push_back(ReadAnswer(d));
  }
  if (run.contains("registry_denied")) {
    for (const auto& r : run["registry_denied"]) desk.registryDeniedRoots.insert(r.get<std::string>());
  }
  if (run.contains("kill_at_ms")) desk.killAt = Ms(run["kill_at_ms"].get<double>());
  if (run.contains("file_write_fails")) {
    for (const auto& f : run["file_write_fails"]) desk.failingWrites.insert(text::ToLower(f.get<std::string>()));
  }
}

void ScheduleTimeline(SimDesktop& desk, const Json& timeline, Micros origin) {
  if (!timeline.is_array()) return;
  for (const auto& e : timeline) {
    const Micros at = origin + Ms(e.value("at", 0.0));
    if (e.contains("move")) desk.MovePointer(at, ReadPoint(e["move"]));
    if (e.contains("path")) desk.PathPointer(at, ReadPoint(e["path"].at("to")), Ms(e["path"].value("ms", 0.0)));
    if (e.contains("key_down")) desk.KeyDown(at, KeyCode(e["key_down"].get<std::string>()));
    if (e.contains("key_up")) desk.KeyUp(at, KeyCode(e["key_up"].get<std::string>()));
    if (e.contains("click")) {
      desk.Click(at, e["click"].get<std::string>(), e.value("double", false), Ms(e.value("hold_ms", 60.0)));
    }
    if (e.contains("button_down")) desk.ButtonDown(at, e["button_down"].get<std::string>());
    if (e.contains("button_up")) desk.ButtonUp(at, e["button_up"].get<std::string>());
    if (e.contains("command")) desk.Schedule({at, 0, "command", 0, e["command"].get<std::string>(), {}});
    if (e.contains("shortcut")) {
      const auto key = e["shortcut"].get<std::string>();
      const Command* c = FindCommand(key);
      if (c) {
        desk.Schedule({at, 0, "command", 0, c->control, {}});
      } else {
        desk.Schedule({at, 0, "unknown_shortcut", 0, key, {}});
      }
    }
    if (e.contains("close")) desk.Schedule({at, 0, "close", 0, "", {}});
    if (e.contains("vanish")) desk.Schedule({at, 0, "vanish", 0, e["vanish"].get<std::string>(), {}});
    if (e.contains("update")) desk.Schedule({at, 0, "update", 0, e["update"].get<std::string>(), e});
    if (e.contains("kill")) desk.killAt = at;
    if (e.contains("menu_show")) {
      desk.Schedule({at, 0, "menu_show", 0, "", Json(desk.MenuById(e["menu_show"].get<std::string>()))});
    }
    if (e.contains("menu_hide")) {
      desk.Schedule({at, 0, "menu_hide", 0, "", Json(desk.MenuById(e["menu_hide"].get<std::string>()))});
    }
  }
}

// --- sessions ------------------------------------------------------------------------------

SimSession::SimSession(const Json& run, const std::filesystem::path& dir, SimPersistent& persistent, int runIndex)
    : run_(run) {
  Init(dir, persistent, runIndex);
}

SimSession::SimSession(const Json& run, const std::filesystem::path& dir) : run_(run) {
  ownPersistent_ = std::make_unique<SimPersistent>();
  ownDir_ = dir.empty() ? MakeTempDir("orvella-sim") : dir;
  Init(ownDir_, *ownPersistent_, 0);
}

void SimSession::Init(const std::filesystem::path& dir, SimPersistent& persistent, int runIndex) {
  const Json& run = run_;
  SimFolders folders;
  folders.programDir = dir / "program";
  folders.currentDir = dir / (run.value("cwd", std::string("cwd")));
  if (run.contains("current_directory")) folders.currentDirectory = run["current_directory"].get<std::string>();
  folders.currentDirReadOnly = run.value("cwd_read_only", false);
  std::filesystem::create_directories(folders.programDir);
  std::filesystem::create_directories(folders.currentDir);
  if (run.contains("files")) SeedFiles(folders, run["files"]);
  desk_ = std::make_unique<SimDesktop>(folders, persistent);
  desk_->runIndex = runIndex;
  desk_->recordTicks = run.value("record_ticks", false);
  ConfigureDesktop(*desk_, run);
  mouse_ = std::make_unique<Mouse>(desk_->platform());
  desk_->platform().toolkit.SetEventSink(mouse_.get());
}

SimSession::~SimSession() {
  if (desk_) desk_->platform().toolkit.SetEventSink(nullptr);
  mouse_.reset();
  desk_.reset();
  if (!ownDir_.empty() && ownPersistent_) {
    std::error_code ec;
    std::filesystem::remove_all(ownDir_, ec);
  }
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
    if (run_.contains("timeline")) ScheduleTimeline(*desk_, run_["timeline"], readyAt);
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
  if (!Start()) return;
  const double end = run_.value("end_ms", 5000.0);
  if (!RunUntil(end)) return;
  const auto atEnd = run_.value("at_end", std::string("none"));
  if (atEnd == "close") {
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

std::vector<Json> RunScenario(const Json& scenario, const std::filesystem::path& workDir, bool recordTicks) {
  std::vector<Json> all;
  SimPersistent persistent;
  const auto dir = MakeTempDir((workDir.empty() ? std::filesystem::temp_directory_path() : workDir) / "run");
  Json runs = scenario.contains("runs") ? scenario["runs"] : Json::array({Json::object()});
  int index = 0;
  for (const auto& r : runs) {
    Json run = MergeRun(scenario, r);
    if (index > 0 && !r.contains("files")) run.erase("files");
    if (recordTicks) run["record_ticks"] = true;
    SimSession session(run, dir, persistent, runs.size() > 1 ? index + 1 : 0);
    session.RunAll();
    for (auto& e : session.desk().transcript) all.push_back(e);
    ++index;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return all;
}

// --- narration ---------------------------------------------------------------------------

namespace {
std::string NarrationPrefix(const Json& e) {
  char time[32];
  std::snprintf(time, sizeof time, "%9.3f s  ", e.value("t", 0.0) / 1000.0);
  std::string prefix = time;
  if (e.contains("run")) prefix = "run " + std::to_string(e["run"].get<int>()) + " " + prefix;
  return prefix;
}
}  // namespace

std::string Narrator::Line(const Json& e) {
  const auto ev = e.value("ev", std::string());
  if ((ev != "midi" && ev != "midi_rejected") || e.value("channel", 0) != 12) return Narrate(e);
  if (e.value("kind", std::string()) != "note_on") return "";
  if (scrollNotesLeft_ > 0) {
    --scrollNotesLeft_;
    return "";
  }
  const int note = e.value("data1", 0);
  const char* name = nullptr;
  switch (note) {
    case 231: name = "NewWindow"; break;
    case 200: name = "OffVisibleArea"; break;
    case 204: name = "ListBoxHit"; break;
    case 223: name = "OffIcon"; break;
    case 226: name = "NewIcon"; break;
    case 209: name = "ScrollUp"; break;
    case 216: name = "ScrollDown"; break;
    default: return Narrate(e);
  }
  // A scroll run is eight notes and its last one struck again: one sound to the ear.
  if (note == 209 || note == 216) scrollNotesLeft_ = 8;
  return NarrationPrefix(e) + "sound " + name + (ev == "midi" ? "" : " (no device: silent)");
}

std::string Narrate(const Json& e) {
  const auto ev = e.value("ev", std::string());
  const std::string prefix = NarrationPrefix(e);
  if (ev == "speech") {
    const auto call = e.value("call", std::string());
    if (call == "Speak") {
      const auto t = e.value("text", std::string());
      if (text::IsBlank(t)) return "";
      return prefix + "says  \"" + t + "\"";
    }
    // Engine settings are heard only in how later texts sound: each text's line is enough.
    return "";
  }
  if (ev == "midi") {
    const auto kind = e.value("kind", std::string());
    const int ch = e.value("channel", 0);
    const char* who = ch == 13 ? "horizontal tone" : ch == 14 ? "vertical tone" : ch == 12 ? "event sound" : "channel";
    if (kind == "note_on") {
      return prefix + "plays " + who + ": note " + std::to_string(e.value("data1", 0)) + ", loudness " +
             std::to_string(e.value("data2", 0));
    }
    if (kind == "note_off") return prefix + "stops " + who;
    return "";
  }
  if (ev == "dialog") {
    std::string line = prefix + "shows a box";
    const auto title = e.value("title", std::string());
    if (!title.empty()) line += " titled \"" + title + "\"";
    return line + ": " + text::Replace(e.value("prompt", std::string()), "\r\n", " / ");
  }
  if (ev == "dialog_answer") {
    if (e.value("kind", std::string()) == "inputbox") {
      if (e.value("cancelled", false)) return prefix + "  the user cancels the box";
      return prefix + "  the user types \"" + e.value("text", std::string()) + "\" and presses Enter";
    }
    const int code = e.value("answer", 0);
    return prefix + "  the user answers " + (code == 6 ? "Yes" : code == 7 ? "No" : code == 2 ? "Cancel" : "OK");
  }
  if (ev == "file_write" || ev == "file_append") return prefix + (ev == "file_write" ? "writes " : "appends to ") + e.value("path", std::string());
  if (ev == "registry") return prefix + "registry " + e.value("op", std::string()) + " " + e.value("key", std::string());
  if (ev == "clipboard" && e.value("op", std::string()) == "set") return prefix + "puts text on the clipboard";
  if (ev == "shell") return prefix + "asks the shell to " + e.value("op", std::string()) + " " + e.value("file", std::string());
  if (ev == "command") return prefix + "the user chooses " + e.value("control", std::string());
  if (ev == "hook") {
    const auto m = e.value("message", 0u);
    if (m == win::WM_LBUTTONDOWN) return prefix + "the user presses the left button";
    if (m == win::WM_RBUTTONDOWN) return prefix + "the user presses the right button";
    if (m == win::WM_LBUTTONDBLCLK) return prefix + "the user double-clicks";
    return "";
  }
  if (ev == "ready") return prefix + "start-up finished";
  if (ev == "process_end") return prefix + "the program ends (" + e.value("reason", std::string()) + ")";
  if (ev == "window_closed") return prefix + "the control panel window is closed";
  if (ev == "error") return prefix + "SCENARIO ERROR: " + e.value("what", std::string());
  return "";
}

}  // namespace orv::sim
