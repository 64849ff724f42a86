// A small layer over the registry functions: one path string names a key.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

class Mouse;

class RegistryLayer {
 public:
  explicit RegistryLayer(Mouse& m) : m_(m) {}

 private:
  Mouse& m_;
};

}  // namespace orv
