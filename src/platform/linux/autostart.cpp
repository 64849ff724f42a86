#include "platform/linux/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/linux/pure/autostart_entry.h"
#include "platform/linux/xdg_files.h"

namespace orv::lin {

namespace {

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

AutostartResult InstallAutostartEntry(const XdgDirs& dirs, const std::string& executable) {
  AutostartResult r;
  const auto text = AutostartEntryText(executable);
  if (!text) {
    r.error = "the program's path cannot be written in an autostart entry: " + executable;
    return r;
  }
  const std::string path = AutostartEntryPath(dirs);
  if (!MakeFolders(Folder(path))) {
    r.error = "cannot make the folder " + Folder(path) + ": " + std::strerror(errno);
    return r;
  }
  if (!ReplaceFileAtomically(path, *text, &r.error)) return r;
  std::ifstream in(path, std::ios::binary);
  std::stringstream back;
  back << in.rdbuf();
  r.done = back.str() == *text;
  if (!r.done) r.error = "the entry " + path + " does not read back as written";
  return r;
}

AutostartResult RemoveAutostartEntry(const XdgDirs& dirs) {
  AutostartResult r;
  const std::string path = AutostartEntryPath(dirs);
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    r.error = "cannot remove " + path + ": " + std::strerror(errno);
  }
  r.done = !AutostartEntryInstalled(dirs);
  if (!r.done && r.error.empty()) r.error = "the entry " + path + " is still there";
  return r;
}

bool AutostartEntryInstalled(const XdgDirs& dirs) {
  struct stat st {};
  return lstat(AutostartEntryPath(dirs).c_str(), &st) == 0;
}

std::string RunningExecutable() {
  std::vector<char> buffer(4096);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return "";
  std::string path(buffer.data(), static_cast<std::size_t>(n));
  // A file removed or replaced while it runs is named with this mark after its path. A file
  // whose name really ends so is the running file itself.
  static constexpr std::string_view kGone = " (deleted)";
  if (path.size() > kGone.size() && path.compare(path.size() - kGone.size(), kGone.size(), kGone) == 0) {
    struct stat running {}, named {};
    const bool itself = stat("/proc/self/exe", &running) == 0 && stat(path.c_str(), &named) == 0 &&
                        running.st_dev == named.st_dev && running.st_ino == named.st_ino;
    if (!itself) path.resize(path.size() - kGone.size());
  }
  return path;
}

std::string InstalledExecutable() {
  const std::string path = RunningExecutable();
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return "";
  return path;
}

}  // namespace orv::lin
