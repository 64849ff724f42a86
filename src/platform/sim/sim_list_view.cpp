// A list view: items with an icon and a label, laid out as an icon view (a grid of cells,
// row by row) or a list (one row per item), answering the hit test and the item text
// request in its own process's memory, with its own process's structure layout.
#include <algorithm>

#include "platform/sim/sim_controls.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv::sim {

namespace {

constexpr std::uint32_t kNowhere = 1;
constexpr std::int32_t kIconSize = 32;
constexpr std::int32_t kSmallIconSize = 16;
constexpr std::int32_t kRowHeight = 18;

struct Item {
  std::string text;
  std::optional<Point> at;  // top-left of its cell, in client coordinates
};

// A cell is at least a pixel and at most this many on each side.
constexpr std::int64_t kMaxCell = 10'000;

std::optional<std::vector<Item>> ReadItems(const Field& desc) {
  auto list = desc.Find("items");
  if (!list) return std::nullopt;
  std::vector<Item> items;
  for (const auto& j : list->Elements()) {
    Item item;
    if (j.IsString()) {
      item.text = j.String();
    } else {
      item.text = j.String("text", std::string());
      if (auto at = j.Find("at")) {
        const auto p = ReadPointValue(*at);
        item.at = Point{p.x, p.y};
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

class SimListView final : public SimControl {
 public:
  explicit SimListView(const Field& desc) {
    list_ = desc.Word("view", {"icon", "list"}, "icon") == "list";
    if (auto cell = desc.Find("cell")) {
      auto wh = cell->Elements(2, "[width, height]");
      cellWidth_ = static_cast<std::int32_t>(wh[0].Int(1, kMaxCell));
      cellHeight_ = static_cast<std::int32_t>(wh[1].Int(1, kMaxCell));
    }
    if (auto items = ReadItems(desc)) items_ = std::move(*items);
  }

  std::optional<std::int64_t> OnMessage(SimDesktop& desk, SimWindow& w, std::uint32_t message, std::uint64_t,
                                        std::int64_t lParam) override {
    switch (message) {
      case win::LVM_HITTEST:
        return HitTest(desk, w, static_cast<Address>(lParam));
      case win::LVM_GETITEMW:
        return GetItem(desk, w, static_cast<Address>(lParam));
      default:
        return std::nullopt;
    }
  }

  std::optional<SimAccessible> AccessibleAt(SimDesktop& desk, SimWindow& w, Point client) override {
    if (w.accessible) return std::nullopt;
    auto [flags, index] = Hit(desk, w, client);
    if (index < 0) return std::nullopt;
    SimAccessible a;
    a.name = items_[static_cast<std::size_t>(index)].text;
    a.role = 34;  // list item
    return a;
  }

  void Update(SimDesktop&, SimWindow&, const Json& change) override {
    if (auto items = ReadItems(Field(change, "update"))) items_ = std::move(*items);
  }
  void CheckUpdate(const Field& change) const override { ReadItems(change); }

 private:
  // The top-left corner of an item's cell; nullopt for an item laid out so far down that no
  // point of the client area can reach it.
  std::optional<Point> CellOrigin(const SimDesktop& desk, const SimWindow& w, std::size_t i) const {
    if (items_[i].at) return *items_[i].at;
    const auto index = static_cast<std::int64_t>(i);
    std::int64_t x = 0, y = index * kRowHeight;
    if (!list_) {
      const std::int64_t columns = std::max<std::int64_t>(desk.OwnClientRect(w).width / cellWidth_, 1);
      x = (index % columns) * cellWidth_;
      y = (index / columns) * cellHeight_;
    }
    if (y > 4 * kMaxPixels) return std::nullopt;
    return Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
  }

  // The hit flags and the item under a client point.
  std::pair<std::uint32_t, std::int32_t> Hit(const SimDesktop& desk, const SimWindow& w, Point p) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const auto origin = CellOrigin(desk, w, i);
      if (!origin) continue;
      const Point o = *origin;
      const auto labelWidth =
          static_cast<std::int32_t>(std::min<std::size_t>(text::Length(items_[i].text), kMaxPixels)) * kit::kCharWidth;
      Rect icon, label;
      if (list_) {
        icon = Rect{o.x + 2, o.y + 1, kSmallIconSize, kSmallIconSize};
        label = Rect{o.x + 20, o.y, labelWidth, kRowHeight};
      } else {
        icon = Rect{o.x + (cellWidth_ - kIconSize) / 2, o.y + 4, kIconSize, kIconSize};
        const std::int32_t width = std::min(labelWidth, cellWidth_);
        label = Rect{o.x + (cellWidth_ - width) / 2, o.y + 40, width, kit::kLineHeight};
      }
      if (icon.Contains(p)) return {win::LVHT_ONITEMICON, static_cast<std::int32_t>(i)};
      if (label.Contains(p)) return {win::LVHT_ONITEMLABEL, static_cast<std::int32_t>(i)};
    }
    return {kNowhere, -1};
  }

  std::int64_t HitTest(SimDesktop& desk, const SimWindow& w, Address address) {
    auto* info = desk.MessageBuffer(w, address, false);
    if (!info || info->size() < 20) {
      kit::BadPointer(desk, w, win::LVM_HITTEST);
      return -1;
    }
    const Point p{static_cast<std::int32_t>(kit::Get32(*info, 0)), static_cast<std::int32_t>(kit::Get32(*info, 4))};
    auto [flags, index] = Hit(desk, w, p);
    kit::Put32(*info, 8, flags);
    kit::Put32(*info, 12, static_cast<std::uint32_t>(index));
    kit::Put32(*info, 16, 0);
    return index;
  }

  // LVITEMW as the list view's own process lays it out.
  std::int64_t GetItem(SimDesktop& desk, const SimWindow& w, Address address) {
    auto proc = desk.processes.find(w.pid);
    const bool is64 = proc == desk.processes.end() || proc->second.is64;
    const std::size_t size = is64 ? 56 : 40;
    const std::size_t textOffset = is64 ? 24 : 20;
    const std::size_t textMaxOffset = is64 ? 32 : 24;
    auto* item = desk.MessageBuffer(w, address, false);
    if (!item || item->size() < size) {
      kit::BadPointer(desk, w, win::LVM_GETITEMW);
      return 0;
    }
    const std::uint32_t mask = kit::Get32(*item, 0);
    const std::uint32_t index = kit::Get32(*item, 4);
    if (index >= items_.size()) return 0;
    if ((mask & win::LVIF_TEXT) == 0) return 1;
    const Address textAddress = is64 ? kit::Get64(*item, textOffset) : kit::Get32(*item, textOffset);
    const auto textMax = static_cast<std::int32_t>(kit::Get32(*item, textMaxOffset));
    auto* textBuffer = desk.MessageBuffer(w, textAddress, false);
    if (!textBuffer) {
      kit::BadPointer(desk, w, win::LVM_GETITEMW);
      return 0;
    }
    if (textMax <= 0) return 1;
    // The text and its zero, as far as the request's room goes, but never past the buffer
    // (a request that claims more room than its buffer has would be written past it).
    std::u16string units = text::ToUtf16(items_[index].text);
    if (units.size() > static_cast<std::size_t>(textMax) - 1) units.resize(static_cast<std::size_t>(textMax) - 1);
    const std::size_t room = textBuffer->size() / 2;
    if (units.size() + 1 > room) {
      kit::Cut(desk, w, win::LVM_GETITEMW, units.size() + 1, room);
      if (room == 0) return 0;
      units.resize(room - 1);
    }
    units.push_back(u'\0');
    kit::PutUnits(*textBuffer, 0, units);
    return 1;
  }

  std::vector<Item> items_;
  bool list_ = false;
  std::int32_t cellWidth_ = 96;
  std::int32_t cellHeight_ = 72;
};

}  // namespace

std::shared_ptr<SimControl> MakeListViewControl(const Field& desc) { return std::make_shared<SimListView>(desc); }

}  // namespace orv::sim
