// The accessible object under the pointer: name, role, description, value.
#pragma once

#include <string>

#include "platform/platform.h"

namespace orv {

class Mouse;

class AccessibilityReader {
 public:
  explicit AccessibilityReader(Mouse& m) : m_(m) {}

  std::string maccName;
  std::string maccRole;
  std::string maccDescription;
  std::string maccValue;
  std::string maccText;

  void ReadAccessibleObject(Point point);

 private:
  Mouse& m_;
};

}  // namespace orv
