// A desktop with other programs' windows, started up, on which a test calls one reader
// directly with the state the identification would have set.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "heard.h"
#include "scenario/run_description.h"
#include "scenario/runner.h"

namespace orv::testing {

class ReaderFixture : public ::testing::Test {
 protected:
  void Open(const sim::Json& windows, sim::Json extra = sim::Json::object()) {
    session_ = std::make_unique<sim::SimSession>(sim::SecondStart(sim::LayOver({{"windows", windows}}, extra)));
    ASSERT_TRUE(session_->Start());
    mark_ = desk().transcript.size();
    spokenMark_ = mark_;
    soundMark_ = mark_;
  }

  sim::SimDesktop& desk() { return session_->desk(); }
  Mouse& m() { return session_->mouse(); }
  sim::SimWindow& W(const std::string& id) {
    auto* w = desk().WindowById(id);
    EXPECT_NE(w, nullptr) << id;
    return *w;
  }
  Hwnd H(const std::string& id) { return W(id).hwnd; }
  // A screen point at client coordinates of a window.
  Point At(const std::string& id, std::int32_t cx, std::int32_t cy) {
    const auto& r = W(id).rect;
    return Point{r.left + cx, r.top + cy};
  }

  // What the dispatcher would have recorded for the window under the point.
  void Over(const std::string& id, Point p) {
    auto& d = m().dispatcher;
    const Hwnd h = H(id);
    d.PreviousWindow = d.CurrentWindow;
    d.IsNewWindow = h != d.CurrentWindow;
    d.CurrentWindow = h;
    d.mOfficialClassName = W(id).className;
    d.WasOverDesktopIcons = d.OverDesktopIcons;
    d.OverDesktopIcons = h == m().icons.DesktopListView && h != 0;
    if (d.IsNewWindow) m().edits.LastEditLine = -4;
    m().PointerPos = p;
    m().acc.ReadAccessibleObject(p);
  }

  // Texts the engine was given since the last call (the blank purges left out).
  std::vector<std::string> Said() {
    std::vector<std::string> out;
    const auto& t = desk().transcript;
    for (std::size_t i = spokenMark_; i < t.size(); ++i) {
      const auto& e = t[i];
      if (e.value("ev", std::string()) != "speech" || e.value("call", std::string()) != "Speak") continue;
      const auto text = e.value("text", std::string());
      if (text == " " && e.value("flags", 0) == 3) continue;
      out.push_back(text);
    }
    spokenMark_ = t.size();
    return out;
  }

  // Events of a kind since the fixture opened.
  std::vector<sim::Json> Since(const std::string& ev) const {
    std::vector<sim::Json> out;
    const auto& t = session_->desk().transcript;
    for (std::size_t i = mark_; i < t.size(); ++i) {
      if (t[i].value("ev", std::string()) == ev) out.push_back(t[i]);
    }
    return out;
  }

  // The event sounds struck since the last call, by name.
  std::vector<std::string> Sounds() {
    std::vector<std::string> out;
    for (const auto& s : Heard(desk(), soundMark_, true, false)) out.push_back(s.substr(1, s.size() - 2));
    soundMark_ = desk().transcript.size();
    return out;
  }

  std::unique_ptr<sim::SimSession> session_;
  std::size_t soundMark_ = 0;
  std::size_t mark_ = 0;
  std::size_t spokenMark_ = 0;
};

}  // namespace orv::testing
