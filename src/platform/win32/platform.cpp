#include "platform/win32/internal.h"
#include "platform/win32/win32_platform.h"

namespace orv::win32 {

struct Backend::Parts {
  explicit Parts(HINSTANCE instance)
      : windows(blocks),
        toolkit(instance),
        platform{windows, blocks, access, media, engines, registry, shell, toolkit, files} {}
  W32Blocks blocks;
  W32Windows windows;
  W32Access access;
  W32Media media;
  W32Engines engines;
  W32Registry registry;
  W32Shell shell;
  W32Toolkit toolkit;
  W32Files files;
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

bool Backend::CreatePanel() { return parts_->toolkit.CreatePanel(); }

void Backend::ShowPanel() { parts_->toolkit.ShowPanel(); }

int Backend::RunMessageLoop() { return parts_->toolkit.RunMessageLoop(); }

void Backend::ShowError(const char* text) {
  MessageBoxW(nullptr, Wide(text).c_str(), L"Orvella", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace orv::win32
