// A scroll bar control: the whole window is the bar (see kit::ScrollBar for its parts).
#include "platform/sim/sim_controls.h"

namespace orv::sim {

namespace {

class SimScrollBarControl final : public SimControl {
 public:
  explicit SimScrollBarControl(const Json& desc) : bar_(kit::ScrollBar::FromJson(desc, true)) {}

  std::optional<std::int64_t> OnMessage(SimDesktop&, SimWindow&, std::uint32_t, std::uint64_t, std::int64_t) override {
    return std::nullopt;
  }

  std::optional<SimAccessible> AccessibleAt(SimDesktop& desk, SimWindow& w, Point client) override {
    if (w.accessible) return std::nullopt;
    return bar_.PartAt(desk, client, w.rect.width, w.rect.height);
  }

  void Update(SimDesktop&, SimWindow&, const Json& change) override {
    if (change.contains("position")) bar_.position = change["position"].get<std::int32_t>();
  }

 private:
  kit::ScrollBar bar_;
};

}  // namespace

std::shared_ptr<SimControl> MakeScrollBarControl(const Json& desc) { return std::make_shared<SimScrollBarControl>(desc); }

}  // namespace orv::sim
