// The identification of the object under the pointer, and the readers' speaking rule.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace orv {

class Mouse;

// The one class reader an identification hands the point to, chosen from the lower-case
// class name of the window under the pointer.
enum class ClassReader {
  DesktopIcon,   // ReadDesktopIconAtPoint
  ListBox,       // ReadListBoxItemAtPoint
  RichEdit,      // ReadRichEditLineAtPoint
  Edit,          // ReadEditLineAtPoint
  Button,        // DescribeButton
  Control,       // DescribeControl
};
ClassReader ChooseClassReader(const std::string& lowerClassName);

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

  // Called on every moving tick; switches Timer1 off while it runs and on again on every
  // way out.
  void IdentifyObjectUnderPointer();
  // The common speaking rule of every reader.
  void SpeakObjectText(std::string text);

 private:
  void Identify();
  // The caption of the area the window lies in: "TaskBar", the text (else the class) of a
  // window on the desktop, or "".
  std::string FindCaption(Hwnd window);
  bool IsDesktopView(Hwnd window) const;
  void RunClassReader(ClassReader reader, std::int32_t x, std::int32_t y, Hwnd window);
  Mouse& m_;
};

}  // namespace orv
