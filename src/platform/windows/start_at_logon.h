// Starting at logon on Windows: the "Orvella" value under a Run key, holding the quoted full
// path of the running executable. The machine-wide key starts the program for every user;
// an account without administrator rights cannot write it, and has its own Run key, which
// starts the program when that account logs on.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "platform/windows/registry_layer.h"

namespace orv::windows {

class RegistryStartAtLogon final : public StartAtLogon {
 public:
  static constexpr const char* kRunKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  static constexpr const char* kUserRunKey = "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  static constexpr const char* kValueName = "Orvella";

  // executablePath gives the running executable's full path when a value is written.
  RegistryStartAtLogon(Registry& registry, std::function<std::string()> executablePath)
      : layer_(registry), executablePath_(std::move(executablePath)) {}

  bool Install(LogonScope scope) override;
  LogonEntry Remove(LogonScope scope) override;
  LogonEntry Installed(LogonScope scope) override;

  // What the Run value holds: the executable's full path in quotes, so that Windows starts
  // this program and no other of the same name, whatever the path's blanks.
  std::string RunCommandLine() const;
  // The layer the values are written through; its Error tells the last call's outcome.
  RegistryLayer& Layer() { return layer_; }

 private:
  static const char* KeyOf(LogonScope scope) { return scope == LogonScope::EveryUser ? kRunKey : kUserRunKey; }
  RegistryLayer layer_;
  std::function<std::string()> executablePath_;
};

}  // namespace orv::windows
