// The settings file "\ORV.ini" in the program's folder.
#pragma once

#include <string>

namespace orv {

class Mouse;

class SettingsFile {
 public:
  explicit SettingsFile(Mouse& m) : m_(m) {}

  bool StandAlone = false;

  void WriteSettings();
  void ReadSettings();
  void ReadSapiSelection();

 private:
  Mouse& m_;
};

}  // namespace orv
