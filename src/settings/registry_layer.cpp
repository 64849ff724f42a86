#include "settings/registry_layer.h"

#include "core/mouse.h"

namespace orv {}  // namespace orv
