// A control that answers from a script: a program that answers anything at all. Every
// message sent to it gets the script's next result (absurd indexes, lengths it does not
// keep, a failure), and the memory a message's pointer reaches is filled with the script's
// bytes, as are the blocks that memory points to in turn (a list-view item's text buffer).
// As on a real system, nothing is written past the memory the program was given.
#include <set>

#include "platform/sim/sim_controls.h"

namespace orv::sim {

namespace {

// A script given in a scenario: the answers and the bytes, each list from its start again
// once it is used up.
class ListScript final : public ControlScript {
 public:
  ListScript(std::vector<std::optional<std::int64_t>> answers, std::vector<std::uint8_t> bytes)
      : answers_(std::move(answers)), bytes_(std::move(bytes)) {}

  std::optional<std::int64_t> Answer(std::uint32_t) override {
    if (answers_.empty()) return 0;
    return answers_[nextAnswer_++ % answers_.size()];
  }

  void Fill(std::span<std::uint8_t> memory) override {
    if (bytes_.empty()) return;
    for (auto& b : memory) b = bytes_[nextByte_++ % bytes_.size()];
  }

 private:
  std::vector<std::optional<std::int64_t>> answers_;
  std::vector<std::uint8_t> bytes_;
  std::size_t nextAnswer_ = 0;
  std::size_t nextByte_ = 0;
};

class SimScripted final : public SimControl {
 public:
  explicit SimScripted(std::shared_ptr<ControlScript> script) : script_(std::move(script)) {}

  bool Refuses(SimDesktop&, SimWindow&, std::uint32_t message) override {
    pending_ = script_->Answer(message);
    havePending_ = true;
    return !pending_.has_value();
  }

  std::optional<std::int64_t> OnMessage(SimDesktop& desk, SimWindow& w, std::uint32_t message, std::uint64_t,
                                        std::int64_t lParam) override {
    std::optional<std::int64_t> answer = havePending_ ? pending_ : script_->Answer(message);
    havePending_ = false;
    FillReachable(desk, w, static_cast<Address>(lParam));
    return answer.value_or(0);
  }

 private:
  // The block the pointer names, and the blocks named by pointers stored inside it, if they
  // belong to the same exchange with this window's process.
  void FillReachable(SimDesktop& desk, const SimWindow& w, Address address) {
    auto first = desk.blocks.find(address);
    if (first == desk.blocks.end() || first->second.target != w.pid) return;
    std::set<Address> reachable{address};
    const auto& bytes = first->second.bytes;
    for (std::size_t offset = 0; offset + 4 <= bytes.size(); offset += 4) {
      for (Address inner : {static_cast<Address>(kit::Get32(bytes, offset)), kit::Get64(bytes, offset)}) {
        auto it = desk.blocks.find(inner);
        if (it != desk.blocks.end() && it->second.target == w.pid) reachable.insert(inner);
      }
    }
    for (Address a : reachable) script_->Fill(desk.blocks[a].bytes);
  }

  std::shared_ptr<ControlScript> script_;
  std::optional<std::int64_t> pending_;
  bool havePending_ = false;
};

}  // namespace

std::shared_ptr<SimControl> MakeScriptedControl(std::shared_ptr<ControlScript> script) {
  return std::make_shared<SimScripted>(std::move(script));
}

std::shared_ptr<SimControl> MakeScriptedControlFrom(const Field& desc) {
  std::vector<std::optional<std::int64_t>> answers;
  if (auto list = desc.Find("answers")) {
    for (const auto& a : list->Elements()) {
      if (a.IsNull()) {
        answers.emplace_back(std::nullopt);
      } else {
        answers.emplace_back(a.Int(INT64_MIN, INT64_MAX));
      }
    }
  }
  std::vector<std::uint8_t> bytes;
  if (auto list = desc.Find("bytes")) {
    for (const auto& b : list->Elements()) bytes.push_back(static_cast<std::uint8_t>(b.Int(0, 255)));
  }
  return MakeScriptedControl(std::make_shared<ListScript>(std::move(answers), std::move(bytes)));
}

}  // namespace orv::sim
