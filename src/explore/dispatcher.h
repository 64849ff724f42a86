// The identification of the object under the pointer, and the readers' speaking rule.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace orv {

class Mouse;

class Dispatcher {
 public:
  explicit Dispatcher(Mouse& m) : m_(m) {}

  Hwnd PreviousWindow = 0;
  Hwnd CurrentWindow = 0;
  std::string mOfficialClassName;
  bool WasOverDesktopIcons = false;
  bool OverDesktopIcons = false;
  bool IsBadClass = false;
  bool IsBadAccClass = false;
  bool IsNewWindow = false;
  std::string TopWindowCaption;
  Hwnd LastWindow = 0;
  std::string LastCaption;

  void IdentifyObjectUnderPointer();
  // The common speaking rule of every reader.
  void SpeakObjectText(std::string text);

 private:
  Mouse& m_;
};

}  // namespace orv
