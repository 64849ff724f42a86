#include "tones/event_sounds.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: the event sounds land with the tones work.
void EventSounds::PlayEventSound(const std::string&) {}
void EventSounds::StopEventSound() {}

}  // namespace orv
