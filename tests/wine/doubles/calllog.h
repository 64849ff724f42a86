// The call log that every test double writes: one JSON object a line, each with the wall
// clock time in milliseconds since 1970 ("t", the same clock the Linux side reads with
// time.time()), the Windows process id and the bitness of the writer.
//
// The folder comes from the environment variable ORVELLA_DOUBLES_LOG (a Windows path);
// without it the log lies beside the module that writes it.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace calllog {

inline double NowMs() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  // 100 ns units since 1601 -> ms since 1970.
  return static_cast<double>(u.QuadPart - 116444736000000000ULL) / 10000.0;
}

inline std::string Utf8(const wchar_t* w, int len = -1) {
  if (!w) return {};
  if (len < 0) len = static_cast<int>(wcslen(w));
  if (len == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w, len, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, len, s.data(), n, nullptr, nullptr);
  return s;
}

// A JSON string literal, quotes included.
inline std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

inline std::string Quote(const wchar_t* w) { return Quote(Utf8(w)); }

class Log {
 public:
  // `module` is any address inside the writing module; `name` the file name of the log.
  Log(const wchar_t* name, const void* module) : name_(name), module_(module) {
    InitializeCriticalSection(&lock_);
  }

  // Writes one line: the common fields, then `fields` (already JSON: "\"call\":\"Speak\",...").
  void Write(const std::string& fields) {
    char head[128];
    std::snprintf(head, sizeof head, "{\"t\":%.3f,\"pid\":%lu,\"bits\":%d,", NowMs(), GetCurrentProcessId(),
                  static_cast<int>(sizeof(void*) * 8));
    std::string line = head + fields + "}\n";
    EnterCriticalSection(&lock_);
    if (file_ == INVALID_HANDLE_VALUE) Open();
    if (file_ != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    LeaveCriticalSection(&lock_);
  }

 private:
  void Open() {
    wchar_t folder[MAX_PATH * 2] = {};
    DWORD n = GetEnvironmentVariableW(L"ORVELLA_DOUBLES_LOG", folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
      HMODULE self = nullptr;
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(module_), &self);
      GetModuleFileNameW(self, folder, MAX_PATH);
      if (wchar_t* slash = wcsrchr(folder, L'\\')) *slash = 0;
    }
    std::wstring path = std::wstring(folder) + L"\\" + name_;
    file_ = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  const wchar_t* name_;
  const void* module_;
  CRITICAL_SECTION lock_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace calllog
