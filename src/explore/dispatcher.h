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
  // The object the last identification described.
  const ObjectDescription& Object() const { return object_; }

  // A click made while the pointer rests can change the state of the object under it (a
  // check box toggled): a moment after the click word its states are asked again, and when
  // they changed it is read again, with its new state, once.
  void AfterClickAtRest();
  bool StateCheckPending() const { return StateCheckTicks > 0; }
  // Each tick: counts down to the second reading and makes it.
  void TickStateCheck();
  // The object whose states were last heard, and those states.
  Hwnd StatesObject = 0;
  StateSet StatesHeard;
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
  // Ticks from the click word to the second reading: long enough for the word to be heard
  // and for the program to have changed the object.
  static constexpr int kStateCheckTicks = 12;
  int StateCheckTicks = 0;
  ObjectDescription object_;
  Mouse& m_;
};

}  // namespace orv
