#include "core/version.h"

#include "orvella_version.h"

namespace orv {

const char* ProgramVersion() { return ORVELLA_VERSION; }

}  // namespace orv
