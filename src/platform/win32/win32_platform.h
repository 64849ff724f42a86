// The Windows backend as the executable sees it: the seam's implementations together, the
// control panel window and the message loop. This header includes no system header, so
// that the program's own headers never meet the system's macros.
#pragma once

#include <memory>

#include "platform/platform.h"

// The entry point's calling convention, without the system header.
#if defined(__i386__)
#define ORV_WINAPI __attribute__((stdcall))
#else
#define ORV_WINAPI
#endif

namespace orv::win32 {

class Backend {
 public:
  // Makes the user-interface thread ready: COM, the common controls, the DPI awareness
  // for systems that do not read it from the manifest.
  Backend();
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  Platform& platform();
  // Shows the control panel, which the program has had the toolkit make
  // (Toolkit::MakePanel).
  void ShowPanel();
  // Runs until the panel is gone; the process's exit code.
  int RunMessageLoop();
  // A plain message box, for a failure before the program can speak.
  static void ShowError(const char* text);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace orv::win32
