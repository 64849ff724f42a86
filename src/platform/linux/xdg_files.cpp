#include "platform/linux/xdg_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orv::lin {

namespace {

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string PasswordHome() {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found || !pw.pw_dir) return "";
  return pw.pw_dir;
}

}  // namespace

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = FolderOf(path);
  if (parent != path && !MakeFolders(parent)) return false;
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string* error) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(path);
  const std::string temp = path + ".new-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  // O_EXCL: a file (or a link someone placed) of that name is never written through.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (error) *error = Errno(("cannot create " + temp).c_str());
    return false;
  }
  // A file that exists keeps its permissions.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
  const bool written = WriteAll(fd, content) && fsync(fd) == 0;
  const std::string writeError = written ? "" : Errno(("cannot write " + temp).c_str());
  if (::close(fd) != 0 || !written) {
    unlink(temp.c_str());
    if (error) *error = writeError.empty() ? Errno(("cannot close " + temp).c_str()) : writeError;
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    if (error) *error = Errno(("cannot rename over " + path).c_str());
    unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<ProgramFiles> ProgramFiles::FromEnvironment() {
  const auto getenv = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
  auto dirs = ResolveXdgDirs(getenv, PasswordHome());
  if (!dirs) return std::nullopt;
  return ProgramFiles(*dirs);
}

std::optional<std::string> ProgramFiles::PathOf(const std::string& name) const { return ProgramFilePath(dirs_, name); }

bool ProgramFiles::Exists(const std::string& name) const {
  const auto path = PathOf(name);
  struct stat st {};
  return path && stat(path->c_str(), &st) == 0;
}

std::optional<std::string> ProgramFiles::Read(const std::string& name) const {
  const auto path = PathOf(name);
  if (!path) return std::nullopt;
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    // The program's files are small; anything this large is not one of them.
    if (content.size() > (64u << 20)) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return content;
}

bool ProgramFiles::Write(const std::string& name, const std::string& content, std::string* error) const {
  const auto path = PathOf(name);
  if (!path) {
    if (error) *error = "not one of the program's files: " + name;
    return false;
  }
  if (!MakeFolders(FolderOf(*path))) {
    if (error) *error = Errno(("cannot make the folder " + FolderOf(*path)).c_str());
    return false;
  }
  return ReplaceFileAtomically(*path, content, error);
}

bool ProgramFiles::Append(const std::string& name, const std::string& content) const {
  const auto path = PathOf(name);
  if (!path || !MakeFolders(FolderOf(*path))) return false;
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, content);
  return ::close(fd) == 0 && ok;
}

}  // namespace orv::lin
