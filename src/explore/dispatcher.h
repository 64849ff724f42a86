// The identification of the object under the pointer, and the readers' speaking rule.
#pragma once

#include <cstdint>
#include <string>

#include "platform/reading.h"

namespace orv {

class Mouse;

// What a reader's text is cut to before it is spoken: its first line, without the line
// break (a CR LF pair, a lone CR or a lone LF), and at most 133 characters.
std::string FirstLineForSpeech(std::string text);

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
  // Each reading of an accessible object starts the top window's caption afresh: the next
  // area found gives it.
  void ForgetTopWindowCaption() { TopWindowCaption.clear(); }
  Hwnd LastWindow = 0;
  std::string LastCaption;
  // The top-level window the last identification's parent walk reached (0 when the walk
  // ended elsewhere: the task bar, the desktop, a window on the desktop, a safe mode).
  Hwnd TopLevelWindow = 0;

  // Called on every moving tick; switches Timer1 off while it runs and on again on every
  // way out.
  void IdentifyObjectUnderPointer();
  // The common speaking rule of every reader.
  void SpeakObjectText(std::string text);
  // The caption of the top-level window under the pointer, for the Ctrl+Shift
  // announcement over an ordinary program's window; "" when the walk found none.
  std::string TopLevelCaption();

 private:
  void Identify();
  // The caption of the area the window lies in: "TaskBar", the text (else the class) of a
  // window on the desktop, or "". Finding it also notes the top-level window reached.
  std::string FindCaption(Hwnd window);
  void RunClassReader(ObjectKind kind, std::int32_t x, std::int32_t y, Hwnd window);
  Mouse& m_;
};

}  // namespace orv
