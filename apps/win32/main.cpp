// Orvella.exe: the audio mouse on Windows. It takes no command-line arguments and reads no
// environment variables.
#include "core/program.h"
#include "platform/win32/win32_platform.h"

struct HINSTANCE__;

extern "C" int ORV_WINAPI WinMain(HINSTANCE__*, HINSTANCE__*, char*, int) {
  orv::win32::Backend backend;
  orv::Mouse mouse(backend.platform());
  if (!mouse.MakePanel()) {
    orv::win32::Backend::ShowError("Orvella could not open its control panel window.");
    return 1;
  }
  backend.platform().toolkit.SetEventSink(&mouse);
  backend.ShowPanel();
  mouse.Form_Load();
  const int code = backend.RunMessageLoop();
  backend.platform().toolkit.SetEventSink(nullptr);
  return code;
}
