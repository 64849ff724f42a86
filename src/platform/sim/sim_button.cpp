// A push button: its accessible object is named by its caption without the mnemonic marks
// ("&Save" is "Save"); the caption itself, marks included, is its window text.
#include "platform/sim/sim_controls.h"
#include "text/text.h"

namespace orv::sim {

namespace {

class SimButton final : public SimControl {
 public:
  std::optional<std::int64_t> OnMessage(SimDesktop&, SimWindow&, std::uint32_t, std::uint64_t, std::int64_t) override {
    return std::nullopt;
  }

  std::optional<SimAccessible> AccessibleAt(SimDesktop&, SimWindow& w, Point) override {
    if (w.accessible) return std::nullopt;
    SimAccessible a;
    a.name = text::Remove(w.text, "&");
    a.role = 43;  // push button
    return a;
  }
};

}  // namespace

std::shared_ptr<SimControl> MakeButtonControl(const Field&) { return std::make_shared<SimButton>(); }

}  // namespace orv::sim
