// The accessible object under a point (oleacc) and its properties for the child found there.
#include "platform/win32/internal.h"

namespace orv::win32 {

namespace {

class W32AccessibleObject final : public AccessibleObject {
 public:
  W32AccessibleObject(IAccessible* object, const VARIANT& child) : object_(object) {
    VariantInit(&child_);
    VariantCopy(&child_, const_cast<VARIANT*>(&child));
  }
  ~W32AccessibleObject() override {
    VariantClear(&child_);
    object_->Release();
  }
  W32AccessibleObject(const W32AccessibleObject&) = delete;
  W32AccessibleObject& operator=(const W32AccessibleObject&) = delete;

  std::optional<std::string> Name() override { return Text(&IAccessible::get_accName); }
  std::optional<std::string> Description() override { return Text(&IAccessible::get_accDescription); }
  std::optional<std::string> Value() override { return Text(&IAccessible::get_accValue); }

  std::optional<std::int32_t> Role() override {
    VARIANT role;
    VariantInit(&role);
    std::optional<std::int32_t> result;
    if (SUCCEEDED(object_->get_accRole(child_, &role)) &&
        SUCCEEDED(VariantChangeType(&role, &role, 0, VT_I4))) {
      result = static_cast<std::int32_t>(role.lVal);
    }
    VariantClear(&role);
    return result;
  }

 private:
  using TextGetter = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
  // A property that fails gives nullopt; one the object does not have (S_FALSE, no
  // string) gives "".
  std::optional<std::string> Text(TextGetter getter) {
    BSTR value = nullptr;
    const HRESULT hr = (object_->*getter)(child_, &value);
    if (FAILED(hr)) {
      if (value) SysFreeString(value);
      return std::nullopt;
    }
    std::string text = value ? Utf8(value, SysStringLen(value)) : std::string();
    if (value) SysFreeString(value);
    return text;
  }

  IAccessible* object_;
  VARIANT child_;
};

}  // namespace

std::unique_ptr<AccessibleObject> W32Access::AccessibleObjectFromPoint(Point screen) {
  IAccessible* object = nullptr;
  VARIANT child;
  VariantInit(&child);
  const HRESULT hr = ::AccessibleObjectFromPoint(POINT{screen.x, screen.y}, &object, &child);
  if (FAILED(hr) || !object) {
    if (object) object->Release();
    VariantClear(&child);
    return nullptr;
  }
  auto result = std::make_unique<W32AccessibleObject>(object, child);
  VariantClear(&child);
  return result;
}

std::optional<std::string> W32Access::GetRoleText(std::int32_t role, int bufferChars) {
  if (bufferChars <= 0) return std::nullopt;
  std::vector<wchar_t> buffer(static_cast<std::size_t>(bufferChars), L'\0');
  const UINT n = GetRoleTextW(static_cast<DWORD>(role), buffer.data(), static_cast<UINT>(bufferChars));
  if (n == 0) return std::nullopt;
  return TextFromWideBuffer(reinterpret_cast<const char16_t*>(buffer.data()), buffer.size());
}

}  // namespace orv::win32
