// The speech engines, created by class identifier and driven by late-bound automation:
// every member is looked up by name (GetIDsOfNames) and called through IDispatch::Invoke,
// so no speech headers or type libraries are needed.
#include "platform/win32/internal.h"

#include <initializer_list>

#include "text/text.h"

namespace orv::win32 {

namespace {

// The SAPI 5 voice object and the SAPI 4 speech-synthesis control.
constexpr CLSID kSpVoice = {0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
constexpr CLSID kDirectSS = {0xEEE78591, 0xFE22, 0x11D0, {0x8B, 0xEF, 0x00, 0x60, 0x08, 0x18, 0x41, 0xDE}};

// A VARIANT that clears itself.
class Var {
 public:
  Var() { VariantInit(&v); }
  ~Var() { VariantClear(&v); }
  Var(const Var& other) {
    VariantInit(&v);
    VariantCopy(&v, const_cast<VARIANT*>(&other.v));
  }
  Var& operator=(const Var&) = delete;

  static Var Int(std::int32_t i) {
    Var r;
    r.v.vt = VT_I4;
    r.v.lVal = i;
    return r;
  }
  static Var Real(double d) {
    Var r;
    r.v.vt = VT_R8;
    r.v.dblVal = d;
    return r;
  }
  static Var Text(const std::string& utf8) {
    Var r;
    const std::u16string w = text::ToUtf16(utf8);
    r.v.vt = VT_BSTR;
    r.v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(w.data()), static_cast<UINT>(w.size()));
    return r;
  }
  static Var Object(IDispatch* d) {  // adds a reference
    Var r;
    r.v.vt = VT_DISPATCH;
    r.v.pdispVal = d;
    if (d) d->AddRef();
    return r;
  }

  std::optional<std::int32_t> AsInt() const {
    Var copy;
    if (FAILED(VariantChangeType(&copy.v, const_cast<VARIANT*>(&v), 0, VT_I4))) return std::nullopt;
    return static_cast<std::int32_t>(copy.v.lVal);
  }
  std::optional<std::string> AsText() const {
    Var copy;
    if (FAILED(VariantChangeType(&copy.v, const_cast<VARIANT*>(&v), 0, VT_BSTR))) return std::nullopt;
    return copy.v.bstrVal ? Utf8(copy.v.bstrVal, SysStringLen(copy.v.bstrVal)) : std::string();
  }
  // The object the value holds, with a reference of its own; nullptr when none.
  IDispatch* AsObject() const {
    Var copy;
    if (FAILED(VariantChangeType(&copy.v, const_cast<VARIANT*>(&v), 0, VT_DISPATCH)) || !copy.v.pdispVal) return nullptr;
    copy.v.pdispVal->AddRef();
    return copy.v.pdispVal;
  }

  VARIANT v;
};

// An automation object, called by member name.
class Automation {
 public:
  explicit Automation(IDispatch* object) : object_(object) {}  // takes the reference
  ~Automation() {
    if (object_) object_->Release();
  }
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;
  Automation(Automation&& other) noexcept : object_(other.object_), ids_(std::move(other.ids_)) { other.object_ = nullptr; }

  explicit operator bool() const { return object_ != nullptr; }
  IDispatch* get() const { return object_; }

  // A property read or a method call that returns a value.
  std::optional<Var> Get(const wchar_t* member, std::initializer_list<Var> args = {}) {
    Var result;
    if (!Invoke(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, &result.v)) return std::nullopt;
    return result;
  }
  // A method called as a statement.
  bool Call(const wchar_t* member, std::initializer_list<Var> args = {}) {
    Var ignored;
    return Invoke(member, DISPATCH_METHOD, args, &ignored.v);
  }
  bool Put(const wchar_t* member, const Var& value) { return Invoke(member, DISPATCH_PROPERTYPUT, {value}, nullptr); }
  bool PutRef(const wchar_t* member, const Var& value) {
    return Invoke(member, DISPATCH_PROPERTYPUTREF, {value}, nullptr);
  }
  std::optional<std::int32_t> GetInt(const wchar_t* member, std::initializer_list<Var> args = {}) {
    auto r = Get(member, args);
    return r ? r->AsInt() : std::nullopt;
  }
  Automation Child(const wchar_t* member, std::initializer_list<Var> args = {}) {
    auto r = Get(member, args);
    return Automation(r ? r->AsObject() : nullptr);
  }

 private:
  std::optional<DISPID> Id(const wchar_t* member) {
    if (auto it = ids_.find(member); it != ids_.end()) return it->second;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(member);
    if (FAILED(object_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id))) return std::nullopt;
    ids_[member] = id;
    return id;
  }

  bool Invoke(const wchar_t* member, WORD kind, std::initializer_list<Var> args, VARIANT* result) {
    if (!object_) return false;
    const auto id = Id(member);
    if (!id) return false;
    // Automation takes the arguments last to first.
    std::vector<VARIANT> reversed;
    for (auto it = args.end(); it != args.begin();) reversed.push_back((--it)->v);
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    if (kind == DISPATCH_PROPERTYPUT || kind == DISPATCH_PROPERTYPUTREF) {
      params.rgdispidNamedArgs = &putId;
      params.cNamedArgs = 1;
    }
    EXCEPINFO error{};
    UINT badArgument = 0;
    const HRESULT hr = object_->Invoke(*id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, &error, &badArgument);
    SysFreeString(error.bstrSource);
    SysFreeString(error.bstrDescription);
    SysFreeString(error.bstrHelpFile);
    return SUCCEEDED(hr);
  }

  IDispatch* object_;
  std::map<std::wstring, DISPID> ids_;
};

Automation Create(const CLSID& clsid) {
  IDispatch* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&object))))
    return Automation(nullptr);
  return Automation(object);
}

class W32Sapi5 final : public Sapi5Voice {
 public:
  explicit W32Sapi5(Automation voice) : voice_(std::move(voice)) {}
  std::optional<std::int32_t> GetRate() override { return voice_.GetInt(L"Rate"); }
  bool SetRate(double rate) override { return voice_.Put(L"Rate", Var::Real(rate)); }
  bool SetVolume(double volume) override { return voice_.Put(L"Volume", Var::Real(volume)); }
  bool Speak(const std::string& text, std::optional<std::int32_t> flags) override {
    if (flags) return voice_.Call(L"Speak", {Var::Text(text), Var::Int(*flags)});
    return voice_.Call(L"Speak", {Var::Text(text)});
  }
  std::optional<std::int32_t> VoiceCount() override {
    Automation voices = voice_.Child(L"GetVoices");
    if (!voices) return std::nullopt;
    return voices.GetInt(L"Count");
  }
  std::optional<std::string> VoiceDescription(std::int32_t index) override {
    Automation token = Voice(index);
    if (!token) return std::nullopt;
    auto d = token.Get(L"GetDescription");
    return d ? d->AsText() : std::nullopt;
  }
  bool SetVoice(std::int32_t index) override {
    Automation token = Voice(index);
    if (!token) return false;
    return voice_.PutRef(L"Voice", Var::Object(token.get()));
  }

 private:
  Automation Voice(std::int32_t index) {
    Automation voices = voice_.Child(L"GetVoices");
    if (!voices) return Automation(nullptr);
    return voices.Child(L"Item", {Var::Int(index)});
  }
  Automation voice_;
};

class W32Sapi4 final : public Sapi4Control {
 public:
  explicit W32Sapi4(Automation control) : control_(std::move(control)) {}
  std::optional<std::int32_t> GetSpeed() override { return control_.GetInt(L"Speed"); }
  bool SetSpeed(double speed) override { return control_.Put(L"Speed", Var::Real(speed)); }
  bool Speak(const std::string& text) override { return control_.Call(L"Speak", {Var::Text(text)}); }
  bool AudioReset() override { return control_.Call(L"AudioReset"); }
  std::optional<std::int32_t> LastWordPosition() override { return control_.GetInt(L"LastWordPosition"); }
  std::optional<std::int32_t> Find(const std::string& description) override {
    return control_.GetInt(L"Find", {Var::Text(description)});
  }
  bool Select(std::int32_t mode) override { return control_.Call(L"Select", {Var::Int(mode)}); }
  bool SetVolumeLeft(std::int32_t volume) override { return control_.Put(L"VolumeLeft", Var::Int(volume)); }
  bool SetVolumeRight(std::int32_t volume) override { return control_.Put(L"VolumeRight", Var::Int(volume)); }

 private:
  Automation control_;
};

}  // namespace

std::unique_ptr<Sapi5Voice> W32Engines::CreateSapi5Voice() {
  Automation voice = Create(kSpVoice);
  if (!voice) return nullptr;
  return std::make_unique<W32Sapi5>(std::move(voice));
}

std::unique_ptr<Sapi4Control> W32Engines::CreateSapi4Control() {
  Automation control = Create(kDirectSS);
  if (!control) return nullptr;
  // A control made outside a form starts from its defaults, as a fresh one on a form would.
  IPersistStreamInit* init = nullptr;
  if (SUCCEEDED(control.get()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&init))) && init) {
    init->InitNew();
    init->Release();
  }
  return std::make_unique<W32Sapi4>(std::move(control));
}

}  // namespace orv::win32
