// The mouse button messages that the Windows click hook hands on, in the program's words.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace orv::windows {

// The button event a WM_ button message stands for; nullopt for any other message.
std::optional<ButtonEvent> ButtonEventForMessage(std::uint32_t message);

}  // namespace orv::windows
