#include "safety/crash_report.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: the crash report lands with the crash-safety work.
void CrashReport::mnuTroubleCrashReport_Click() {}
void CrashReport::CrashReportStep() {}

}  // namespace orv
