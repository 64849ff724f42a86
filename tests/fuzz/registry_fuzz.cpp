// The registry layer: a sequence of sets and deletes with any paths, value names, kinds of
// value and types. After every call no key is left open; the error state is either clear
// or a described error; a value set without error is stored as exactly the bytes its type
// gives it; a deleted value or key tree is gone.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "fuzz_support.h"
#include "platform/sim/sim_parts.h"
#include "platform/windows/registry_layer.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace {

using namespace orv;
using sim::SimRegKey;

const char* const kRoots[] = {"HKEY_LOCAL_MACHINE", "hklm", "\\HKCU", "HKEY_CLASSES_ROOT", "HKU", "HKCC",
                              "HKEY_DYN_DATA",      "HKXX", "",       "\\",                "HKEY_USERS\\"};

std::string Path(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.ConsumeRandomLengthString(64);
  std::string p = kRoots[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kRoots) - 1)];
  const int parts = in.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < parts; ++i) p += "\\" + in.ConsumeRandomLengthString(12);
  return p;
}

RegistryValue Value(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 11)) {
    case 0: return RegEmpty{};
    case 1: return in.ConsumeRandomLengthString(40);
    case 2: return in.ConsumeIntegral<std::int16_t>();
    case 3: return in.ConsumeIntegral<std::int32_t>();
    case 4: return in.ConsumeBool();
    case 5: return in.ConsumeIntegral<std::uint8_t>();
    case 6: return in.ConsumeFloatingPoint<float>();
    case 7: return in.ConsumeFloatingPoint<double>();
    case 8: return RegCurrency{in.ConsumeIntegral<std::int64_t>()};
    case 9:
      return RegDate{in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(),
                     in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>()};
    case 10: return in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 64));
    default: return RegNull{};
  }
}

// The key a path names, opened as the layer opens it; nullptr when there is none.
SimRegKey* Lookup(RegistryLayer& layer, sim::SimRegistry& registry, const std::string& path) {
  const RegKey root = layer.ParseRegistryRoot(path);
  RegKey key = 0;
  if (registry.RegOpenKeyEx(root, RegistryLayer::GetSubKeyPath(path), win::KEY_ALL_ACCESS, &key) != 0) return nullptr;
  SimRegKey* k = registry.Resolve(key);
  registry.RegCloseKey(key);
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  auto& desk = fuzz::Session().desk();
  desk.persistent.registryRoots.clear();
  auto& registry = dynamic_cast<sim::SimRegistry&>(desk.registry());
  auto m = fuzz::ProgramWithEngine(desk, false);
  RegistryLayer layer(desk.registry());
  const int calls = in.ConsumeIntegralInRange(1, 8);
  for (int call = 0; call < calls && in.remaining_bytes() > 0; ++call) {
    const std::string path = Path(in);
    if (in.ConsumeBool()) {
      const std::string name = in.ConsumeRandomLengthString(16);
      const RegistryValue value = Value(in);
      const std::uint32_t type = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<std::uint32_t>(0, 5);
      layer.SetRegistryValue(path, name, value, type);
      if (!layer.Error.Failed()) {
        const std::uint32_t stored = type == 0 ? RegistryLayer::ChooseRegistryType(value) : type;
        const auto bytes = RegistryLayer::RegistryBytes(value, stored);
        ORV_FUZZ_CHECK(bytes, "a value of type %u was set that has no bytes of that type", stored);
        SimRegKey* key = Lookup(layer, registry, path);
        ORV_FUZZ_CHECK(key, "the key of %s is not there after setting a value", path.c_str());
        auto v = key->values.find(text::ToLower(name));
        ORV_FUZZ_CHECK(v != key->values.end() && v->second.type == stored && v->second.data == *bytes,
                       "the value %s of %s is not stored as set", name.c_str(), path.c_str());
      }
    } else if (in.ConsumeBool()) {
      const std::string name = in.ConsumeRandomLengthString(16);
      layer.DeleteRegistryEntry(path, name);
      if (!layer.Error.Failed()) {
        SimRegKey* key = Lookup(layer, registry, path);
        ORV_FUZZ_CHECK(!key || !key->values.count(text::ToLower(name)), "the value %s is still there", name.c_str());
      }
    } else {
      layer.DeleteRegistryEntry(path);
      if (!layer.Error.Failed() && !RegistryLayer::GetSubKeyPath(path).empty()) {
        ORV_FUZZ_CHECK(!Lookup(layer, registry, path), "the key %s is still there", path.c_str());
      }
    }
    ORV_FUZZ_CHECK(registry.OpenKeys() == 0, "%zu keys left open after a call on %s", registry.OpenKeys(), path.c_str());
    ORV_FUZZ_CHECK(layer.Error.Failed() != layer.Error.Description.empty(), "error %u described \"%s\"",
                   layer.Error.Number, layer.Error.Description.c_str());
    layer.Error = RegistryErrorState{};
  }
  return 0;
}
