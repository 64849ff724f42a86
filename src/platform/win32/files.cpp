// The program's files: its folder, and text files in the system code page.
#include "platform/win32/internal.h"

namespace orv::win32 {

namespace {
std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L"";
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

class File {
 public:
  explicit File(HANDLE h) : h_(h) {}
  ~File() {
    if (ok()) CloseHandle(h_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  bool WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
      if (!::WriteFile(h_, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
      done += written;
    }
    return true;
  }

 private:
  HANDLE h_;
};
}  // namespace

std::string W32Files::ExecutablePath() { return Utf8(ModulePath()); }

std::string W32Files::PathOf(Place place, const std::string& name) {
  return place == Place::ProgramFolder ? ProgramFolder() + "\\" + name : name;
}

std::string W32Files::PathText(Place place, const std::string& name) { return PathOf(place, name); }

std::string W32Files::ProgramFolder() {
  const std::wstring path = ModulePath();
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::string() : Utf8(path.substr(0, slash));
}

bool W32Files::FileExists(Place place, const std::string& name) {
  const std::string path = PathOf(place, name);
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> W32Files::ReadFile(Place place, const std::string& name) {
  const std::string path = PathOf(place, name);
  File f(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) return std::nullopt;
  std::string bytes;
  char chunk[16384];
  while (true) {
    DWORD read = 0;
    if (!::ReadFile(f.get(), chunk, sizeof chunk, &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    bytes.append(chunk, read);
  }
  return FromSystemCodePage(bytes);
}

bool W32Files::WriteFile(Place place, const std::string& name, const std::string& content) {
  const std::string path = PathOf(place, name);
  // The new content goes into a file beside the old one, which then takes its place in
  // one step: the file always holds either its old or its new complete content.
  const std::wstring target = Wide(path);
  const std::wstring temp = target + L".new";
  bool written = false;
  {
    File f(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) return false;
    written = f.WriteAll(ToSystemCodePage(content)) && FlushFileBuffers(f.get());
  }
  if (!written || !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

bool W32Files::OverwriteFile(Place place, const std::string& name, const std::string& content) {
  const std::string path = PathOf(place, name);
  // Once written, the bytes are the system's to keep, whatever becomes of the program.
  File f(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr));
  if (!f.ok()) return false;
  return f.WriteAll(ToSystemCodePage(content));
}

bool W32Files::RemoveUnfinishedWrite(Place place, const std::string& name) {
  const std::string path = PathOf(place, name);
  // The file beside it that WriteFile writes the new content into first.
  return DeleteFileW((Wide(path) + L".new").c_str()) != 0;
}

bool W32Files::AppendFile(Place place, const std::string& name, const std::string& content) {
  const std::string path = PathOf(place, name);
  File f(CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) return false;
  return f.WriteAll(ToSystemCodePage(content)) && FlushFileBuffers(f.get());
}

}  // namespace orv::win32
