#include "explore/dispatcher.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "core/mouse.h"
#include "explore/accessibility_reader.h"
#include "explore/control_descriptions.h"
#include "explore/desktop_icons.h"
#include "explore/edit_reader.h"
#include "explore/list_box_reader.h"
#include "explore/menu_reader.h"
#include "platform/reading.h"
#include "safety/bad_classes.h"
#include "safety/crash_report.h"
#include "safety/run_status.h"
#include "speech/speech_engine.h"
#include "speech/text_preparation.h"
#include "tones/event_sounds.h"
#include "text/text.h"

namespace orv {

std::string FirstLineForSpeech(std::string text) {
  // The line break itself never reaches the engine: "Dear friend" and "Dear friend" + CR
  // would otherwise both be new, and a spelled line would end in a spoken blank.
  if (auto end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
  if (text::Length(text) > 133) text = text::Left(text, 133);
  return text;
}

void Dispatcher::IdentifyObjectUnderPointer() {
  m_.icons.StartIdentification();
  m_.SetTimer1(false);
  try {
    Identify();
  } catch (const std::bad_alloc&) {
    // Another program's answer asked for more memory than there is (a text of hundreds of
    // megabytes): this identification ends here, the program goes on.
  } catch (const std::length_error&) {
  }
  // Whatever the readers did, the poll loop goes on.
  m_.SetTimer1(true);
}

void Dispatcher::Identify() {
  auto& reading = m_.os.reading;
  const Point point = m_.PointerPos;
  reading.BeginReading();
  PreviousWindow = CurrentWindow;
  TopLevelWindow = 0;
  // An object whose class cannot be read (it vanished) counts as a class of no known kind.
  object_ = reading.DescribeAt(point);
  const Hwnd window = object_.window;
  const std::string& classKey = object_.classKey;

  // The class log holds the class being inspected, so that a crash can be traced to it.
  const bool logging = m_.runStatus.RunStatus == "logging";
  if (logging) m_.badClasses.WriteClassLog(classKey);

  IsBadAccClass = text::Contains(m_.badClasses.BadAccClassList, ",^" + classKey + ",");
  IsBadClass = !IsBadAccClass && text::Contains(m_.badClasses.BadClassList, "," + classKey + ",");

  CurrentWindow = window;
  WasOverDesktopIcons = OverDesktopIcons;
  // Handle 0 is no window, not the icon view that was never found.
  OverDesktopIcons = window != 0 && window == m_.icons.DesktopListView;
  if (auto ctrl = m_.KeyDown(Key::Control)) m_.CtrlDown = *ctrl;
  mOfficialClassName = object_.className;

  if (!IsBadAccClass) {
    // A crash inside the accessibility code leaves the marked line in the log.
    if (logging) m_.badClasses.WriteClassLog("^" + classKey);
    m_.acc.ReadAccessibleObject(point);
    if (logging) m_.badClasses.WriteClassLog(classKey);
    StatesObject = object_.object;
    StatesHeard = m_.acc.Properties().states;
  }

  // Classes known to be dangerous, and the crash-report mode, get the safe reading only,
  // cut like every other reading (a document's accessible text is the whole document).
  if (IsBadAccClass) {
    m_.speech.SpeakIfNew(FirstLineForSpeech(object_.className), TextOrigin::Program);
    return;
  }
  if (IsBadClass) {
    m_.speech.SpeakIfNew(FirstLineForSpeech(m_.acc.maccText));
    return;
  }
  if (m_.crashReport.CrashReportMode) {
    m_.crashReport.CrashReportStep();
    m_.speech.SpeakIfNew(FirstLineForSpeech(m_.acc.maccText));
    return;
  }

  // The area the pointer is in.
  const std::string caption = FindCaption(window);
  if (caption != LastCaption) {
    if (caption == "TaskBar") {
      m_.prep.PrefixNextText("Tasck-Bar-");
    } else if (!caption.empty()) {
      SpeakObjectText(caption);
    }
  }
  LastCaption = caption;
  if (TopWindowCaption.empty()) TopWindowCaption = caption;

  // A different window than at the last call.
  bool menuClass = object_.menu == MenuClass::Yes;
  if (window != LastWindow) {
    m_.edits.ForgetLine(EditReader::LineForgotten::NewWindow);
    if (LastWindow == m_.listBoxes.LastListBox) m_.listBoxes.LeftTheList();
    menuClass = menuClass || object_.menu == MenuClass::OnlyWhenNew;
    m_.events.PlayEventSound("NewWindow");
    IsNewWindow = true;
  } else {
    IsNewWindow = false;
  }
  LastWindow = window;
  if (!object_.keepsLine) m_.edits.ForgetLine(EditReader::LineForgotten::OutsideText);

  // A program that does not answer is left alone until it does; meanwhile its window is
  // named by its class.
  if (!reading.Answering(window)) {
    SpeakObjectText("");
    return;
  }

  // An open menu first; a menu class still gets its class reader.
  const bool spokeMenu = m_.menus.ReadMenuItemAtPoint(point.x, point.y, window);
  if (!menuClass && spokeMenu) return;

  RunClassReader(reading.ConfirmKind(object_), point.x, point.y, window);
}

namespace {
// Objects whose states a click changes, whatever states they had when they were read.
bool ClickChangesStates(Role role) {
  switch (role) {
    case Role::ToggleButton:
    case Role::CheckBox:
    case Role::RadioButton:
    case Role::CheckMenuItem:
    case Role::RadioMenuItem:
    case Role::TreeItem:
    case Role::ComboBox:
      return true;
    default:
      return false;
  }
}
}  // namespace

void Dispatcher::AfterClickAtRest() {
  if (StatesObject == 0 || StatesObject != object_.object) return;
  if (StatesHeard.empty() && !ClickChangesStates(object_.role)) return;
  StateCheckTicks = kStateCheckTicks;
}

void Dispatcher::TickStateCheck() {
  if (StateCheckTicks == 0 || --StateCheckTicks > 0) return;
  // Moving or settling, the next identification reads the object, its state with it.
  if (m_.PointerActive || StatesObject == 0) return;
  auto& reading = m_.os.reading;
  const Point point = m_.PointerPos;
  reading.BeginReading();
  const ObjectDescription now = reading.DescribeAt(point);
  if (now.object != StatesObject) return;
  // Objects kept from the accessibility layer are not asked again.
  if (text::Contains(m_.badClasses.BadAccClassList, ",^" + now.classKey + ",")) return;
  if (reading.AccessibleAt(point).states == StatesHeard) return;
  // Read as any identification reads it, so that the object is heard with its new state and
  // the next reading of it says nothing new.
  IdentifyObjectUnderPointer();
}

std::string Dispatcher::TopLevelCaption() {
  if (TopLevelWindow == 0) return "";
  return text::Trim(m_.os.reading.WindowText(TopLevelWindow));
}

std::string Dispatcher::FindCaption(Hwnd window) {
  WindowArea area = m_.os.reading.AreaOf(window, m_.icons.View());
  TopLevelWindow = area.topLevel;
  switch (area.place) {
    case WindowArea::Place::TaskBar:
      return "TaskBar";
    case WindowArea::Place::OnDesktop:
      return std::move(area.caption);
    case WindowArea::Place::Elsewhere:
      break;
  }
  return "";
}

void Dispatcher::RunClassReader(ObjectKind kind, std::int32_t x, std::int32_t y, Hwnd window) {
  switch (kind) {
    case ObjectKind::Icon:
      m_.icons.ReadDesktopIconAtPoint(x, y, window);
      break;
    case ObjectKind::ListEntry:
      m_.listBoxes.ReadListBoxItemAtPoint(x, y, window);
      break;
    case ObjectKind::Document:
      m_.edits.ReadRichEditLineAtPoint(x, y, window);
      break;
    case ObjectKind::TextField:
      m_.edits.ReadEditLineAtPoint(x, y, window);
      break;
    case ObjectKind::Button:
      m_.controls.DescribeButton(x, y, window);
      break;
    case ObjectKind::Other:
      m_.controls.DescribeControl(window);
      break;
  }
}

void Dispatcher::SpeakObjectText(std::string text) {
  text = FirstLineForSpeech(std::move(text));
  if (text == mOfficialClassName || text::IsBlank(text)) {
    if (!OverDesktopIcons && !text::IsBlank(mOfficialClassName)) {
      m_.speech.SpeakIfNew("It is a " + m_.prep.GetSpokenClassName(), TextOrigin::Program);
    }
    return;
  }
  m_.speech.SpeakIfNew(text);
}

}  // namespace orv
