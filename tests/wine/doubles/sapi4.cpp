// A SAPI 4 speech-synthesis control (DirectSS) for the end-to-end tests.
//
// Every call is logged (sapi4.log). Speak returns at once; the text is "said" in time,
// ORVELLA_SAPI_MS_PER_CHAR milliseconds a character (default 1) at speed 170, faster in
// proportion to Speed. LastWordPosition is the 1-based position of the word being said and
// 0 once the text is over; AudioReset ends it at once. Find knows two modes: 1 for
// "Gender=1" (a female voice), 2 for "Gender=0" (a male voice); Select sets the mode's
// own speed, 170 or 150.
#include <string>

#include "automation.h"

namespace {

calllog::Log gLog(L"sapi4.log", reinterpret_cast<const void*>(&gLog));

const wchar_t kClsid[] = L"{EEE78591-FE22-11D0-8BEF-0060081841DE}";
const CLSID kDirectSS = {0xEEE78591, 0xFE22, 0x11D0, {0x8B, 0xEF, 0x00, 0x60, 0x08, 0x18, 0x41, 0xDE}};

enum : DISPID { kSpeed = 1, kSpeak, kAudioReset, kLastWordPosition, kFind, kSelect, kVolumeLeft, kVolumeRight };

double MsPerChar() {
  wchar_t buf[32];
  DWORD n = GetEnvironmentVariableW(L"ORVELLA_SAPI_MS_PER_CHAR", buf, 32);
  if (n == 0 || n >= 32) return 1.0;
  return _wtof(buf);
}

class DirectSS : public automation::Object {
 public:
  DirectSS() : Object(gLog, "DirectSS", kMembers, 8), msPerChar_(MsPerChar()) {
    gLog.Write("\"obj\":\"DirectSS\",\"call\":\"Create\"");
  }
  ~DirectSS() override { gLog.Write("\"obj\":\"DirectSS\",\"call\":\"Release\""); }

 protected:
  HRESULT Call(const automation::Member& m, WORD flags, DISPPARAMS* params, VARIANT* result) override {
    const bool put = flags & DISPATCH_PROPERTYPUT;
    switch (m.id) {
      case kSpeed:
      case kVolumeLeft:
      case kVolumeRight: {
        LONG& field = m.id == kSpeed ? speed_ : (m.id == kVolumeLeft ? left_ : right_);
        if (!put) {
          automation::SetI4(result, field);
          LogCall(m, flags, "\"result\":" + std::to_string(field), S_OK);
          return S_OK;
        }
        VARIANT* a = automation::PutValue(params);
        LONG v = 0;
        HRESULT hr = automation::ToI4(a, &v);
        if (SUCCEEDED(hr) && m.id == kSpeed && (v < 30 || v > 510)) hr = E_INVALIDARG;
        if (SUCCEEDED(hr)) field = v;
        LogCall(m, flags, "\"arg\":" + calllog::Quote(automation::Describe(a)) + ",\"value\":" + std::to_string(v), hr);
        return hr;
      }
      case kSpeak: {
        std::wstring text;
        HRESULT hr = automation::ToText(automation::Arg(params, 0), &text);
        const double now = calllog::NowMs();
        std::string fields = "\"text\":" + calllog::Quote(calllog::Utf8(text.data(), static_cast<int>(text.size()))) +
                             ",\"speed\":" + std::to_string(speed_) + ",\"mode\":" + std::to_string(mode_);
        if (SUCCEEDED(hr)) {
          if (Position(now) > 0) fields += ",\"overlaps\":true";
          text_ = text;
          start_ = now;
        }
        LogCall(m, flags, fields, hr);
        return hr;
      }
      case kAudioReset: {
        const double now = calllog::NowMs();
        const LONG at = Position(now);
        text_.clear();
        LogCall(m, flags, "\"stoppedAt\":" + std::to_string(at), S_OK);
        return S_OK;
      }
      case kLastWordPosition: {
        const LONG p = Position(calllog::NowMs());
        automation::SetI4(result, p);
        // Polled in a loop: only changes are logged.
        if (p != lastLogged_) LogCall(m, flags, "\"result\":" + std::to_string(p), S_OK);
        lastLogged_ = p;
        return S_OK;
      }
      case kFind: {
        std::wstring what;
        HRESULT hr = automation::ToText(automation::Arg(params, 0), &what);
        LONG mode = 0;
        if (SUCCEEDED(hr)) {
          if (what.find(L"Gender=1") != std::wstring::npos) mode = 1;
          else if (what.find(L"Gender=0") != std::wstring::npos) mode = 2;
          else hr = E_INVALIDARG;
        }
        if (SUCCEEDED(hr)) automation::SetI4(result, mode);
        LogCall(m, flags,
                "\"arg\":" + calllog::Quote(calllog::Utf8(what.data(), static_cast<int>(what.size()))) +
                    ",\"result\":" + std::to_string(mode),
                hr);
        return hr;
      }
      case kSelect: {
        LONG mode = 0;
        HRESULT hr = automation::ToI4(automation::Arg(params, 0), &mode);
        if (SUCCEEDED(hr) && mode != 1 && mode != 2) hr = E_INVALIDARG;
        if (SUCCEEDED(hr)) {
          mode_ = mode;
          speed_ = mode == 1 ? 170 : 150;
        }
        LogCall(m, flags, "\"mode\":" + std::to_string(mode), hr);
        return hr;
      }
      default:
        LogCall(m, flags, "", E_NOTIMPL);
        return E_NOTIMPL;
    }
  }

 private:
  // The 1-based position of the word being said; 0 when nothing is being said.
  LONG Position(double now) const {
    if (text_.empty()) return 0;
    const double perChar = msPerChar_ * 170.0 / (speed_ > 0 ? speed_ : 170);
    const double at = (now - start_) / perChar;
    if (at >= static_cast<double>(text_.size())) return 0;
    size_t i = at < 0 ? 0 : static_cast<size_t>(at);
    while (i > 0 && text_[i - 1] != L' ') --i;
    return static_cast<LONG>(i + 1);
  }

  static constexpr automation::Member kMembers[] = {
      {L"Speed", kSpeed, automation::kGet | automation::kPut},
      {L"Speak", kSpeak, automation::kMethod},
      {L"AudioReset", kAudioReset, automation::kMethod},
      {L"LastWordPosition", kLastWordPosition, automation::kGet},
      {L"Find", kFind, automation::kMethod},
      {L"Select", kSelect, automation::kMethod},
      {L"VolumeLeft", kVolumeLeft, automation::kGet | automation::kPut},
      {L"VolumeRight", kVolumeRight, automation::kGet | automation::kPut},
  };
  double msPerChar_;
  LONG speed_ = 170;
  LONG left_ = 0xFFFF;
  LONG right_ = 0xFFFF;
  LONG mode_ = 1;
  LONG lastLogged_ = -1;
  std::wstring text_;
  double start_ = 0;
};

IDispatch* MakeControl() { return new DirectSS(); }
automation::Factory<IDispatch* (*)()> gFactory(&MakeControl);

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, kDirectSS)) return CLASS_E_CLASSNOTAVAILABLE;
  return gFactory.QueryInterface(riid, out);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  return automation::RegisterServer(kClsid, L"Orvella test DirectSS", reinterpret_cast<const void*>(&gLog), true);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return automation::RegisterServer(kClsid, L"", reinterpret_cast<const void*>(&gLog), false);
}

}  // extern "C"
