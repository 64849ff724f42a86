// AT-SPI's roles and states in the program's own words. The role's number is AT-SPI's
// enumeration, which keeps its numbers from release to release; its display name does not
// ("push button" is "button" from AT-SPI 2.56 on), so the words here are the program's own,
// the same on every release.
#pragma once

#include <cstdint>
#include <string>

#include "platform/reading.h"

namespace orv::lin {

// The role words for an AT-SPI role number ("push button", "check box"); "" for a number
// AT-SPI does not define.
const char* AtspiRoleWords(std::int32_t role);
// The program's role for an AT-SPI role number.
orv::Role RoleOfAtspi(std::int32_t role);

// AT-SPI's state numbers the program reads, as bits of the helper's state mask (bit N for
// state N).
namespace atspi_state {
inline constexpr int kChecked = 4;
inline constexpr int kEnabled = 8;
inline constexpr int kExpandable = 9;
inline constexpr int kExpanded = 10;
inline constexpr int kPressed = 20;
inline constexpr int kSensitive = 24;
inline constexpr int kIndeterminate = 32;
inline constexpr int kCheckable = 41;
inline constexpr int kLastDefined = 44;
}  // namespace atspi_state

// The states a user needs to hear, from the helper's state mask and the role.
orv::StateSet StatesOfAtspi(std::int32_t role, std::uint64_t stateMask);

}  // namespace orv::lin
