// A Windows class name in words, as the program says it over the simulated desktop: the
// Windows side's class-word rules around the speech layer's preparation of a text.
#pragma once

#include <string>

#include "platform/windows/windows_classes.h"
#include "speech/text_preparation.h"

namespace orv {

inline std::string SpokenClassNameFor(const std::string& className, bool spelling) {
  return ClassNameInWords(className, [spelling](const std::string& t) { return PrepareSpeechText(t, spelling); });
}

}  // namespace orv
