// The mail program of the end-to-end tests: registered for mailto: links, it logs the
// command line it was started with (mail.log) and ends.
#include <windows.h>

#include "calllog.h"

namespace {
calllog::Log gLog(L"mail.log", reinterpret_cast<const void*>(&gLog));
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string args = "[";
  for (int i = 1; argv && i < argc; ++i) args += (i > 1 ? "," : "") + calllog::Quote(argv[i]);
  args += "]";
  gLog.Write("\"call\":\"open\",\"commandLine\":" + calllog::Quote(GetCommandLineW()) + ",\"args\":" + args);
  LocalFree(argv);
  return 0;
}
