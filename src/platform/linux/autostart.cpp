#include "platform/linux/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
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
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace orv::lin
