#include "safety/bad_classes.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: learning and loading land with the crash-safety work.
void BadClasses::LearnBadClass() {}
void BadClasses::LoadBadClasses() {}

void BadClasses::WriteClassLog(const std::string& line) {
  m_.os.files.WriteFile(m_.ProgramFile("ClassName.txt"), line + "\r\n");
}

}  // namespace orv
