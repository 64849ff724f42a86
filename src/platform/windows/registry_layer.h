// A small layer over the registry functions: one path string names a key, such as
// "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run" or "hklm\SOFTWARE\Test".
//
// The layer sets a value (choosing the registry type from the value when none is given),
// deletes a value, or deletes a whole key tree, in one call. Nothing is reported to the
// user: every call leaves its outcome in `Error`, which a caller that wants to know reads
// right after the call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/windows/registry.h"

namespace orv {

// The kinds of value the layer can be given.
struct RegEmpty {};  // a value never assigned: stored as an empty text
struct RegNull {};   // a value that holds no data: no registry type fits it
struct RegCurrency {
  std::int64_t tenThousandths = 0;  // fixed point, four decimals
};
struct RegDate {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
};
using RegBytes = std::vector<std::uint8_t>;  // an array of bytes
using RegistryValue = std::variant<RegEmpty, std::string, std::int16_t, std::int32_t, bool, std::uint8_t, float,
                                   double, RegCurrency, RegDate, RegBytes, RegNull>;

// The layer's own errors, raised with the number kRegistryErrorBase + code.
enum class RegistryErrorCode : std::uint32_t {
  NoCurrentKey = 1,
  InvalidKeyRoot = 2,
  TypeMismatch = 3,
  NoSuchType = 4,
};
inline constexpr std::uint32_t kRegistryErrorBase = 0x80040000;

// The outcome of the last registry call: Number 0 means success. A layer error carries
// kRegistryErrorBase + its code; a failed system call carries the system's result code.
struct RegistryErrorState {
  std::uint32_t Number = 0;
  std::string Source;
  std::string Description;
  bool Failed() const { return Number != 0; }
};

class RegistryLayer {
 public:
  explicit RegistryLayer(Registry& registry) : reg_(registry) {}

  RegistryErrorState Error;

  // Creates the key when needed and sets the value. Type 0 chooses the type from the
  // value: an array or a single byte gives REG_BINARY, a 16- or 32-bit integer or a
  // boolean REG_DWORD, text, a fractional number, currency, a date or an empty value
  // REG_SZ; anything else raises NoSuchType, as does a type other than REG_SZ, REG_BINARY
  // and REG_DWORD. A value that cannot be stored as the type asked for raises TypeMismatch
  // and nothing is written.
  void SetRegistryValue(const std::string& path, const std::string& valueName, const RegistryValue& value,
                        std::uint32_t type = 0);
  // With a value name, deletes that value of the key ("" is the key's default value);
  // without, deletes the key and every key below it.
  void DeleteRegistryEntry(const std::string& path, const std::optional<std::string>& valueName = std::nullopt);
  // Whether the key holds the value, asked with the right to read only (which an account
  // without administrator rights has under HKEY_LOCAL_MACHINE); nullopt when it cannot be
  // told. Leaves `Error` as it was.
  std::optional<bool> RegistryValueExists(const std::string& path, const std::string& valueName);

  // The predefined key the path's root names; 0 (and InvalidKeyRoot raised) when the root
  // is not known.
  RegKey ParseRegistryRoot(const std::string& path);
  // The part after the first backslash found from the second character on; "" when none.
  static std::string GetSubKeyPath(const std::string& path);
  static std::string AddTrailingBackslash(const std::string& path);

  void RaiseRegistryError(RegistryErrorCode code);
  // Records a system result: success clears the error state.
  void CheckRegistryResult(std::int32_t result);

  // The type chosen for a value when the caller gives none; 0 when no type fits.
  static std::uint32_t ChooseRegistryType(const RegistryValue& value);
  // The data bytes of a value stored as `type`; nullopt when the value cannot be stored so.
  // REG_SZ: the text as UTF-16LE and one zero character. REG_DWORD: the number least
  // significant byte first, 0 to 4294967295 (a negative 32-bit number is stored in its
  // two's complement, so True is all bits set). REG_BINARY: one byte per element.
  static std::optional<std::vector<std::uint8_t>> RegistryBytes(const RegistryValue& value, std::uint32_t type);

 private:
  Registry& reg_;
};

}  // namespace orv
