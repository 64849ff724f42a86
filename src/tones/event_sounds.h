// Event sounds: short notes on channel 12 marking screen events.
#pragma once

#include <string>

namespace orv {

class Mouse;

class EventSounds {
 public:
  explicit EventSounds(Mouse& m) : m_(m) {}

  void PlayEventSound(const std::string& name);
  void StopEventSound();

 private:
  Mouse& m_;
};

}  // namespace orv
