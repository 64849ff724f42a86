#include "explore/dispatcher.h"

#include "core/mouse.h"
#include "platform/win_constants.h"
#include "text/text.h"

namespace orv {

namespace {
constexpr int kClassNameChars = 2047;     // the class name of the window under the pointer
constexpr int kWalkClassNameChars = 512;  // class names read during the parent walk
constexpr int kMaxParentLevels = 65;

bool IsTaskBarClass(const std::string& className) {
  return text::Contains(text::ToLower(text::Trim(className)), "shell_tray");
}
}  // namespace

ClassReader ChooseClassReader(const std::string& c) {
  using text::Contains;
  if (Contains(c, "list")) {
    if (Contains(c, "view")) return ClassReader::DesktopIcon;
    if (Contains(c, "box")) return ClassReader::ListBox;
    return ClassReader::Control;
  }
  if (Contains(c, "combo") || Contains(c, "treeview")) return ClassReader::Control;
  if (Contains(c, "edit")) {
    if (Contains(c, "rich")) return ClassReader::RichEdit;
    if (Contains(c, "box") || Contains(c, "editcontrol")) return ClassReader::Edit;
    return ClassReader::Control;
  }
  if (Contains(c, "text")) return ClassReader::Edit;
  if (Contains(c, "button")) return ClassReader::Button;
  return ClassReader::Control;  // "static" and every class not known otherwise
}

void Dispatcher::IdentifyObjectUnderPointer() {
  m_.icons.IconReaderActed = false;
  m_.SetTimer1(false);
  Identify();
  // Whatever the readers did, the poll loop goes on.
  m_.SetTimer1(true);
}

bool Dispatcher::IsDesktopView(Hwnd window) const {
  return window == m_.icons.DesktopListView || window == m_.icons.DesktopViewHost;
}

void Dispatcher::Identify() {
  auto& windows = m_.os.windows;
  const Point point = m_.PointerPos;
  PreviousWindow = CurrentWindow;
  const Hwnd window = windows.WindowFromPoint(point);
  // A window whose class cannot be read (it vanished) counts as a class of no known kind.
  std::string className;
  if (auto name = windows.GetClassName(window, kClassNameChars)) className = *name;

  // The class log holds the class being inspected, so that a crash can be traced to it.
  const bool logging = m_.runStatus.RunStatus == "logging";
  if (logging) m_.badClasses.WriteClassLog(className);

  IsBadAccClass = text::Contains(m_.badClasses.BadAccClassList, ",^" + className + ",");
  IsBadClass = !IsBadAccClass && text::Contains(m_.badClasses.BadClassList, "," + className + ",");

  CurrentWindow = window;
  WasOverDesktopIcons = OverDesktopIcons;
  // Handle 0 is no window, not the icon view that was never found.
  OverDesktopIcons = window != 0 && window == m_.icons.DesktopListView;
  if (auto ctrl = m_.KeyDown(win::VK_CONTROL)) m_.CtrlDown = *ctrl;
  mOfficialClassName = className;

  if (!IsBadAccClass) {
    // A crash inside the accessibility code leaves the marked line in the log.
    if (logging) m_.badClasses.WriteClassLog("^" + className);
    m_.acc.ReadAccessibleObject(point);
    if (logging) m_.badClasses.WriteClassLog(className);
  }

  // Classes known to be dangerous, and the crash-report mode, get the safe reading only.
  if (IsBadAccClass) {
    m_.speech.SpeakIfNew(std::string(className));
    return;
  }
  if (IsBadClass) {
    m_.speech.SpeakIfNew(std::string(m_.acc.maccText));
    return;
  }
  if (m_.crashReport.CrashReportMode) {
    m_.crashReport.CrashReportStep();
    m_.speech.SpeakIfNew(std::string(m_.acc.maccText));
    return;
  }

  // The area the pointer is in.
  const std::string caption = FindCaption(window);
  if (caption != LastCaption) {
    if (caption == "TaskBar") {
      m_.prep.SpeechPrefix = "Tasck-Bar-";  // rides on the next text spoken
    } else if (!caption.empty()) {
      SpeakObjectText(caption);
    }
  }
  LastCaption = caption;
  if (TopWindowCaption.empty()) TopWindowCaption = caption;

  // A different window than at the last call.
  const std::string lowerClass = text::ToLower(className);
  std::string menuTestClass = className;
  if (window != LastWindow) {
    m_.edits.LastEditLine = -4;
    menuTestClass = lowerClass;
    m_.events.PlayEventSound("NewWindow");
    IsNewWindow = true;
  } else {
    IsNewWindow = false;
  }
  LastWindow = window;
  if (!text::Contains(lowerClass, "text") && !text::Contains(lowerClass, "edit")) m_.edits.LastEditLine = -1;

  // An open menu first; a menu class still gets its class reader.
  const bool spokeMenu = m_.menus.ReadMenuItemAtPoint(point.x, point.y, window);
  if (!text::Contains(menuTestClass, "menu") && spokeMenu) return;

  RunClassReader(ChooseClassReader(lowerClass), point.x, point.y, window);
}

std::string Dispatcher::FindCaption(Hwnd window) {
  auto& windows = m_.os.windows;
  Hwnd current = window;
  for (int level = 0; level < kMaxParentLevels; ++level) {
    const Hwnd parent = windows.GetParent(current);
    if (parent == 0) {
      // Of all top-level windows only the task bar gives a caption.
      auto className = windows.GetClassName(current, kWalkClassNameChars);
      return className && IsTaskBarClass(*className) ? "TaskBar" : "";
    }
    if (IsDesktopView(current)) return "";
    if (IsDesktopView(parent)) {
      const std::string windowText = m_.windowText.ReadWindowText(current);
      std::string className;
      if (auto name = windows.GetClassName(current, kWalkClassNameChars)) className = *name;
      if (IsTaskBarClass(className)) return "TaskBar";
      if (!text::IsBlank(windowText)) return text::Trim(windowText);
      return text::Trim(className);
    }
    current = parent;
  }
  return "";
}

void Dispatcher::RunClassReader(ClassReader reader, std::int32_t x, std::int32_t y, Hwnd window) {
  switch (reader) {
    case ClassReader::DesktopIcon:
      m_.icons.ReadDesktopIconAtPoint(x, y, window);
      break;
    case ClassReader::ListBox:
      m_.listBoxes.ReadListBoxItemAtPoint(x, y, window);
      break;
    case ClassReader::RichEdit:
      m_.edits.ReadRichEditLineAtPoint(x, y, window);
      break;
    case ClassReader::Edit:
      m_.edits.ReadEditLineAtPoint(x, y, window);
      break;
    case ClassReader::Button:
      m_.controls.DescribeButton(x, y, window);
      break;
    case ClassReader::Control:
      m_.controls.DescribeControl(window);
      break;
  }
}

void Dispatcher::SpeakObjectText(std::string text) {
  // The first line only (the line end itself stays), and at most 133 characters.
  if (auto lf = text.find('\n'); lf != std::string::npos) text.resize(lf + 1);
  if (auto cr = text.find('\r'); cr != std::string::npos) text.resize(cr + 1);
  if (text::Length(text) > 133) text = text::Left(text, 133);
  if (text == mOfficialClassName || text::IsBlank(text)) {
    if (!OverDesktopIcons && !text::IsBlank(mOfficialClassName)) {
      m_.speech.SpeakIfNew("It is a " + m_.prep.GetSpokenClassName());
    }
    return;
  }
  m_.speech.SpeakIfNew(text);
}

}  // namespace orv
