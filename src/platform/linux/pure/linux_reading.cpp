#include "platform/linux/pure/linux_reading.h"

#include <cctype>

#include "platform/linux/pure/answer_reading.h"
#include "platform/linux/pure/atspi_roles.h"
#include "text/text.h"

namespace orv::lin {

std::uint64_t HandleFor(const std::string& key) {
  std::uint64_t h = 1469598103934665603ull;
  for (const unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h &= 0x7FFFFFFFFFFFFFFFull;
  return h == 0 ? 1 : h;
}

std::string ClassForRole(const std::string& roleWords) {
  std::string out;
  bool upper = true;
  for (const char c : roleWords) {
    if (c == ' ' || c == '-' || c == '_') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

std::string ClassKeyOf(const AccessibleAtPoint& a) {
  std::string application = text::Trim(a.application);
  if (application.empty() && a.pid != 0) application = "pid " + std::to_string(a.pid);
  std::string key;
  for (const char c : application) {
    key += (c == ',' || c == '^' || c == '\r' || c == '\n' || c == '/') ? '_' : c;
  }
  const std::string className = ClassForRole(AtspiRoleWords(a.role));
  return key.empty() ? className : key + "/" + className;
}

orv::ObjectDescription DescribeAnswer(const AccessibleAtPoint& a,
                                      const std::function<Hwnd(const std::string&)>& handleFor) {
  using orv::Role;
  orv::ObjectDescription d;
  if (a.status != LookupStatus::Found) {
    // A window with nothing to read in it (its application is not on the bus, or did not
    // answer): the window itself, of no known class.
    if (a.status != LookupStatus::NoWindow) {
      d.window = d.object = handleFor(a.windowId != 0 ? "top\x1f" + std::to_string(a.windowId)
                                                      : "top\x1f" + std::to_string(a.pid) + "\x1f" + a.windowTitle);
    }
    return d;
  }
  d.window = handleFor(ObjectWindowKey(a));
  d.object = a.objectId.empty() ? d.window : handleFor("obj\x1f" + a.objectId);
  d.role = RoleOfAtspi(a.role);
  d.className = ClassForRole(AtspiRoleWords(a.role));
  d.classKey = ClassKeyOf(a);
  d.kind = ReadingKindOf(a);
  d.keepsLine = d.kind == orv::ObjectKind::TextField || orv::IsTextRole(d.role);
  switch (d.role) {
    case Role::Menu:
    case Role::MenuBar:
    case Role::MenuItem:
    case Role::CheckMenuItem:
    case Role::RadioMenuItem:
      d.menu = orv::MenuClass::Yes;
      break;
    default:
      break;
  }
  switch (d.role) {
    // Their value is a state or a number, not what they say (a toolbar button's "0").
    case Role::Button:
    case Role::ToggleButton:
    case Role::CheckBox:
    case Role::RadioButton:
    case Role::MenuItem:
    case Role::CheckMenuItem:
    case Role::RadioMenuItem:
    case Role::PageTab:
    case Role::TreeItem:
      d.nameStandsForIt = true;
      break;
    default:
      break;
  }
  d.ctrlSaysClass = d.role == Role::ComboBox;
  return d;
}

const std::optional<AccessibleAtPoint>& LinuxReading::At(Point p) {
  if (haveAnswer_ && answerPoint_ == p) return answer_;
  haveAnswer_ = true;
  answerPoint_ = p;
  answer_.reset();
  if (lookUp_) answer_ = lookUp_(p);
  return answer_;
}

Hwnd LinuxReading::TopHandle() const {
  if (!answer_ || answer_->status == LookupStatus::NoWindow) return 0;
  if (answer_->windowId != 0) return HandleFor("top\x1f" + std::to_string(answer_->windowId));
  return HandleFor("top\x1f" + std::to_string(answer_->pid) + "\x1f" + answer_->windowTitle);
}

Hwnd LinuxReading::WindowHandle() const {
  if (!answer_) return 0;
  const std::string key = ObjectWindowKey(*answer_);
  return key.empty() ? 0 : HandleFor(key);
}

ObjectDescription LinuxReading::DescribeAt(Point screen) {
  const auto& a = At(screen);
  keptLast_ = false;
  // The helper could not tell (still busy with a lookup it had to give up on), or the
  // application answered late over the window of the object found last (its lookups take
  // about as long as the helper waits, so that it answers one in time and the next late):
  // nothing new is known, and the object read last is kept, with nothing to read, so that
  // neither the new window's sound nor the window's title come at every tick.
  if (!a || (a->status == LookupStatus::Unanswered && lastFoundTop_ != 0 && TopHandle() == lastFoundTop_)) {
    ObjectDescription kept;
    kept.window = last_.window;
    kept.object = last_.object;
    kept.keepsLine = last_.keepsLine;
    keptLast_ = true;
    return kept;
  }
  last_ = DescribeAnswer(*a, [](const std::string& key) { return HandleFor(key); });
  lastFoundTop_ = a->status == LookupStatus::Found ? TopHandle() : 0;
  return last_;
}

AccessibleProperties LinuxReading::AccessibleAt(Point screen) {
  const auto& a = At(screen);
  AccessibleProperties out;
  if (!a || a->status != LookupStatus::Found) return out;
  out.name = a->name;
  // The role's words from its number: Ctrl says them, the readers tell menus, scroll bars
  // and buttons by them, the same on every release.
  out.role = AtspiRoleWords(a->role);
  out.description = a->description;
  out.value = a->value.value_or("");
  out.states = StatesOfAtspi(a->role, a->states);
  return out;
}

WindowArea LinuxReading::AreaOf(Hwnd window, const DesktopView&) {
  if (window == 0 || !answer_) return {};
  return AreaOfAnswer(*answer_, TopHandle());
}

std::string LinuxReading::WindowText(Hwnd window) {
  if (window != 0 && window == TopHandle()) return answer_->windowTitle;
  return "";
}

std::string LinuxReading::AncestorCaption(Hwnd window, Hwnd) {
  return Answered(window) ? CaptionOf(*answer_) : "";
}

// The icons of a window of the desktop type (a file manager draws the desktop's icons in
// one) are the desktop's icon view, whenever such a window comes.
DesktopView LinuxReading::FindDesktopView() {
  const Hwnd icons = HandleFor(kDesktopIconsKey);
  return DesktopView{icons, icons};
}

std::optional<std::string> LinuxReading::MenuItemAt(Point screen, Hwnd, const AccessibleSeen&) {
  const auto& a = At(screen);
  return a ? MenuItemOf(*a) : std::nullopt;
}

// The role's words, as the program has always said them ("It is a push button").
std::string LinuxReading::ClassInWords(const std::string& className, const PrepareText& prepare) {
  return text::ToLower(prepare(className));
}

bool LinuxReading::IsScrollBar(const AccessibleProperties& object) { return object.role == "scroll bar"; }

std::optional<double> LinuxReading::ThumbPositionOf(const AccessibleProperties&) {
  return answer_ ? ThumbPositionOfAnswer(*answer_) : std::nullopt;
}

ListPosition LinuxReading::ListEntryAt(Point screen, Hwnd) {
  const auto& a = At(screen);
  return a ? ListPositionOf(*a) : ListPositionOf({});
}

std::optional<std::string> LinuxReading::ListEntryText(Hwnd list, std::int32_t index) {
  if (!Answered(list) || !answer_->entry || ListPositionOf(*answer_).index != index) return std::nullopt;
  return answer_->name;
}

IconPosition LinuxReading::IconAt(Point screen, Hwnd) {
  const auto& a = At(screen);
  return a ? IconPositionOf(*a) : IconPosition{};
}

std::string LinuxReading::IconText(Hwnd view, std::int32_t item) {
  if (!Answered(view) || !answer_->entry || IconPositionOf(*answer_).item != item || item < 0) return "";
  return answer_->name;
}

FieldLine LinuxReading::FieldLineAt(Point screen, Hwnd, const AccessibleSeen&, std::int32_t) {
  const auto& a = At(screen);
  return a ? FieldLineOf(*a) : FieldLine{};
}

DocumentLine LinuxReading::DocumentLineAt(Point screen, Hwnd, const AccessibleSeen& object) {
  const FieldLine line = FieldLineAt(screen, 0, object, 0);
  DocumentLine out;
  out.at = line.at;
  out.nextLineStart = line.nextLineStart;
  out.accessibleText = object.text;
  return out;
}

}  // namespace orv::lin
