// Hand-written automation (IDispatch) for the doubles: a member table looked up by name
// without regard to case, the argument coercions that a type-library based Invoke makes
// (VariantChangeType, so 2.5 becomes 2 and "7" becomes 7), and the member kinds kept
// apart the way such an Invoke keeps them (a property that takes an object by reference
// refuses a plain put).
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <string>

#include "calllog.h"

namespace automation {

enum Kind : unsigned { kGet = 1, kPut = 2, kPutRef = 4, kMethod = 8 };

struct Member {
  const wchar_t* name;
  DISPID id;
  unsigned kinds;  // which Kind values the member accepts
};

inline const char* KindName(WORD flags) {
  if (flags & DISPATCH_PROPERTYPUTREF) return "putref";
  if (flags & DISPATCH_PROPERTYPUT) return "put";
  if ((flags & DISPATCH_METHOD) && (flags & DISPATCH_PROPERTYGET)) return "method|get";
  if (flags & DISPATCH_METHOD) return "method";
  if (flags & DISPATCH_PROPERTYGET) return "get";
  return "?";
}

// Whether an Invoke with `flags` reaches a member of `kinds`.
inline bool Reaches(unsigned kinds, WORD flags) {
  if (flags & DISPATCH_PROPERTYPUTREF) return kinds & kPutRef;
  if (flags & DISPATCH_PROPERTYPUT) return kinds & kPut;
  return ((flags & DISPATCH_METHOD) && (kinds & kMethod)) || ((flags & DISPATCH_PROPERTYGET) && (kinds & kGet));
}

// The i-th argument in the order the caller wrote them; nullptr when it was left out.
inline VARIANT* Arg(DISPPARAMS* p, unsigned i) {
  if (!p || i >= p->cArgs) return nullptr;
  VARIANT* v = &p->rgvarg[p->cArgs - 1 - i];
  if (V_VT(v) == VT_ERROR && V_ERROR(v) == DISP_E_PARAMNOTFOUND) return nullptr;
  return v;
}

// The value of a property put: the argument named DISPID_PROPERTYPUT, which comes first.
inline VARIANT* PutValue(DISPPARAMS* p) { return (p && p->cArgs >= 1) ? &p->rgvarg[0] : nullptr; }

inline HRESULT ToI4(VARIANT* in, LONG* out) {
  if (!in) return DISP_E_PARAMNOTFOUND;
  VARIANT v;
  VariantInit(&v);
  HRESULT hr = VariantChangeType(&v, in, 0, VT_I4);
  if (SUCCEEDED(hr)) *out = V_I4(&v);
  VariantClear(&v);
  return hr;
}

inline HRESULT ToText(VARIANT* in, std::wstring* out) {
  if (!in) return DISP_E_PARAMNOTFOUND;
  VARIANT v;
  VariantInit(&v);
  HRESULT hr = VariantChangeType(&v, in, 0, VT_BSTR);
  if (SUCCEEDED(hr)) out->assign(V_BSTR(&v) ? V_BSTR(&v) : L"", V_BSTR(&v) ? SysStringLen(V_BSTR(&v)) : 0);
  VariantClear(&v);
  return hr;
}

// How an argument came, for the log: "i4:3", "r8:2.5", "bstr", "missing".
inline std::string Describe(VARIANT* v) {
  if (!v) return "missing";
  VARIANT d;
  VariantInit(&d);
  VariantCopyInd(&d, v);
  char buf[64];
  switch (V_VT(&d)) {
    case VT_I2: std::snprintf(buf, sizeof buf, "i2:%d", V_I2(&d)); break;
    case VT_I4: std::snprintf(buf, sizeof buf, "i4:%ld", static_cast<long>(V_I4(&d))); break;
    case VT_R4: std::snprintf(buf, sizeof buf, "r4:%g", static_cast<double>(V_R4(&d))); break;
    case VT_R8: std::snprintf(buf, sizeof buf, "r8:%g", V_R8(&d)); break;
    case VT_BSTR: std::snprintf(buf, sizeof buf, "bstr"); break;
    case VT_DISPATCH: std::snprintf(buf, sizeof buf, "dispatch"); break;
    default: std::snprintf(buf, sizeof buf, "vt:%d", V_VT(&d)); break;
  }
  VariantClear(&d);
  return buf;
}

inline void SetI4(VARIANT* result, LONG value) {
  if (!result) return;
  VariantInit(result);
  V_VT(result) = VT_I4;
  V_I4(result) = value;
}

inline void SetText(VARIANT* result, const std::wstring& value) {
  if (!result) return;
  VariantInit(result);
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
}

inline void SetObject(VARIANT* result, IDispatch* object) {  // takes the caller's reference
  if (!result) {
    object->Release();
    return;
  }
  VariantInit(result);
  V_VT(result) = VT_DISPATCH;
  V_DISPATCH(result) = object;
}

// An IDispatch whose members come from a table; Call does the work.
class Object : public IDispatch {
 public:
  Object(calllog::Log& log, const char* what, const Member* members, size_t count)
      : log_(log), what_(what), members_(members), count_(count) {}
  virtual ~Object() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, OwnIid())) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
    if (!names || !ids || n == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < n; ++i) ids[i] = DISPID_UNKNOWN;
    for (size_t k = 0; k < count_; ++k) {
      if (_wcsicmp(names[0], members_[k].name) == 0) ids[0] = members_[k].id;
    }
    if (ids[0] == DISPID_UNKNOWN) {
      log_.Write(std::string("\"obj\":") + calllog::Quote(what_) + ",\"call\":\"GetIDsOfNames\",\"name\":" +
                 calllog::Quote(names[0]) + ",\"hr\":\"DISP_E_UNKNOWNNAME\"");
      hr = DISP_E_UNKNOWNNAME;
    }
    if (n > 1) hr = DISP_E_UNKNOWNNAME;  // no member here has named arguments
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT* argErr) override {
    if (argErr) *argErr = 0;
    const Member* m = nullptr;
    for (size_t k = 0; k < count_; ++k) {
      if (members_[k].id == id) m = &members_[k];
    }
    if (!m || !Reaches(m->kinds, flags)) {
      log_.Write(std::string("\"obj\":") + calllog::Quote(what_) + ",\"call\":" +
                 calllog::Quote(m ? calllog::Utf8(m->name) : std::to_string(id)) + ",\"kind\":" +
                 calllog::Quote(KindName(flags)) + ",\"hr\":\"DISP_E_MEMBERNOTFOUND\"");
      return DISP_E_MEMBERNOTFOUND;
    }
    return Call(*m, flags, params, result);
  }

 protected:
  // The interface identifier that QueryInterface also answers with this object (so that a
  // double can recognise its own objects handed back to it).
  virtual REFIID OwnIid() const { return IID_IDispatch; }
  virtual HRESULT Call(const Member& m, WORD flags, DISPPARAMS* params, VARIANT* result) = 0;

  // Logs one call: the object, member, kind, the caller's fields and the result code.
  void LogCall(const Member& m, WORD flags, const std::string& fields, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
    log_.Write(std::string("\"obj\":") + calllog::Quote(what_) + ",\"call\":" + calllog::Quote(calllog::Utf8(m.name)) +
               ",\"kind\":" + calllog::Quote(KindName(flags)) + (fields.empty() ? "" : "," + fields) +
               ",\"hr\":" + calllog::Quote(code));
  }

  calllog::Log& log_;

 private:
  LONG refs_ = 1;
  const char* what_;
  const Member* members_;
  size_t count_;
};

// The class factory and the server entry points shared by the two engine doubles.
template <typename Make>
class Factory : public IClassFactory {
 public:
  explicit Factory(Make make) : make_(make) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IDispatch* object = make_();
    HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  Make make_;
};

// Writes or removes HKEY_CLASSES_ROOT\CLSID\{clsid} with InprocServer32 = this module.
inline HRESULT RegisterServer(const wchar_t* clsid, const wchar_t* description, const void* module, bool add) {
  std::wstring key = std::wstring(L"CLSID\\") + clsid;
  if (!add) {
    LONG r = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    return (r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND) ? S_OK : SELFREG_E_CLASS;
  }
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(module), &self);
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(self, path, MAX_PATH);
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(description),
                 static_cast<DWORD>((wcslen(description) + 1) * sizeof(wchar_t)));
  HKEY s = nullptr;
  LONG r = RegCreateKeyExW(k, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &s, nullptr);
  if (r == ERROR_SUCCESS) {
    RegSetValueExW(s, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                   static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t)));
    const wchar_t both[] = L"Both";
    RegSetValueExW(s, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(both), sizeof both);
    RegCloseKey(s);
  }
  RegCloseKey(k);
  return r == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

}  // namespace automation
