#include "platform/win32/internal.h"
#include "platform/win32/win32_platform.h"
#include "platform/windows/start_at_logon.h"
#include "platform/windows/windows_reading.h"

namespace orv::win32 {

struct Backend::Parts {
  explicit Parts(HINSTANCE instance)
      : windows(blocks),
        reading(WindowsSystem{windows, blocks, access}),
        logon(registry, [] { return W32Files::ExecutablePath(); }),
        toolkit(instance),
        shell(toolkit),
        platform{reading, media, engines, logon, shell, toolkit, files, input} {}
  W32Blocks blocks;
  W32Windows windows;
  W32Access access;
  WindowsReading reading;
  W32Media media;
  W32Engines engines;
  W32Registry registry;
  windows::RegistryStartAtLogon logon;
  W32Toolkit toolkit;
  W32Shell shell;
  W32Files files;
  W32Input input;
  Platform platform;
};

namespace {
bool g_comReady = false;

// Systems older than the manifest's DPI settings: ask for awareness by call.
void BecomeDpiAware() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  using ContextFn = BOOL(WINAPI*)(HANDLE);
  auto setContext = reinterpret_cast<ContextFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (setContext) {
    if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))) ||   // per monitor, version 2
        setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3))))     // per monitor
      return;
    if (GetLastError() == ERROR_ACCESS_DENIED) return;  // already set by the manifest
  }
  using AwareFn = BOOL(WINAPI*)();
  auto setAware = reinterpret_cast<AwareFn>(reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (setAware) setAware();
}
}  // namespace

Backend::Backend() {
  BecomeDpiAware();
  g_comReady = SUCCEEDED(CoInitialize(nullptr));
  parts_ = std::make_unique<Parts>(GetModuleHandleW(nullptr));
}

Backend::~Backend() {
  parts_.reset();
  if (g_comReady) CoUninitialize();
}

Platform& Backend::platform() { return parts_->platform; }

void Backend::ShowPanel() { parts_->toolkit.ShowPanel(); }

int Backend::RunMessageLoop() { return parts_->toolkit.RunMessageLoop(); }

void Backend::ShowError(const char* text) {
  MessageBoxW(nullptr, Wide(text).c_str(), L"Orvella", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace orv::win32
