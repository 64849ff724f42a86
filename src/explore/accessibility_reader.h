// The accessible object under the pointer: name, role, description, value.
#pragma once

#include <string>

#include "platform/reading.h"

namespace orv {

class Mouse;

class AccessibilityReader {
 public:
  explicit AccessibilityReader(Mouse& m) : m_(m) {}

 private:
  // The object as the readers are handed it; the fields below name its parts.
  AccessibleSeen seen_;

 public:
  std::string& maccName = seen_.properties.name;
  std::string& maccRole = seen_.properties.role;
  std::string& maccDescription = seen_.properties.description;
  std::string& maccValue = seen_.properties.value;
  std::string& maccText = seen_.text;

  void ReadAccessibleObject(Point point);
  const AccessibleSeen& Seen() const { return seen_; }
  const AccessibleProperties& Properties() const { return seen_.properties; }

 private:
  Mouse& m_;
};

}  // namespace orv
