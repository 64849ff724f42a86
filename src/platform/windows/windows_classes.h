// What a window's class tells of the object it is: the reading it gets, its role, the
// reading rules its class sets, and the class in words. Window classes are told apart
// without regard to case; the words inside them ("list", "edit", "menu", "button") are all
// the Windows side has to go on for programs whose accessible objects say little.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/reading.h"

namespace orv {

// The class reader a window's lower-case class name chooses. A multi-line "Edit" (Notepad's
// text, every standard text field of several lines) is read line by line and word by word;
// a single-line one is described with its label and content.
ObjectKind ChooseClassReader(const std::string& lowerClassName, bool multiLine = false);

// The description of a window of this class (object, window and kind as for a single-line
// field; the caller adds the handles).
ObjectDescription DescribeWindowClass(const std::string& className);

// Whether an accessible object of this role (ROLE_SYSTEM_...) has states a user needs to hear,
// and those states from its state bits (STATE_SYSTEM_...).
bool RoleHasStates(std::int32_t role);
StateSet StatesFromAccessible(std::int32_t role, std::int32_t stateBits);

// A window class name in words, with `prepare` rewriting the text for speech in between
// ("ComboLBox": "open combo box", "Shell_TrayWnd": "Tasck-Bar").
std::string ClassNameInWords(const std::string& className, const std::function<std::string(const std::string&)>& prepare);

}  // namespace orv
