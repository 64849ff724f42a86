#include "platform/windows/start_at_logon.h"

#include "platform/windows/win_constants.h"

namespace orv::windows {

std::string RegistryStartAtLogon::RunCommandLine() const {
  std::string line(1, '"');
  line += executablePath_();
  line += '"';
  return line;
}

LogonEntry RegistryStartAtLogon::Installed(LogonScope scope) {
  const auto exists = layer_.RegistryValueExists(KeyOf(scope), kValueName);
  if (!exists) return LogonEntry::Unknown;
  return *exists ? LogonEntry::Present : LogonEntry::Absent;
}

bool RegistryStartAtLogon::Install(LogonScope scope) {
  layer_.SetRegistryValue(KeyOf(scope), kValueName, RunCommandLine());
  return !layer_.Error.Failed();
}

LogonEntry RegistryStartAtLogon::Remove(LogonScope scope) {
  layer_.DeleteRegistryEntry(KeyOf(scope), std::string(kValueName));
  const auto& error = layer_.Error;
  // A value that was not there has gone all the same.
  if (!error.Failed() || error.Number == static_cast<std::uint32_t>(win::ERROR_FILE_NOT_FOUND)) return LogonEntry::Absent;
  return Installed(scope);
}

}  // namespace orv::windows
