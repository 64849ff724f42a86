// The program's files in the XDG folders.
// Internal to the Linux backend (linux_platform.cpp puts the parts together).
#pragma once

#include "platform/linux/backend_shared.h"

namespace orv::lin::backend {

// --- files ---------------------------------------------------------------------------------

// The program's own files are in the XDG folders. An earlier version's first-run flag in the
// current directory exists only on Windows: nothing is ever found or written there.
class LinuxFiles final : public FileSystem {
 public:
  explicit LinuxFiles(Shared& s) : s_(s) {}
  std::string PathText(Place place, const std::string& name) override {
    if (place == Place::CurrentDirectory) return name;
    return s_.files->PathOf(name).value_or(name);
  }
  bool FileExists(Place place, const std::string& name) override {
    return place == Place::ProgramFolder && s_.files->Exists(name);
  }
  std::optional<std::string> ReadFile(Place place, const std::string& name) override {
    if (place != Place::ProgramFolder) return std::nullopt;
    return s_.files->Read(name);
  }
  bool WriteFile(Place place, const std::string& name, const std::string& content) override {
    const bool ok = place == Place::ProgramFolder && s_.files->Write(name, content);
    Record(name, content, ok, true);
    return ok;
  }
  bool OverwriteFile(Place place, const std::string& name, const std::string& content) override {
    const auto full = place == Place::ProgramFolder ? s_.files->PathOf(name) : std::nullopt;
    bool ok = false;
    if (full && MakeFolders(FolderOf(*full))) {
      if (std::FILE* f = std::fopen(full->c_str(), "wbe")) {
        ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
        ok = std::fclose(f) == 0 && ok;
      }
    }
    Record(name, content, ok, false);
    return ok;
  }
  bool AppendFile(Place place, const std::string& name, const std::string& content) override {
    const bool ok = place == Place::ProgramFolder && s_.files->Append(name, content);
    if (ok) s_.log.Record({{"ev", "file_append"}, {"path", Where(name)}, {"content", content}});
    return ok;
  }
  bool RemoveUnfinishedWrite(Place place, const std::string& name) override {
    const auto full = place == Place::ProgramFolder ? s_.files->PathOf(name) : std::nullopt;
    if (!full) return false;
    // A replacement writes "NAME.new-..." beside the file and renames it over the file.
    const std::string folder = FolderOf(*full);
    const std::string prefix = name + ".new-";
    bool removed = false;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.compare(0, prefix.size(), prefix) == 0 && unlink((folder + "/" + n).c_str()) == 0) removed = true;
      }
      closedir(d);
    }
    if (removed) s_.log.Record({{"ev", "unfinished_write_removed"}, {"path", *full}});
    return removed;
  }

 private:
  std::string Where(const std::string& name) { return s_.files->PathOf(name).value_or(name); }
  void Record(const std::string& name, const std::string& content, bool ok, bool atomic) {
    if (!ok) {
      s_.log.Record({{"ev", "file_write_failed"}, {"path", Where(name)}});
      return;
    }
    s_.log.Record({{"ev", "file_write"}, {"path", Where(name)}, {"content", content}, {"atomic", atomic}});
  }
  Shared& s_;
};

}  // namespace orv::lin::backend
