// A SAPI 5 voice object for the end-to-end tests, registered under the SpVoice class.
//
// It speaks nothing aloud: every call is logged (sapi5.log) and speaking is modelled in
// time. A text takes ORVELLA_SAPI_MS_PER_CHAR milliseconds a character (default 1) at rate
// 0, three times faster at rate 10 and three times slower at rate -10. Flag 1 returns at
// once, flag 2 first discards what is queued or being said, no flag 1 waits until the text
// has been said (after whatever was queued before it). Voices: Sam, Mary, Mike, in that order.
#include <cmath>
#include <string>

#include "automation.h"

namespace {

calllog::Log gLog(L"sapi5.log", reinterpret_cast<const void*>(&gLog));

const wchar_t kClsid[] = L"{96749377-3391-11D2-9EE3-00C04F797396}";
const CLSID kSpVoice = {0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
// Answered by our voice tokens only, so that Voice can tell which of them it was given.
const IID kTokenIid = {0x5b0a1f0e, 0x6c1d, 0x4a3e, {0x9a, 0x11, 0x0f, 0x2c, 0x7e, 0x41, 0x55, 0x01}};

const wchar_t* const kVoiceNames[] = {L"Orvella test voice Sam", L"Orvella test voice Mary", L"Orvella test voice Mike"};
constexpr LONG kVoiceCount = 3;

enum : DISPID {
  kRate = 1, kVolume, kSpeak, kGetVoices, kVoice, kCount, kItem, kGetDescription, kId, kWaitUntilDone, kStatus,
};

double MsPerChar() {
  wchar_t buf[32];
  DWORD n = GetEnvironmentVariableW(L"ORVELLA_SAPI_MS_PER_CHAR", buf, 32);
  if (n == 0 || n >= 32) return 1.0;
  return _wtof(buf);
}

class Token : public automation::Object {
 public:
  explicit Token(LONG index) : Object(gLog, "Token", kMembers, 2), index_(index) {}
  LONG index() const { return index_; }

 protected:
  REFIID OwnIid() const override { return kTokenIid; }
  HRESULT Call(const automation::Member& m, WORD flags, DISPPARAMS*, VARIANT* result) override {
    std::wstring text = kVoiceNames[index_];
    if (m.id == kId) text = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\OrvellaTest\\Voices\\" + std::to_wstring(index_);
    automation::SetText(result, text);
    LogCall(m, flags, "\"index\":" + std::to_string(index_) + ",\"result\":" + calllog::Quote(text.c_str()), S_OK);
    return S_OK;
  }

 private:
  static constexpr automation::Member kMembers[] = {
      {L"GetDescription", kGetDescription, automation::kMethod},
      {L"Id", kId, automation::kGet},
  };
  LONG index_;
};

class Tokens : public automation::Object {
 public:
  Tokens() : Object(gLog, "Tokens", kMembers, 3) {}

 protected:
  HRESULT Call(const automation::Member& m, WORD flags, DISPPARAMS* params, VARIANT* result) override {
    if (m.id == kCount) {
      automation::SetI4(result, kVoiceCount);
      LogCall(m, flags, "\"result\":3", S_OK);
      return S_OK;
    }
    LONG i = -1;
    VARIANT* a = automation::Arg(params, 0);
    HRESULT hr = automation::ToI4(a, &i);
    if (SUCCEEDED(hr) && (i < 0 || i >= kVoiceCount)) hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) automation::SetObject(result, new Token(i));
    LogCall(m, flags, "\"arg\":" + calllog::Quote(automation::Describe(a)) + ",\"index\":" + std::to_string(i), hr);
    return hr;
  }

 private:
  static constexpr automation::Member kMembers[] = {
      {L"Count", kCount, automation::kGet},
      {L"Item", kItem, automation::kMethod},
      {L"_NewEnum", DISPID_NEWENUM, 0},
  };
};

class Voice : public automation::Object {
 public:
  Voice() : Object(gLog, "SpVoice", kMembers, 7), msPerChar_(MsPerChar()) { LogCreated(); }
  ~Voice() override { gLog.Write("\"obj\":\"SpVoice\",\"call\":\"Release\""); }

 protected:
  HRESULT Call(const automation::Member& m, WORD flags, DISPPARAMS* params, VARIANT* result) override {
    const bool get = !(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF));
    switch (m.id) {
      case kRate:
      case kVolume: {
        LONG& field = m.id == kRate ? rate_ : volume_;
        if (get) {
          automation::SetI4(result, field);
          LogCall(m, flags, "\"result\":" + std::to_string(field), S_OK);
          return S_OK;
        }
        VARIANT* a = automation::PutValue(params);
        LONG v = 0;
        HRESULT hr = automation::ToI4(a, &v);
        const LONG lo = m.id == kRate ? -10 : 0, hi = m.id == kRate ? 10 : 100;
        if (SUCCEEDED(hr) && (v < lo || v > hi)) hr = E_INVALIDARG;
        if (SUCCEEDED(hr)) field = v;
        LogCall(m, flags, "\"arg\":" + calllog::Quote(automation::Describe(a)) + ",\"value\":" + std::to_string(v), hr);
        return hr;
      }
      case kSpeak: return Speak(m, flags, params, result);
      case kGetVoices:
        automation::SetObject(result, new Tokens());
        LogCall(m, flags, "", S_OK);
        return S_OK;
      case kVoice: {
        if (get) {
          automation::SetObject(result, new Token(voice_));
          LogCall(m, flags, "\"index\":" + std::to_string(voice_), S_OK);
          return S_OK;
        }
        VARIANT* a = automation::PutValue(params);
        HRESULT hr = E_INVALIDARG;
        LONG index = -1;
        VARIANT d;
        VariantInit(&d);
        if (a && SUCCEEDED(VariantCopyInd(&d, a)) && V_VT(&d) == VT_DISPATCH && V_DISPATCH(&d)) {
          Token* token = nullptr;
          if (SUCCEEDED(V_DISPATCH(&d)->QueryInterface(kTokenIid, reinterpret_cast<void**>(&token))) && token) {
            index = token->index();
            voice_ = index;
            token->Release();
            hr = S_OK;
          }
        }
        VariantClear(&d);
        LogCall(m, flags, "\"arg\":" + calllog::Quote(automation::Describe(a)) + ",\"index\":" + std::to_string(index),
                hr);
        return hr;
      }
      case kWaitUntilDone: {
        LONG ms = -1;
        automation::ToI4(automation::Arg(params, 0), &ms);
        const double left = doneAt_ - calllog::NowMs();
        const bool done = left <= 0 || (ms >= 0 && left <= ms);
        if (left > 0) Sleep(static_cast<DWORD>(ms >= 0 && ms < left ? ms : std::ceil(left)));
        VariantInit(result);
        if (result) {
          V_VT(result) = VT_BOOL;
          V_BOOL(result) = done ? VARIANT_TRUE : VARIANT_FALSE;
        }
        LogCall(m, flags, "\"ms\":" + std::to_string(ms), S_OK);
        return S_OK;
      }
      default:
        LogCall(m, flags, "", E_NOTIMPL);
        return E_NOTIMPL;
    }
  }

 private:
  void LogCreated() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "\"obj\":\"SpVoice\",\"call\":\"Create\",\"msPerChar\":%g", msPerChar_);
    gLog.Write(buf);
  }

  double Duration(const std::wstring& text) const {
    return static_cast<double>(text.size()) * msPerChar_ * std::pow(3.0, -rate_ / 10.0);
  }

  HRESULT Speak(const automation::Member& m, WORD flags, DISPPARAMS* params, VARIANT* result) {
    std::wstring text;
    VARIANT* a = automation::Arg(params, 0);
    VARIANT* f = automation::Arg(params, 1);
    HRESULT hr = automation::ToText(a, &text);
    LONG speakFlags = 0;
    if (SUCCEEDED(hr) && f) hr = automation::ToI4(f, &speakFlags);
    const double now = calllog::NowMs();
    std::string fields = "\"text\":" + calllog::Quote(calllog::Utf8(text.data(), static_cast<int>(text.size()))) +
                         ",\"flags\":" + (f ? std::to_string(speakFlags) : std::string("null")) +
                         ",\"rate\":" + std::to_string(rate_) + ",\"volume\":" + std::to_string(volume_) +
                         ",\"voice\":" + std::to_string(voice_);
    if (FAILED(hr)) {
      LogCall(m, flags, fields, hr);
      return hr;
    }
    if ((speakFlags & 2) && doneAt_ > now) {
      // What was being said (and everything queued behind it) stops here.
      fields += ",\"purged\":" + calllog::Quote(calllog::Utf8(current_.data(), static_cast<int>(current_.size())));
      doneAt_ = now;
    }
    const double start = doneAt_ > now ? doneAt_ : now;
    const double duration = Duration(text);
    doneAt_ = start + duration;
    current_ = text;
    char extra[96];
    std::snprintf(extra, sizeof extra, ",\"startsIn\":%.1f,\"durationMs\":%.1f,\"stream\":%ld", start - now, duration,
                  static_cast<long>(++stream_));
    LogCall(m, flags, fields + extra, S_OK);
    if (!(speakFlags & 1)) {
      const double wait = doneAt_ - calllog::NowMs();
      if (wait > 0) Sleep(static_cast<DWORD>(std::ceil(wait)));
      gLog.Write("\"obj\":\"SpVoice\",\"call\":\"SpeakReturns\",\"stream\":" + std::to_string(stream_));
    }
    automation::SetI4(result, stream_);
    return S_OK;
  }

  static constexpr automation::Member kMembers[] = {
      {L"Rate", kRate, automation::kGet | automation::kPut},
      {L"Volume", kVolume, automation::kGet | automation::kPut},
      {L"Speak", kSpeak, automation::kMethod},
      {L"GetVoices", kGetVoices, automation::kMethod},
      {L"Voice", kVoice, automation::kGet | automation::kPutRef},
      {L"WaitUntilDone", kWaitUntilDone, automation::kMethod},
      {L"Status", kStatus, automation::kGet},
  };
  double msPerChar_;
  LONG rate_ = 0;
  LONG volume_ = 100;
  LONG voice_ = 0;
  LONG stream_ = 0;
  double doneAt_ = 0;
  std::wstring current_;
};

IDispatch* MakeVoice() { return new Voice(); }
automation::Factory<IDispatch* (*)()> gFactory(&MakeVoice);

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, kSpVoice)) return CLASS_E_CLASSNOTAVAILABLE;
  return gFactory.QueryInterface(riid, out);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  return automation::RegisterServer(kClsid, L"Orvella test SpVoice", reinterpret_cast<const void*>(&gLog), true);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return automation::RegisterServer(kClsid, L"", reinterpret_cast<const void*>(&gLog), false);
}

}  // extern "C"
