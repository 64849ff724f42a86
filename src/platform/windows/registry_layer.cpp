#include "platform/windows/registry_layer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv {

namespace {

struct RootName {
  const char* name;
  const char* shortForm;
  RegKey key;
};
constexpr RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", win::HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", "HKCU", win::HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", "HKLM", win::HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", "HKU", win::HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", "HKCC", win::HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", "HKDD", win::HKEY_DYN_DATA},
};

const char* ResultDescription(std::int32_t result) {
  switch (result) {
    case win::ERROR_FILE_NOT_FOUND: return "Key/Value does not exist.";
    case win::ERROR_ACCESS_DENIED: return "Access to Registry Denied.";
    case win::ERROR_NOT_ENOUGH_MEMORY: return "Out of memory.";
    case win::ERROR_INVALID_PARAMETER: return "Invalid Parameter.";
    case win::ERROR_BADDB: return "Corrupt Registry Database!";
    case win::ERROR_BADKEY: return "Key name is bad.";
    case win::ERROR_CANTOPEN: return "Cannot Open Key.";
    case win::ERROR_CANTREAD: return "Cannot Read Key.";
    case win::ERROR_CANTWRITE: return "Cannot Write Key.";
    default: return "Undefined key error code!";
  }
}

std::string Digits2(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string CurrencyText(std::int64_t tenThousandths) {
  // Exact: whole units, then the fraction without trailing zeros.
  const bool negative = tenThousandths < 0;
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(tenThousandths + 1)) + 1 : static_cast<std::uint64_t>(tenThousandths);
  std::string s = negative ? "-" : "";
  s += std::to_string(magnitude / 10000);
  std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) {
    s += '.';
    s += fraction;
  }
  return s;
}

double SingleToDouble(float f) {
  // A single-precision number reads as its seven significant digits, not its binary
  // expansion (0.1, not 0.100000001490116).
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(f));
  return std::strtod(buf, nullptr);
}

std::optional<std::string> TextOf(const RegistryValue& value) {
  struct Visitor {
    std::optional<std::string> operator()(const RegEmpty&) const { return std::string(); }
    std::optional<std::string> operator()(const std::string& s) const { return s; }
    std::optional<std::string> operator()(std::int16_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(std::int32_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(bool v) const { return std::string(v ? "True" : "False"); }
    std::optional<std::string> operator()(std::uint8_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(float v) const { return text::FormatNumber(SingleToDouble(v)); }
    std::optional<std::string> operator()(double v) const { return text::FormatNumber(v); }
    std::optional<std::string> operator()(const RegCurrency& c) const { return CurrencyText(c.tenThousandths); }
    std::optional<std::string> operator()(const RegDate& d) const {
      std::string s = std::to_string(d.year);
      s += '-';
      s += Digits2(d.month);
      s += '-';
      s += Digits2(d.day);
      if (d.hour || d.minute || d.second) {
        s += ' ';
        s += Digits2(d.hour);
        s += ':';
        s += Digits2(d.minute);
        s += ':';
        s += Digits2(d.second);
      }
      return s;
    }
    std::optional<std::string> operator()(const RegBytes&) const { return std::nullopt; }
    std::optional<std::string> operator()(const RegNull&) const { return std::nullopt; }
  };
  return std::visit(Visitor{}, value);
}

// A whole number for REG_DWORD; fractions round half to even.
std::optional<long long> NumberOf(const RegistryValue& value) {
  constexpr long long lo = std::numeric_limits<std::int32_t>::min();
  constexpr long long hi = std::numeric_limits<std::uint32_t>::max();
  struct Visitor {
    std::optional<long long> operator()(const RegEmpty&) const { return 0; }
    std::optional<long long> operator()(const std::string& s) const {
      const std::string t = text::Trim(s);
      if (t.empty()) return std::nullopt;
      char* end = nullptr;
      const double d = std::strtod(t.c_str(), &end);
      if (end != t.c_str() + t.size() || !std::isfinite(d)) return std::nullopt;
      return text::RoundHalfEven(d, lo, hi);
    }
    std::optional<long long> operator()(std::int16_t v) const { return v; }
    std::optional<long long> operator()(std::int32_t v) const { return v; }
    std::optional<long long> operator()(bool v) const { return v ? -1 : 0; }
    std::optional<long long> operator()(std::uint8_t v) const { return v; }
    std::optional<long long> operator()(float v) const { return text::RoundHalfEven(SingleToDouble(v), lo, hi); }
    std::optional<long long> operator()(double v) const { return text::RoundHalfEven(v, lo, hi); }
    std::optional<long long> operator()(const RegCurrency& c) const {
      return text::RoundHalfEven(static_cast<double>(c.tenThousandths) / 10000.0, lo, hi);
    }
    std::optional<long long> operator()(const RegDate&) const { return std::nullopt; }
    std::optional<long long> operator()(const RegBytes&) const { return std::nullopt; }
    std::optional<long long> operator()(const RegNull&) const { return std::nullopt; }
  };
  auto n = std::visit(Visitor{}, value);
  if (!n || *n < lo || *n > hi) return std::nullopt;
  return n;
}

}  // namespace

void RegistryLayer::RaiseRegistryError(RegistryErrorCode code) {
  const auto c = static_cast<std::uint32_t>(code);
  Error.Number = kRegistryErrorBase + c;
  Error.Source = "Registry";
  switch (code) {
    case RegistryErrorCode::NoCurrentKey:
      Error.Description = "No current Key.";
      break;
    case RegistryErrorCode::InvalidKeyRoot:
      Error.Description = "Invalid Key root.";
      break;
    case RegistryErrorCode::TypeMismatch:
      Error.Source += " [Let ValueOf]";
      Error.Description = "Type passed doesn't match Value passed.";
      break;
    case RegistryErrorCode::NoSuchType:
      Error.Source += " [Let ValueOf]";
      Error.Description = "Type passed doesn't exist. Use STRING, DWORD or BINARY.";
      break;
  }
}

void RegistryLayer::CheckRegistryResult(std::int32_t result) {
  if (result == win::ERROR_SUCCESS) {
    Error = RegistryErrorState{};
    return;
  }
  Error.Number = static_cast<std::uint32_t>(result);
  Error.Source = "Registry[API Call]";
  Error.Description = ResultDescription(result);
}

RegKey RegistryLayer::ParseRegistryRoot(const std::string& path) {
  std::string rest = path;
  if (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
  const std::string root = text::ToUpper(rest.substr(0, rest.find('\\')));
  for (const auto& r : kRoots) {
    if (root == r.name || root == r.shortForm) return r.key;
  }
  RaiseRegistryError(RegistryErrorCode::InvalidKeyRoot);
  return 0;
}

std::string RegistryLayer::GetSubKeyPath(const std::string& path) {
  if (path.size() < 2) return "";
  const auto at = path.find('\\', 1);
  if (at == std::string::npos) return "";
  return path.substr(at + 1);
}

std::string RegistryLayer::AddTrailingBackslash(const std::string& path) {
  if (!path.empty() && path.back() == '\\') return path;
  return path + "\\";
}

std::uint32_t RegistryLayer::ChooseRegistryType(const RegistryValue& value) {
  struct Visitor {
    std::uint32_t operator()(const RegBytes&) const { return win::REG_BINARY; }
    std::uint32_t operator()(std::uint8_t) const { return win::REG_BINARY; }
    std::uint32_t operator()(std::int16_t) const { return win::REG_DWORD; }
    std::uint32_t operator()(std::int32_t) const { return win::REG_DWORD; }
    std::uint32_t operator()(bool) const { return win::REG_DWORD; }
    std::uint32_t operator()(const std::string&) const { return win::REG_SZ; }
    std::uint32_t operator()(float) const { return win::REG_SZ; }
    std::uint32_t operator()(double) const { return win::REG_SZ; }
    std::uint32_t operator()(const RegCurrency&) const { return win::REG_SZ; }
    std::uint32_t operator()(const RegDate&) const { return win::REG_SZ; }
    std::uint32_t operator()(const RegEmpty&) const { return win::REG_SZ; }
    std::uint32_t operator()(const RegNull&) const { return 0; }
  };
  return std::visit(Visitor{}, value);
}

std::optional<std::vector<std::uint8_t>> RegistryLayer::RegistryBytes(const RegistryValue& value, std::uint32_t type) {
  std::vector<std::uint8_t> bytes;
  switch (type) {
    case win::REG_SZ: {
      auto s = TextOf(value);
      if (!s) return std::nullopt;
      for (char16_t unit : text::ToUtf16(*s)) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
      }
      bytes.push_back(0);
      bytes.push_back(0);
      return bytes;
    }
    case win::REG_DWORD: {
      auto n = NumberOf(value);
      if (!n) return std::nullopt;
      const auto u = static_cast<std::uint32_t>(*n);
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(u >> shift));
      return bytes;
    }
    case win::REG_BINARY:
      if (const auto* array = std::get_if<RegBytes>(&value)) return *array;
      if (const auto* byte = std::get_if<std::uint8_t>(&value)) return std::vector<std::uint8_t>{*byte};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void RegistryLayer::SetRegistryValue(const std::string& path, const std::string& valueName, const RegistryValue& value,
                                     std::uint32_t type) {
  Error = RegistryErrorState{};
  Registry& reg = reg_;
  // An unknown root leaves nothing to open: the error stays as raised.
  const RegKey root = ParseRegistryRoot(path);
  if (root == 0) return;
  RegKey key = 0;
  const std::int32_t created = reg.RegCreateKeyEx(root, GetSubKeyPath(path), win::KEY_ALL_ACCESS, &key);
  CheckRegistryResult(created);
  if (created != win::ERROR_SUCCESS) return;
  if (type == 0) type = ChooseRegistryType(value);
  if (type != win::REG_SZ && type != win::REG_BINARY && type != win::REG_DWORD) {
    RaiseRegistryError(RegistryErrorCode::NoSuchType);
  } else if (auto bytes = RegistryBytes(value, type)) {
    CheckRegistryResult(reg.RegSetValueEx(key, valueName, type, *bytes));
  } else {
    RaiseRegistryError(RegistryErrorCode::TypeMismatch);
  }
  reg.RegCloseKey(key);
}

std::optional<bool> RegistryLayer::RegistryValueExists(const std::string& path, const std::string& valueName) {
  const RegistryErrorState kept = Error;
  Registry& reg = reg_;
  std::optional<bool> exists;
  if (const RegKey root = ParseRegistryRoot(path)) {
    RegKey key = 0;
    const std::int32_t opened = reg.RegOpenKeyEx(root, GetSubKeyPath(path), win::KEY_QUERY_VALUE, &key);
    if (opened == win::ERROR_FILE_NOT_FOUND) {
      exists = false;  // no key, no value
    } else if (opened == win::ERROR_SUCCESS) {
      std::uint32_t type = 0;
      const std::int32_t found = reg.RegQueryValueEx(key, valueName, &type);
      if (found == win::ERROR_SUCCESS) exists = true;
      if (found == win::ERROR_FILE_NOT_FOUND) exists = false;
      reg.RegCloseKey(key);
    }
  }
  Error = kept;
  return exists;
}

void RegistryLayer::DeleteRegistryEntry(const std::string& path, const std::optional<std::string>& valueName) {
  Error = RegistryErrorState{};
  Registry& reg = reg_;
  const RegKey root = ParseRegistryRoot(path);
  if (root == 0) return;
  const std::string subKey = GetSubKeyPath(path);
  if (!valueName && subKey.empty()) {
    // A root key cannot be deleted; emptying it instead would destroy everything below it.
    CheckRegistryResult(win::ERROR_ACCESS_DENIED);
    return;
  }
  RegKey key = 0;
  const std::int32_t opened = reg.RegOpenKeyEx(root, subKey, win::KEY_ALL_ACCESS, &key);
  CheckRegistryResult(opened);
  if (opened != win::ERROR_SUCCESS) return;
  if (valueName) {
    CheckRegistryResult(reg.RegDeleteValue(key, *valueName));
  } else {
    std::uint32_t subKeys = 0, longestName = 0, longestClass = 0;
    const std::int32_t queried = reg.RegQueryInfoKey(key, &subKeys, &longestName, &longestClass);
    CheckRegistryResult(queried);
    // Every name is collected before anything is deleted, so that deleting does not
    // disturb the enumeration.
    std::vector<std::string> names;
    if (queried == win::ERROR_SUCCESS) {
      for (std::uint32_t i = 0; i < subKeys; ++i) {
        std::string name;
        const std::int32_t found = reg.RegEnumKeyEx(key, i, longestName + 1, longestClass + 1, &name);
        CheckRegistryResult(found);
        if (found == win::ERROR_SUCCESS) names.push_back(name);
      }
    }
    for (const auto& name : names) DeleteRegistryEntry(AddTrailingBackslash(path) + name);
    CheckRegistryResult(reg.RegDeleteKey(key, ""));
  }
  reg.RegCloseKey(key);
}

}  // namespace orv
