// A scroll bar control: the whole window is the bar (see kit::ScrollBar for its parts).
#include "platform/sim/sim_controls.h"

namespace orv::sim {

namespace {

class SimScrollBarControl final : public SimControl {
 public:
  explicit SimScrollBarControl(const Field& desc) : bar_(kit::ScrollBar::FromJson(desc, true)) {}

  std::optional<std::int64_t> OnMessage(SimDesktop&, SimWindow&, std::uint32_t, std::uint64_t, std::int64_t) override {
    return std::nullopt;
  }

  std::optional<SimAccessible> AccessibleAt(SimDesktop& desk, SimWindow& w, Point client) override {
    if (w.accessible) return std::nullopt;
    const Rect own = desk.OwnClientRect(w);
    return bar_.PartAt(desk, client, own.width, own.height);
  }

  void Update(SimDesktop&, SimWindow&, const Json& change) override {
    if (auto p = Field(change, "update").Find("position")) bar_.position = kit::ScrollBar::ReadPosition(*p);
  }
  void CheckUpdate(const Field& change) const override {
    if (auto p = change.Find("position")) kit::ScrollBar::ReadPosition(*p);
  }

 private:
  kit::ScrollBar bar_;
};

}  // namespace

std::shared_ptr<SimControl> MakeScrollBarControl(const Field& desc) { return std::make_shared<SimScrollBarControl>(desc); }

}  // namespace orv::sim
