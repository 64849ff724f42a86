#include "scenario/run_description.h"

namespace orv::sim {

Json LayOver(Json base, const Json& extra) {
  for (const auto& [key, value] : extra.items()) {
    Json& into = base[key];
    if (key == "files" && value.is_object() && into.is_object()) {
      for (const auto& [folder, files] : value.items()) {
        Json& folderInto = into[folder];
        if (files.is_object() && folderInto.is_object()) {
          for (const auto& [name, content] : files.items()) folderInto[name] = content;
        } else {
          folderInto = files;
        }
      }
    } else {
      into = value;
    }
  }
  return base;
}

Json SecondStart(const Json& extra, const std::string& flag) {
  return LayOver(Json{{"files", {{"cwd", {{"DidWarn.flg", flag}}}}}}, extra);
}

}  // namespace orv::sim
