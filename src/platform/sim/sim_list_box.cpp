// A list box: entries of item_height pixels from the top index down, answering the
// list box messages; entries may change between two messages, and an owner-drawn list
// without strings hands out its item data instead of text. An entry too long for the
// buffer it is asked into comes back cut at the buffer's end, or with "too_long": "refuse"
// not at all (LB_ERR), as where the length is checked before the text is copied.
#include <algorithm>

#include "platform/sim/sim_controls.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv::sim {

namespace {

struct Entry {
  std::string text;
  std::optional<std::string> then;  // the text it takes once its length has been asked
  std::uint64_t data = 0;           // item data
};

// An index into a list, as a scenario may give one.
constexpr std::int64_t kMaxIndex = 1'000'000;

std::vector<Entry> ReadEntries(const Field& items) {
  std::vector<Entry> entries;
  for (const auto& j : items.Elements()) {
    Entry e;
    if (j.IsString()) {
      e.text = j.String();
    } else if (j.IsNumber()) {
      e.data = j.UInt64();
    } else {
      e.text = j.String("text", std::string());
      if (auto then = j.Find("then")) e.then = then->String();
      if (auto data = j.Find("data")) e.data = data->UInt64();
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

struct ListBoxChange {
  std::optional<std::int32_t> top;
  std::optional<std::vector<Entry>> items;
};

ListBoxChange ReadChange(const Field& f) {
  ListBoxChange c;
  if (auto top = f.Find("top_index")) c.top = static_cast<std::int32_t>(top->Int(0, kMaxIndex));
  if (auto items = f.Find("items")) c.items = ReadEntries(*items);
  return c;
}

class SimListBox final : public SimControl {
 public:
  explicit SimListBox(const Field& desc) {
    strings_ = desc.Bool("strings", true);
    refuseTooLong_ = desc.Word("too_long", {"cut", "refuse"}, "cut") == "refuse";
    itemHeight_ = static_cast<std::int32_t>(desc.Int("item_height", 1, kMaxPixels, kit::kLineHeight));
    Apply(ReadChange(desc));
  }

  std::optional<std::int64_t> OnMessage(SimDesktop& desk, SimWindow& w, std::uint32_t message, std::uint64_t wParam,
                                        std::int64_t lParam) override {
    switch (message) {
      case win::LB_ITEMFROMPOINT:
        return ItemFromPoint(desk, w, kit::UnpackPoint(lParam));
      case win::LB_GETTOPINDEX:
        return top_;
      case win::LB_GETTEXTLEN: {
        Entry* e = At(wParam);
        if (!e) return -1;
        const std::int64_t length = strings_ ? static_cast<std::int64_t>(text::ToUtf16(e->text).size())
                                             : static_cast<std::int64_t>(DataSize(desk, w));
        if (e->then) {
          e->text = *e->then;
          e->then.reset();
        }
        return length;
      }
      case win::LB_GETTEXT:
        return GetText(desk, w, wParam, lParam);
      default:
        return std::nullopt;
    }
  }

  std::optional<SimAccessible> AccessibleAt(SimDesktop& desk, SimWindow& w, Point client) override {
    if (w.accessible) return std::nullopt;
    const std::int64_t hit = ItemFromPoint(desk, w, client);
    if (hit > 0xFFFF || !strings_) return std::nullopt;
    SimAccessible a;
    a.name = items_[static_cast<std::size_t>(hit & 0xFFFF)].text;
    a.role = 34;  // list item
    return a;
  }

  void Update(SimDesktop&, SimWindow&, const Json& change) override { Apply(ReadChange(Field(change, "update"))); }
  void CheckUpdate(const Field& change) const override { ReadChange(change); }

 private:
  void Apply(ListBoxChange c) {
    if (c.top) top_ = *c.top;
    if (c.items) items_ = std::move(*c.items);
  }

  Entry* At(std::uint64_t index) { return index < items_.size() ? &items_[index] : nullptr; }

  static std::size_t DataSize(SimDesktop& desk, const SimWindow& w) {
    auto p = desk.processes.find(w.pid);
    return p != desk.processes.end() && !p->second.is64 ? 4 : 8;
  }

  // The nearest entry in the low word; the high word is 1 when the point lies outside the
  // entries (beside or below them).
  std::int64_t ItemFromPoint(const SimDesktop& desk, const SimWindow& w, Point p) const {
    const Rect own = desk.OwnClientRect(w);
    const auto count = static_cast<std::int32_t>(items_.size());
    if (count == 0) return 0x10000;
    const std::int32_t row = p.y >= 0 ? p.y / itemHeight_ : -1;
    const std::int32_t index = top_ + row;
    const bool outside =
        p.x < 0 || p.x >= own.width || p.y < 0 || p.y >= own.height || index < 0 || index >= count;
    const std::int32_t nearest = std::clamp(index, 0, count - 1);
    return (outside ? 0x10000 : 0) | nearest;
  }

  std::int64_t GetText(SimDesktop& desk, const SimWindow& w, std::uint64_t index, std::int64_t lParam) {
    Entry* e = At(index);
    if (!e) return -1;
    auto* buffer = desk.MessageBuffer(w, static_cast<Address>(lParam), true);
    if (!buffer) {
      kit::BadPointer(desk, w, win::LB_GETTEXT);
      return -1;
    }
    if (!strings_) {
      // The item data, as many bytes as a pointer of the list box's process.
      const std::size_t size = DataSize(desk, w);
      if (buffer->size() < size) {
        kit::Cut(desk, w, win::LB_GETTEXT, size, buffer->size());
        return -1;
      }
      for (std::size_t i = 0; i < size; ++i) (*buffer)[i] = static_cast<std::uint8_t>(e->data >> (8 * i));
      return static_cast<std::int64_t>(size);
    }
    // The message has no size: the whole entry and its zero are written, but never past the
    // buffer; what does not fit is cut off.
    std::u16string units = text::ToUtf16(e->text);
    const std::size_t room = buffer->size() / 2;
    if (room == 0) {
      kit::Cut(desk, w, win::LB_GETTEXT, units.size() + 1, 0);
      return -1;
    }
    if (units.size() + 1 > room) {
      kit::Cut(desk, w, win::LB_GETTEXT, units.size() + 1, room);
      if (refuseTooLong_) return -1;
      units.resize(room - 1);
    }
    units.push_back(u'\0');
    kit::PutUnits(*buffer, 0, units);
    return static_cast<std::int64_t>(units.size() - 1);
  }

  std::vector<Entry> items_;
  bool strings_ = true;
  bool refuseTooLong_ = false;
  std::int32_t itemHeight_ = kit::kLineHeight;
  std::int32_t top_ = 0;
};

}  // namespace

std::shared_ptr<SimControl> MakeListBoxControl(const Field& desc) { return std::make_shared<SimListBox>(desc); }

}  // namespace orv::sim
