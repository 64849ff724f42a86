// Reading other programs' controls on a scaled display. The program counts the display's
// own pixels; a program not aware of the scaling counts pixels of 100 % (which the system
// stretches), one aware only of the system's scaling counts pixels of that scale. Every
// point handed to such a program's control must be in its pixels, or the entry, line, word
// or icon next to the one under the pointer is read.
#include <cmath>

#include "core/program.h"
#include "reader_fixture.h"
#include "speech/text_preparation.h"

namespace orv {
namespace {

using sim::Json;
using Strings = std::vector<std::string>;

// A window laid out in its own pixels (a list box of 16-pixel entries, a text box and a
// rich edit of 8 × 16 characters, an icon view of 96 × 72 cells), placed on a display of
// the given scale: every rectangle is the window's own one times the scale.
class DisplayScalingTest : public testing::ReaderFixture {
 protected:
  void Open(double scale, const std::string& awareness, double systemScale = 0) {
    scale_ = awareness == "unaware" ? scale : awareness == "system" ? scale / systemScale : 1.0;
    auto rect = [&](int l, int t, int w, int h) {
      return Json::array({std::lround(l * scale_), std::lround(t * scale_), std::lround(w * scale_),
                          std::lround(h * scale_)});
    };
    Json list = {{"kind", "list_box"},
                 {"items", {"Apple", "Banana", "Cherry", "Damson", "Elderberry", "Fig", "Grape", "Honeydew"}}};
    Json icons = {{"kind", "list_view"}, {"items", {"Letter", "Budget", "Notes", "Photos", "Music"}}};
    Json windows = Json::array(
        {{{"id", "app"},
          {"class", "ThunderRT6FormDC"},
          {"text", "Old Tool"},
          {"rect", rect(20, 20, 760, 400)},
          {"pid", 4000},
          {"dpi_awareness", awareness},
          {"children",
           {{{"id", "list"}, {"class", "ThunderRT6ListBox"}, {"client_rect", rect(10, 10, 160, 128)}, {"control", list}},
            {{"id", "notes"},
             {"class", "ThunderRT6TextBox"},
             {"text", "one two three\r\nfour five six\r\nseven eight nine"},
             {"client_rect", rect(180, 10, 200, 64)},
             {"control", {{"kind", "edit"}}}},
            {{"id", "doc"},
             {"class", "RichEdit20W"},
             {"text", "Dear Sam,\r\nThe meeting is at noon."},
             {"client_rect", rect(180, 90, 200, 48)},
             {"control", {{"kind", "rich_edit"}}}},
            {{"id", "icons"}, {"class", "SysListView32"}, {"client_rect", rect(400, 10, 300, 160)},
             {"control", icons}}}}}});
    Json screen = {{"scale", scale}};
    if (systemScale > 0) screen["system_scale"] = systemScale;
    ReaderFixture::Open(windows, {{"screen", screen}});
  }
  // The display's pixel that shows the window's own pixel (x, y) of a control.
  Point Own(const std::string& id, std::int32_t x, std::int32_t y) {
    return At(id, static_cast<std::int32_t>(std::ceil(x * scale_)), static_cast<std::int32_t>(std::ceil(y * scale_)));
  }
  void Reading(const std::string& id, Point p) {
    Over(id, p);
    auto& m = this->m();
    if (id == "list") m.listBoxes.ReadListBoxItemAtPoint(p.x, p.y, H(id));
    if (id == "notes") m.edits.ReadEditLineAtPoint(p.x, p.y, H(id));
    if (id == "doc") m.edits.ReadRichEditLineAtPoint(p.x, p.y, H(id));
    if (id == "icons") m.icons.ReadDesktopIconAtPoint(p.x, p.y, H(id));
  }
  static std::string P(const std::string& s) { return PrepareSpeechText(s, false); }
  double scale_ = 1;
};

TEST_F(DisplayScalingTest, TheEntryLineWordAndIconUnderThePointerAtEveryScale) {
  for (double scale : {1.0, 1.25, 1.5, 2.0}) {
    SCOPED_TRACE(scale);
    Open(scale, "unaware");
    // The sixth entry (rows of 16 from 0).
    Reading("list", Own("list", 40, 5 * 16 + 8));
    EXPECT_EQ(Said(), Strings{P("Fig")});
    // The third line, then the word "eight" (characters 6 to 10), then "nine".
    Reading("notes", Own("notes", 7 * 8 + 4, 2 * 16 + 8));
    EXPECT_EQ(Said(), Strings{P("seven eight nine")});
    Reading("notes", Own("notes", 13 * 8 + 4, 2 * 16 + 8));
    EXPECT_EQ(Said(), Strings{P(" nine")});
    Reading("doc", Own("doc", 5 * 8 + 4, 16 + 8));
    EXPECT_EQ(Said(), Strings{P("The meeting is at noon.")});
    // The fifth icon: the second cell of the second row, on its picture.
    Reading("icons", Own("icons", 96 + 48, 72 + 20));
    Reading("icons", Own("icons", 96 + 50, 72 + 22));
    EXPECT_EQ(Said(), Strings{"Old Tool, " + P("Music")});
  }
}

// A program aware of each monitor's scaling counts the display's pixels, one aware of the
// system's scaling (125 % here) those of that scale: each is handed its own.
TEST_F(DisplayScalingTest, EachProgramGetsThePointInThePixelsItCounts) {
  struct Case {
    const char* awareness;
    double scale, systemScale;
  };
  for (const Case& c : {Case{"per_monitor", 1.5, 0}, Case{"system", 2.0, 1.25}, Case{"system", 1.5, 1.5}}) {
    SCOPED_TRACE(std::string(c.awareness) + " " + std::to_string(c.scale));
    Open(c.scale, c.awareness, c.systemScale);
    Reading("list", Own("list", 40, 2 * 16 + 8));
    EXPECT_EQ(Said(), Strings{P("Cherry")});
    Reading("notes", Own("notes", 5 * 8 + 4, 16 + 8));
    EXPECT_EQ(Said(), Strings{P("four five six")});
  }
}

}  // namespace
}  // namespace orv
