#include "explore/dispatcher.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: identification lands with the screen exploration work.
void Dispatcher::IdentifyObjectUnderPointer() {}
void Dispatcher::SpeakObjectText(std::string) {}

}  // namespace orv
