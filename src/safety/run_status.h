// The run status file "\status.txt" and the crash question at start-up.
#pragma once

#include <string>

namespace orv {

class Mouse;

class RunStatusCheck {
 public:
  explicit RunStatusCheck(Mouse& m) : m_(m) {}

  // "normal", "logging" or "running"; "logging" switches the class log on.
  std::string RunStatus;

  void CheckRunStatusAtStartup();
  // Replaces the status file's content with one line.
  void WriteStatus(const std::string& word);

 private:
  Mouse& m_;
};

}  // namespace orv
