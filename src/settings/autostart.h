// Start with Windows: the "Orvella" value under the machine-wide Run key, holding the
// quoted full path of the running executable.
#pragma once

#include <string>

namespace orv {

class Mouse;

class AutoStart {
 public:
  explicit AutoStart(Mouse& m) : m_(m) {}

  static constexpr const char* kRunKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  static constexpr const char* kValueName = "Orvella";

  void mnuProgramMakeAutoStart_Click();
  void mnuProgramMakeNotAutoStart_Click();

  // What the Run value holds: the executable's full path in quotes, so that Windows starts
  // this program and no other of the same name, whatever the path's blanks.
  std::string RunCommandLine();

 private:
  void SetRunValue();
  Mouse& m_;
};

}  // namespace orv
