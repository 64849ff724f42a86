// A started program on the simulated desktop that the tests give commands to, one at a
// time, with the answers for the boxes each command opens.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/run_description.h"
#include "scenario/runner.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv::cmdtest {

using sim::Json;
using sim::SimDialogAnswer;
using sim::SimSession;

inline constexpr const char* kFlagLine = sim::kFirstRunFlagText;
inline constexpr const char* kIni = "C:\\Program Files\\Orvella\\ORV.ini";

using sim::SecondStart;

inline Json Sapi4Only() { return {{"sapi5", false}, {"sapi4", true}}; }

inline SimDialogAnswer Typed(const std::string& text) {
  SimDialogAnswer a;
  a.kind = "inputbox";
  a.text = text;
  return a;
}
inline SimDialogAnswer Cancelled() {
  SimDialogAnswer a;
  a.kind = "inputbox";
  a.cancel = true;
  return a;
}
inline SimDialogAnswer Pressed(std::int32_t code, double afterMs = 0) {
  SimDialogAnswer a;
  a.kind = "msgbox";
  a.code = code;
  a.after = static_cast<sim::Micros>(afterMs * 1000);
  return a;
}

// The lines of a settings text, without their CR LF.
inline std::vector<std::string> Lines(const std::string& content) { return text::SplitLines(content); }

// The value text of `key` in a settings text ("" when the key is missing).
inline std::string Setting(const std::string& content, const std::string& key) {
  for (const auto& line : Lines(content)) {
    if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
  }
  return "";
}

class CommandSession {
 public:
  explicit CommandSession(const Json& run = SecondStart()) : session(run) { Begin(); }
  // A run in `dir` that shares its folders and registry with other runs there.
  CommandSession(const Json& run, const std::filesystem::path& dir, sim::SimPersistent& persistent)
      : session(run, dir, persistent) {
    Begin();
  }

  SimSession session;
  bool started = false;
  std::size_t mark = 0;  // transcript events before this index belong to earlier commands

  Mouse& m() { return session.mouse(); }
  sim::SimDesktop& desk() { return session.desk(); }

  void Begin() {
    started = session.Start();
    mark = session.desk().transcript.size();
  }

  // Uses a menu item or button by control name, or a shortcut key ("F1", "Ctrl+M"), with
  // these answers for its boxes, and lets `ms` pass. False when the process ended.
  bool Use(const std::string& controlOrShortcut, std::vector<SimDialogAnswer> answers = {}, double ms = 50) {
    mark = desk().transcript.size();
    for (auto& a : answers) desk().dialogAnswers.push_back(a);
    const bool shortcut = controlOrShortcut.rfind("cmd", 0) != 0 && controlOrShortcut.rfind("mnu", 0) != 0;
    sim::ScheduleTimeline(desk(), Json::array({{{"at", 0}, {shortcut ? "shortcut" : "command", controlOrShortcut}}}),
                          desk().now());
    return session.RunFor(ms);
  }

  // Events of one kind since the last command.
  std::vector<Json> Since(const std::string& ev) {
    std::vector<Json> out;
    const auto& t = desk().transcript;
    for (std::size_t i = mark; i < t.size(); ++i) {
      if (t[i].value("ev", std::string()) == ev) out.push_back(t[i]);
    }
    return out;
  }
  // Texts spoken since the last command (the blank purges left out).
  std::vector<std::string> SpokenSince() {
    std::vector<std::string> out;
    for (const auto& e : Since("speech")) {
      if (e.value("call", std::string()) != "Speak") continue;
      const auto t = e.value("text", std::string());
      if (text::IsBlank(t) && e.value("flags", 0) == 3) continue;
      out.push_back(t);
    }
    return out;
  }
  // How many times the settings file was written since the last command.
  std::size_t SettingsWrites() {
    std::size_t n = 0;
    for (const auto& e : Since("file_write")) n += e["path"] == kIni;
    return n;
  }
  // The settings file as it is on disk now ("" when missing).
  std::string SettingsOnDisk() { return ProgramFile("ORV.ini").value_or(""); }
  std::optional<std::string> ProgramFile(const std::string& name) {
    std::ifstream in(desk().folders.programDir / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return text::FromCp1252(ss.str());
  }
};

}  // namespace orv::cmdtest
