// A push button: its accessible object is named by its caption without the mnemonic marks
// ("&Save" is "Save"); the caption itself, marks included, is its window text.
#include "platform/sim/sim_controls.h"
#include "text/text.h"

namespace orv::sim {

namespace {

// The accessible object of a button of any kind: named by its caption without the marks.
std::optional<SimAccessible> ButtonAccessible(const SimWindow& w, std::int32_t role, std::int32_t state = 0) {
  if (w.accessible) return std::nullopt;
  SimAccessible a;
  a.name = text::Remove(w.text, "&");
  a.role = role;
  a.state = state;
  return a;
}

class SimButton final : public SimControl {
 public:
  std::optional<std::int64_t> OnMessage(SimDesktop&, SimWindow&, std::uint32_t, std::uint64_t, std::int64_t) override {
    return std::nullopt;
  }

  std::optional<SimAccessible> AccessibleAt(SimDesktop&, SimWindow& w, Point) override {
    return ButtonAccessible(w, 43);  // push button
  }
};

// A check box: role 44 "check button", named like a button, its state checked, not checked or
// mixed; a left click on it toggles it between checked and not checked, as the system's
// check box does when the button comes up over it.
class SimCheckBox final : public SimControl {
 public:
  explicit SimCheckBox(const Field& desc) {
    if (auto f = desc.Find("checked")) state_ = f->IsBool() ? (f->Bool() ? kChecked : 0) : Mixed(*f);
  }
  std::optional<std::int64_t> OnMessage(SimDesktop&, SimWindow&, std::uint32_t, std::uint64_t, std::int64_t) override {
    return std::nullopt;
  }
  std::optional<SimAccessible> AccessibleAt(SimDesktop&, SimWindow& w, Point) override {
    return ButtonAccessible(w, 44, state_);  // check button
  }
  void Clicked(SimDesktop&, SimWindow&) override { state_ = state_ == kChecked ? 0 : kChecked; }
  void Update(SimDesktop&, SimWindow&, const Json& change) override {
    if (change.contains("checked")) {
      const Json& c = change["checked"];
      state_ = c.is_boolean() ? (c.get<bool>() ? kChecked : 0) : kMixed;
    }
  }
  void CheckUpdate(const Field& change) const override {
    if (auto f = change.Find("checked"); f && !f->IsBool()) Mixed(*f);
  }

 private:
  static constexpr std::int32_t kChecked = 0x10;
  static constexpr std::int32_t kMixed = 0x20;
  static std::int32_t Mixed(const Field& f) {
    f.Word({"mixed"});
    return kMixed;
  }
  std::int32_t state_ = 0;
};

}  // namespace

std::shared_ptr<SimControl> MakeButtonControl(const Field&) { return std::make_shared<SimButton>(); }
std::shared_ptr<SimControl> MakeCheckBoxControl(const Field& desc) { return std::make_shared<SimCheckBox>(desc); }

}  // namespace orv::sim
