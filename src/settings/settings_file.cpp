#include "settings/settings_file.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: the settings file lands with the settings and commands work.
void SettingsFile::WriteSettings() {}
void SettingsFile::ReadSettings() {}
void SettingsFile::ReadSapiSelection() {}

}  // namespace orv
