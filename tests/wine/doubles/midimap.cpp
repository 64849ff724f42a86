// A MIDI mapper for the end-to-end tests, copied over the prefix's midimap.dll.
//
// It plays nothing: it accepts the mapper's open, short messages and close, and logs each
// of them (midi.log) with the message split into status, channel and data bytes. The
// system's device count stays as it is (0 on a machine without a sound card).
#include <windows.h>
#include <mmddk.h>

#include <cstdio>

#include "calllog.h"

namespace {

calllog::Log gLog(L"midi.log", reinterpret_cast<const void*>(&gLog));
LONG gNextHandle = 0;

void LogMessage(const char* call, DWORD_PTR user, DWORD_PTR value, DWORD result) {
  char buf[224];
  std::snprintf(buf, sizeof buf, "\"call\":\"%s\",\"instance\":%lu,\"value\":%lu,\"result\":%lu", call,
                static_cast<unsigned long>(user), static_cast<unsigned long>(value), static_cast<unsigned long>(result));
  gLog.Write(buf);
}

}  // namespace

extern "C" {

__declspec(dllexport) LRESULT CALLBACK DriverProc(DWORD_PTR id, HDRVR driver, UINT msg, LPARAM p1, LPARAM p2) {
  switch (msg) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_QUERYCONFIGURE:
      return 1;
    case DRV_INSTALL:
    case DRV_REMOVE:
      return DRVCNF_RESTART;
    default:
      return DefDriverProc(id, driver, msg, p1, p2);
  }
}

__declspec(dllexport) DWORD CALLBACK modMessage(UINT device, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2) {
  (void)device;
  (void)p2;
  switch (msg) {
    case DRVM_INIT:
    case DRVM_EXIT:
    case DRVM_ENABLE:
    case DRVM_DISABLE:
      return 0;
    case MODM_GETNUMDEVS:
      return 1;
    case MODM_GETDEVCAPS: {
      auto* caps = reinterpret_cast<MIDIOUTCAPSW*>(p1);
      if (!caps || p2 < sizeof(MIDIOUTCAPSW)) return MMSYSERR_INVALPARAM;
      ZeroMemory(caps, sizeof *caps);
      caps->wMid = 0xFF;
      caps->wPid = 1;
      lstrcpynW(caps->szPname, L"Orvella test MIDI mapper", MAXPNAMELEN);
      caps->wTechnology = MOD_MAPPER;
      caps->wVoices = 16;
      caps->wNotes = 16;
      caps->wChannelMask = 0xFFFF;
      return 0;
    }
    case MODM_OPEN: {
      const LONG handle = InterlockedIncrement(&gNextHandle);
      if (user) *reinterpret_cast<DWORD_PTR*>(user) = static_cast<DWORD_PTR>(handle);
      LogMessage("open", static_cast<DWORD_PTR>(handle), p2, 0);
      return 0;
    }
    case MODM_CLOSE:
      LogMessage("close", user, 0, 0);
      return 0;
    case MODM_DATA: {
      char buf[256];
      const DWORD m = static_cast<DWORD>(p1);
      std::snprintf(buf, sizeof buf,
                    "\"call\":\"short\",\"instance\":%lu,\"value\":%lu,\"status\":%lu,\"kind\":%lu,\"channel\":%lu,"
                    "\"data1\":%lu,\"data2\":%lu",
                    static_cast<unsigned long>(user), static_cast<unsigned long>(m),
                    static_cast<unsigned long>(m & 0xFF), static_cast<unsigned long>(m & 0xF0),
                    static_cast<unsigned long>(m & 0x0F), static_cast<unsigned long>((m >> 8) & 0xFF),
                    static_cast<unsigned long>((m >> 16) & 0xFF));
      gLog.Write(buf);
      return 0;
    }
    case MODM_RESET:
      LogMessage("reset", user, 0, 0);
      return 0;
    case MODM_LONGDATA:
      LogMessage("long", user, p2, MMSYSERR_NOTSUPPORTED);
      return MMSYSERR_NOTSUPPORTED;
    default:
      return MMSYSERR_NOTSUPPORTED;
  }
}

}  // extern "C"
