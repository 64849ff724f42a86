#include "safety/run_status.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: the status check lands with the crash-safety work.
void RunStatusCheck::CheckRunStatusAtStartup() {}

void RunStatusCheck::WriteStatus(const std::string& word) {
  m_.os.files.WriteFile(m_.ProgramFile("status.txt"), word + "\r\n");
}

}  // namespace orv
