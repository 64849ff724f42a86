// The registry, as the Windows backend and the simulated desktop both offer it (advapi32
// semantics; every call returns the system's result code). Only the Windows side uses it:
// the program starts at logon through StartAtLogon.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orv {

using RegKey = std::uint64_t;  // an open registry key or a predefined root

class Registry {
 public:
  virtual ~Registry() = default;
  virtual std::int32_t RegCreateKeyEx(RegKey root, const std::string& subKey, std::uint32_t access,
                                      RegKey* result) = 0;
  virtual std::int32_t RegOpenKeyEx(RegKey root, const std::string& subKey, std::uint32_t access,
                                    RegKey* result) = 0;
  // The data bytes exactly as they are to be stored (REG_SZ: UTF-16LE with a zero character).
  virtual std::int32_t RegSetValueEx(RegKey key, const std::string& valueName, std::uint32_t type,
                                     std::span<const std::uint8_t> data) = 0;
  virtual std::int32_t RegDeleteValue(RegKey key, const std::string& valueName) = 0;
  // Whether the value exists (ERROR_SUCCESS, its type in *type) or not
  // (ERROR_FILE_NOT_FOUND); the data is not read.
  virtual std::int32_t RegQueryValueEx(RegKey key, const std::string& valueName, std::uint32_t* type) = 0;
  virtual std::int32_t RegQueryInfoKey(RegKey key, std::uint32_t* subKeys, std::uint32_t* maxSubKeyLength,
                                       std::uint32_t* maxClassLength) = 0;
  // nameChars and classChars are the buffer sizes in characters, the terminator included.
  virtual std::int32_t RegEnumKeyEx(RegKey key, std::uint32_t index, std::uint32_t nameChars,
                                    std::uint32_t classChars, std::string* name) = 0;
  virtual std::int32_t RegDeleteKey(RegKey key, const std::string& subKey) = 0;
  virtual std::int32_t RegCloseKey(RegKey key) = 0;
};

}  // namespace orv
