// The run status file "\status.txt" and the crash question at start-up.
//
// Start-up writes "running" (or "logging" in the careful-notes mode) and a clean end
// writes "stopped", so at the next start any other word means the last run did not end
// cleanly.
#pragma once

#include <string>

namespace orv {

class Mouse;

class RunStatusCheck {
 public:
  explicit RunStatusCheck(Mouse& m) : m_(m) {}

  static constexpr const char* kFileName = "status.txt";

  // "normal", "logging" or "running"; "logging" switches the class log on.
  std::string RunStatus;

  // Reads how the last run ended, asks whether it crashed, switches the careful-notes
  // mode on or learns the class that crashed it, and loads the lists of classes to avoid.
  void CheckRunStatusAtStartup();
  // Replaces the status file's content with one line.
  void WriteStatus(const std::string& word);
  // Ends the process on the user's word (terms declined, no MIDI wanted): the run ended
  // cleanly, so the next start asks nothing about a crash. Never returns.
  void EndOnPurpose();

 private:
  Mouse& m_;
};

}  // namespace orv
