#include "platform/linux/event_log.h"

#include <cerrno>
#include <cstring>

namespace orv::lin {

EventLog::~EventLog() {
  if (file_) std::fclose(file_);
}

bool EventLog::Open(const std::string& path, std::string* error) {
  if (file_) std::fclose(file_);
  // "e": close-on-exec, so that no program started from here holds the log open.
  file_ = std::fopen(path.c_str(), "we");
  if (!file_) {
    if (error) *error = "cannot write the log " + path + ": " + std::strerror(errno);
    return false;
  }
  start_ = std::chrono::steady_clock::now();
  return true;
}

void EventLog::Record(const nlohmann::json& event) {
  if (!file_) return;
  nlohmann::json out;
  const auto since = std::chrono::steady_clock::now() - start_;
  out["t"] = std::chrono::duration<double, std::milli>(since).count();
  for (const auto& [k, v] : event.items()) out[k] = v;
  // Texts from other programs may hold bytes that are not UTF-8: they are written replaced.
  const std::string line = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

}  // namespace orv::lin
