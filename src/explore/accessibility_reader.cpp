#include "explore/accessibility_reader.h"

#include "core/mouse.h"
#include "text/text.h"

namespace orv {

namespace {
constexpr int kRoleTextChars = 128;

// The text up to (not including) the first NUL character.
std::string UpToNul(std::string s) {
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}
}  // namespace

void AccessibilityReader::ReadAccessibleObject(Point point) {
  auto& access = m_.os.access;
  // Each field starts empty, so a property that cannot be read never keeps the value of
  // the object read before.
  std::unique_ptr<AccessibleObject> object = access.AccessibleObjectFromPoint(point);
  maccName.clear();
  if (object) {
    if (auto name = object->Name()) maccName = *name;
  }
  maccRole.clear();
  std::int32_t role = 0;
  if (object) {
    if (auto r = object->Role()) role = *r;
  }
  if (auto roleText = access.GetRoleText(role, kRoleTextChars)) maccRole = UpToNul(*roleText);
  maccDescription.clear();
  if (object) {
    if (auto description = object->Description()) maccDescription = *description;
  }
  maccValue.clear();
  if (object) {
    if (auto value = object->Value()) maccValue = *value;
  }
  m_.dispatcher.TopWindowCaption.clear();
  object.reset();  // released on every reading

  // The one text that stands for the object: a tree item's name, else a value, else a name.
  if (text::Contains(text::ToLower(m_.dispatcher.mOfficialClassName), "treeview")) {
    maccText = maccName;
  } else if (!text::IsBlank(maccValue)) {
    maccText = maccValue;
  } else if (!text::IsBlank(maccName)) {
    maccText = maccName;
  } else {
    maccText.clear();
  }
}

}  // namespace orv
