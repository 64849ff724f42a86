// What the program sent to the outside, as JSON Lines (--log FILE).
//
// Real: one JSON object a line, in the order sent, in the simulated desktop's transcript
// format ("t" in milliseconds, here on the monotonic clock from the program's start; "ev"
// and the fields the simulated desktop records for the same call): speech calls with their
// texts and flags, MIDI short messages and the device's opening and closing, boxes shown
// and answered, files written, the autostart entry, the clipboard, links opened, the end.
// Each line is flushed when written, so a killed program leaves every line it sent.
// Emulated: nothing. Lacks: nothing is logged when no file was named.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace orv::lin {

class EventLog {
 public:
  EventLog() = default;
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Opens (truncates) the file; false with the reason in *error when it cannot be written.
  bool Open(const std::string& path, std::string* error);
  bool IsOpen() const { return file_ != nullptr; }
  // Stamps "t" and writes the line; nothing when no file is open.
  void Record(const nlohmann::json& event);

 private:
  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace orv::lin
