// The registry (advapi32, wide functions). REG_SZ data arrives from the program already
// as UTF-16LE bytes with the terminating zero character.
#include "platform/win32/internal.h"

namespace orv::win32 {

namespace {
HKEY ToKey(RegKey key) {
  return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(RegistryHandleBits(key, kPointerBits)));
}
RegKey FromKey(HKEY key) { return static_cast<RegKey>(reinterpret_cast<std::uintptr_t>(key)); }
}  // namespace

std::int32_t W32Registry::RegCreateKeyEx(RegKey root, const std::string& subKey, std::uint32_t access,
                                         RegKey* result) {
  const std::wstring sub = Wide(subKey);
  wchar_t noClass[1] = {L'\0'};
  HKEY key = nullptr;
  const LONG r = RegCreateKeyExW(ToKey(root), sub.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE, access, nullptr,
                                 &key, nullptr);
  if (r == ERROR_SUCCESS && result) *result = FromKey(key);
  return r;
}

std::int32_t W32Registry::RegOpenKeyEx(RegKey root, const std::string& subKey, std::uint32_t access, RegKey* result) {
  const std::wstring sub = Wide(subKey);
  HKEY key = nullptr;
  const LONG r = RegOpenKeyExW(ToKey(root), sub.c_str(), 0, access, &key);
  if (r == ERROR_SUCCESS && result) *result = FromKey(key);
  return r;
}

std::int32_t W32Registry::RegSetValueEx(RegKey key, const std::string& valueName, std::uint32_t type,
                                        std::span<const std::uint8_t> data) {
  const std::wstring name = Wide(valueName);
  return RegSetValueExW(ToKey(key), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
}

std::int32_t W32Registry::RegDeleteValue(RegKey key, const std::string& valueName) {
  const std::wstring name = Wide(valueName);
  return RegDeleteValueW(ToKey(key), name.c_str());
}

std::int32_t W32Registry::RegQueryValueEx(RegKey key, const std::string& valueName, std::uint32_t* type) {
  const std::wstring name = Wide(valueName);
  DWORD found = 0;
  const LONG r = RegQueryValueExW(ToKey(key), name.c_str(), nullptr, &found, nullptr, nullptr);
  if (r == ERROR_SUCCESS && type) *type = found;
  return r;
}

std::int32_t W32Registry::RegQueryInfoKey(RegKey key, std::uint32_t* subKeys, std::uint32_t* maxSubKeyLength,
                                          std::uint32_t* maxClassLength) {
  std::vector<wchar_t> className(1024, L'\0');
  DWORD classChars = static_cast<DWORD>(className.size());
  DWORD count = 0, longest = 0, longestClass = 0;
  const LONG r = RegQueryInfoKeyW(ToKey(key), className.data(), &classChars, nullptr, &count, &longest, &longestClass,
                                  nullptr, nullptr, nullptr, nullptr, nullptr);
  if (r == ERROR_SUCCESS) {
    if (subKeys) *subKeys = count;
    if (maxSubKeyLength) *maxSubKeyLength = longest;
    if (maxClassLength) *maxClassLength = longestClass;
  }
  return r;
}

std::int32_t W32Registry::RegEnumKeyEx(RegKey key, std::uint32_t index, std::uint32_t nameChars,
                                       std::uint32_t classChars, std::string* name) {
  std::vector<wchar_t> nameBuffer(std::max<std::uint32_t>(nameChars, 1), L'\0');
  std::vector<wchar_t> classBuffer(std::max<std::uint32_t>(classChars, 1), L'\0');
  DWORD nameLength = nameChars;
  DWORD classLength = classChars;
  const LONG r = RegEnumKeyExW(ToKey(key), index, nameBuffer.data(), &nameLength, nullptr,
                               classChars ? classBuffer.data() : nullptr, classChars ? &classLength : nullptr, nullptr);
  if (r == ERROR_SUCCESS && name) *name = Utf8(nameBuffer.data(), std::min<std::size_t>(nameLength, nameBuffer.size()));
  return r;
}

std::int32_t W32Registry::RegDeleteKey(RegKey key, const std::string& subKey) {
  const std::wstring sub = Wide(subKey);
  return RegDeleteKeyW(ToKey(key), sub.c_str());
}

std::int32_t W32Registry::RegCloseKey(RegKey key) { return ::RegCloseKey(ToKey(key)); }

}  // namespace orv::win32
