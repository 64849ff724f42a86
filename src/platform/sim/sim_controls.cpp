// The control kinds of the simulated desktop, registered by name for scenarios.
#include "platform/sim/sim_desktop.h"

namespace orv::sim {

void RegisterBuiltinControls() {}

}  // namespace orv::sim
