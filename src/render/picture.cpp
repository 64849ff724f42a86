#include "render/picture.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "render/sound_track.h"
#include "scenario/narration.h"

namespace orv::render {

namespace {

struct Color {
  double r, g, b;
};
constexpr Color kInk{0.12, 0.12, 0.14};
constexpr Color kFaint{0.55, 0.55, 0.58};
constexpr Color kGrid{0.9, 0.9, 0.92};
constexpr Color kHigher{0.92, 0.5, 0.08};
constexpr Color kLower{0.15, 0.42, 0.8};
constexpr Color kSpeech{0.2, 0.6, 0.32};
constexpr Color kCut{0.85, 0.18, 0.18};
constexpr Color kSound{0.55, 0.28, 0.72};
constexpr Color kUser{0.3, 0.3, 0.34};

constexpr int kWidth = 1600;
constexpr double kLeft = 120;   // where the time axis begins
constexpr double kRight = 1580;

struct CairoDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

struct ToneSpan {
  double from, to;
  int note;
  bool higher;
};

struct SoundMark {
  double at;
  std::string name;
};

// Where labels already lie, so that no label is drawn over another.
struct Placed {
  std::vector<std::array<double, 4>> boxes;  // left, top, right, bottom
  bool Free(double l, double t, double r, double b) const {
    for (const auto& x : boxes) {
      if (l < x[2] && x[0] < r && t < x[3] && x[1] < b) return false;
    }
    return true;
  }
  void Take(double l, double t, double r, double b) { boxes.push_back({l, t, r, b}); }
};

// The glyphs drawn the same on every machine: the font's own outlines, grey edges, no
// hinting, whatever the machine's font configuration says.
void FixFontRendering(cairo_t* c) {
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(c, o);
  cairo_font_options_destroy(o);
}

class Painter {
 public:
  Painter(const sim::Recording& r, const std::vector<sim::SpokenText>& speech) : r_(r), speech_(speech) {
    heard_ = HeardLength(r, speech);
    length_ = std::max(heard_ + 800, 1000.0);
    // Room for the last words' labels (about 6.5 pixels a character) before the right edge.
    const double width = kRight - kLeft;
    for (const auto& s : speech) {
      if (s.NeverHeard()) continue;
      const double label = static_cast<double>(sim::AsHeard(s.text).size()) * 6.5 + 10;
      if (label < width * 0.9) length_ = std::max(length_, s.start * width / (width - label));
    }
    CollectTones();
  }

  bool Paint(const std::filesystem::path& file, std::string& error) {
    const bool map = !r_.path.empty() && r_.screenWidth > 0;
    const double mapHeight = map ? 300 : 0;
    // Lanes: the pointer, the tones, the sounds, the speech.
    const double top = 56 + (map ? mapHeight + 30 : 0);
    pointerTop_ = top;
    pointerHeight_ = map ? 90 : 0;
    tonesTop_ = pointerTop_ + pointerHeight_ + (map ? 34 : 0);
    tonesHeight_ = 210;
    soundsTop_ = tonesTop_ + tonesHeight_ + 34;
    soundsHeight_ = 64;
    speechTop_ = soundsTop_ + soundsHeight_ + 34;
    const int rows = SpeechRows();
    speechHeight_ = std::max(60.0, rows * 22.0 + 8);
    const int height = static_cast<int>(speechTop_ + speechHeight_ + 50);

    std::unique_ptr<cairo_surface_t, CairoDeleter> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height));
    std::unique_ptr<cairo_t, CairoDeleter> cr(cairo_create(surface.get()));
    c_ = cr.get();
    FixFontRendering(c_);
    cairo_set_source_rgb(c_, 1, 1, 1);
    cairo_paint(c_);
    cairo_select_font_face(c_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    Title();
    if (map) Screen(20, 50, mapHeight);
    Axis(height);
    // What lies on the time axis stays within it.
    cairo_save(c_);
    cairo_rectangle(c_, kLeft - 34, 0, kRight - kLeft + 36, height);
    cairo_clip(c_);
    if (map) PointerLane();
    TonesLane();
    SoundsLane();
    SpeechLane();
    cairo_restore(c_);
    LaneTitle(tonesTop_, "Tones", "the two notes");
    LaneTitle(soundsTop_, "Event sounds", "");
    LaneTitle(speechTop_, "Speech", "as heard");
    if (map) LaneTitle(pointerTop_, "Pointer", "x and y");

    cairo_surface_flush(surface.get());
    if (cairo_surface_write_to_png(surface.get(), file.c_str()) != CAIRO_STATUS_SUCCESS) {
      error = "cannot write " + file.string();
      return false;
    }
    return true;
  }

 private:
  double X(double ms) const { return kLeft + (kRight - kLeft) * ms / length_; }

  void Set(const Color& c, double alpha = 1.0) { cairo_set_source_rgba(c_, c.r, c.g, c.b, alpha); }

  double TextWidth(const std::string& s) {
    cairo_text_extents_t e;
    cairo_text_extents(c_, s.c_str(), &e);
    return e.x_advance;
  }

  void Text(double x, double y, const std::string& s, double size, const Color& color, bool bold = false) {
    cairo_select_font_face(c_, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(c_, size);
    Set(color);
    cairo_move_to(c_, x, y);
    cairo_show_text(c_, s.c_str());
  }

  void LaneTitle(double top, const std::string& title, const std::string& note) {
    Text(20, top + 14, title, 14, kInk, true);
    if (!note.empty()) Text(20, top + 30, note, 10.5, kFaint);
  }

  void Title() {
    char len[64];
    std::snprintf(len, sizeof len, "%.2f s", heard_ / 1000.0);
    std::string t = "Orvella";
    if (!r_.title.empty()) t += ": " + r_.title;
    t += std::string(" \xE2\x80\x94 what is heard over ") + len;
    Text(20, 30, t, 18, kInk, true);
    double x = 20 + TextWidth(t) + 30;
    auto key = [&](const Color& c, const std::string& s) {
      Set(c);
      cairo_rectangle(c_, x, 19, 18, 10);
      cairo_fill(c_);
      Text(x + 24, 29, s, 12, kInk);
      cairo_set_font_size(c_, 12);
      x += 24 + TextWidth(s) + 22;
    };
    key(kHigher, "higher tone (left to right)");
    key(kLower, "lower tone (bottom to top)");
    key(kSound, "event sound");
    key(kSpeech, "speech");
    key(kCut, "cut off");
  }

  // The screen, its windows and the pointer's path coloured by time.
  void Screen(double x0, double y0, double height) {
    const double scale = height / r_.screenHeight;
    const double width = r_.screenWidth * scale;
    Set(Color{0.97, 0.97, 0.98});
    cairo_rectangle(c_, x0, y0, width, height);
    cairo_fill(c_);
    cairo_set_line_width(c_, 1);
    Placed placed;
    std::vector<std::string> named;  // a name is drawn once (the desktop is several windows)
    for (const auto& w : r_.windows) {
      Set(w.depth == 0 ? kFaint : Color{0.75, 0.75, 0.78});
      if (!w.visibleAtStart) {
        const double dash[] = {4, 3};
        cairo_set_dash(c_, dash, 2, 0);
      }
      cairo_rectangle(c_, x0 + w.rect.left * scale + 0.5, y0 + w.rect.top * scale + 0.5, w.rect.width * scale - 1,
                      w.rect.height * scale - 1);
      cairo_stroke(c_);
      cairo_set_dash(c_, nullptr, 0, 0);
      // A name inside the window's top left corner, or at its bottom left, unless another
      // label lies there already.
      if (w.rect.height * scale > 14 && !w.name.empty() &&
          std::find(named.begin(), named.end(), w.name) == named.end()) {
        cairo_set_font_size(c_, 9);
        const double tw = TextWidth(w.name);
        const double left = x0 + w.rect.left * scale + 3;
        for (const double baseline : {y0 + w.rect.top * scale + 11, y0 + (w.rect.top + w.rect.height) * scale - 4}) {
          if (tw > w.rect.width * scale - 4 || !placed.Free(left, baseline - 9, left + tw, baseline + 2)) continue;
          Text(left, baseline, w.name, 9, kFaint);
          placed.Take(left, baseline - 9, left + tw, baseline + 2);
          named.push_back(w.name);
          break;
        }
      }
    }
    Set(kInk);
    cairo_rectangle(c_, x0 + 0.5, y0 + 0.5, width - 1, height - 1);
    cairo_stroke(c_);
    // The path, from blue (early) to red (late).
    cairo_set_line_width(c_, 2);
    for (std::size_t i = 1; i < r_.path.size(); ++i) {
      const auto& a = r_.path[i - 1];
      const auto& b = r_.path[i];
      if (a.p.x == b.p.x && a.p.y == b.p.y) continue;
      const double f = b.at / length_;
      cairo_set_source_rgba(c_, 0.15 + 0.75 * f, 0.3, 0.85 - 0.7 * f, 0.85);
      cairo_move_to(c_, x0 + a.p.x * scale, y0 + a.p.y * scale);
      cairo_line_to(c_, x0 + b.p.x * scale, y0 + b.p.y * scale);
      cairo_stroke(c_);
    }
    // Where each move ends, with its time beside it where a place is free of other labels
    // (right, left, above or below the point); none where every place is taken.
    for (const auto& a : r_.actions) {
      if (a.kind != "move") continue;
      const double px = x0 + a.to.x * scale, py = y0 + a.to.y * scale;
      const double f = a.until / length_;
      cairo_set_source_rgb(c_, 0.15 + 0.75 * f, 0.3, 0.85 - 0.7 * f);
      cairo_arc(c_, px, py, 3, 0, 2 * M_PI);
      cairo_fill(c_);
      char t[32];
      std::snprintf(t, sizeof t, "%.1f", a.until / 1000.0);
      cairo_set_font_size(c_, 9);
      const double tw = TextWidth(t);
      const double places[][2] = {{px + 5, py - 4}, {px + 5, py + 10}, {px - 5 - tw, py - 4}, {px - 5 - tw, py + 10},
                                  {px - tw / 2, py - 6}, {px - tw / 2, py + 14}};
      for (const auto& [lx, ly] : places) {
        const bool inside = lx >= x0 + 1 && lx + tw <= x0 + width - 1 && ly - 9 >= y0 + 1 && ly + 2 <= y0 + height - 1;
        if (!inside || !placed.Free(lx, ly - 9, lx + tw, ly + 2)) continue;
        Text(lx, ly, t, 9, kInk);
        placed.Take(lx, ly - 9, lx + tw, ly + 2);
        break;
      }
    }
    Text(x0 + width + 16, y0 + 14, "The screen and the pointer's path", 14, kInk, true);
    Text(x0 + width + 16, y0 + 32, "blue early, red late; the numbers are the seconds at which a move ends;", 11, kFaint);
    Text(x0 + width + 16, y0 + 47, "dashed windows appear later", 11, kFaint);
    // What the user does, in as many columns as it takes.
    const double listTop = y0 + 72, lineHeight = 13.5;
    const auto perColumn = static_cast<std::size_t>((height - (listTop - y0)) / lineHeight);
    const std::size_t columns = std::max<std::size_t>(1, (r_.actions.size() + perColumn - 1) / std::max<std::size_t>(perColumn, 1));
    const double columnWidth = (kWidth - 20 - (x0 + width + 16)) / static_cast<double>(std::min<std::size_t>(columns, 3));
    const std::size_t maxChars = static_cast<std::size_t>(columnWidth / 5.6) - 12;
    for (std::size_t i = 0; i < r_.actions.size() && i < perColumn * 3; ++i) {
      const auto& a = r_.actions[i];
      const double x = x0 + width + 16 + static_cast<double>(i / perColumn) * columnWidth;
      const double y = listTop + static_cast<double>(i % perColumn) * lineHeight;
      char t[32];
      std::snprintf(t, sizeof t, "%6.2f s", a.at / 1000.0);
      Text(x, y, t, 10, kFaint);
      std::string line = a.line;
      if (line.size() > maxChars) line = line.substr(0, maxChars - 3) + "...";
      Text(x + 52, y, line, 10, a.kind == "screen" ? kFaint : kInk);
    }
  }

  void Axis(double height) {
    const double bottom = height - 40;
    double step = 1000;
    for (double s : {1000.0, 2000.0, 5000.0, 10000.0, 30000.0, 60000.0, 120000.0, 300000.0}) {
      step = s;
      if (length_ / s <= 30) break;
    }
    cairo_set_line_width(c_, 1);
    for (double t = 0; t <= length_; t += step) {
      Set(kGrid);
      cairo_move_to(c_, std::round(X(t)) + 0.5, pointerTop_ - 6);
      cairo_line_to(c_, std::round(X(t)) + 0.5, bottom);
      cairo_stroke(c_);
      char label[32];
      std::snprintf(label, sizeof label, "%g s", t / 1000.0);
      Text(X(t) - 8, bottom + 16, label, 10.5, kFaint);
    }
    Text(kLeft, bottom + 32, r_.simulated ? "seconds since Orvella started" : "seconds from the first logged call", 10.5,
         kFaint);
  }

  void PointerLane() {
    const double top = pointerTop_, h = pointerHeight_;
    Set(kGrid);
    cairo_rectangle(c_, kLeft, top, kRight - kLeft, h);
    cairo_stroke(c_);
    auto curve = [&](bool horizontal, const Color& color) {
      Set(color, 0.9);
      cairo_set_line_width(c_, 1.6);
      bool first = true;
      for (const auto& p : r_.path) {
        const double v = horizontal ? static_cast<double>(p.p.x) / r_.screenWidth
                                    : 1.0 - static_cast<double>(p.p.y) / r_.screenHeight;
        const double y = top + h - v * h;
        if (first) {
          cairo_move_to(c_, X(p.at), y);
          first = false;
        } else {
          cairo_line_to(c_, X(p.at), y);
        }
      }
      cairo_stroke(c_);
    };
    curve(true, kHigher);
    curve(false, kLower);
    Text(kLeft + 4, top + 12, "x: left \xE2\x86\x92 right (orange), y: bottom \xE2\x86\x92 top (blue)", 10, kFaint);
    // The user's other actions as marks along the bottom.
    double lastEnd[2] = {-1e9, -1e9};
    for (const auto& a : r_.actions) {
      if (a.kind == "move" || a.kind == "screen") continue;
      Set(kUser);
      cairo_set_line_width(c_, 1.5);
      cairo_move_to(c_, X(a.at), top + h);
      cairo_line_to(c_, X(a.at), top + h + 6);
      cairo_stroke(c_);
      std::string word = a.line;
      if (word.size() > 24) word = word.substr(0, 24);
      cairo_set_font_size(c_, 9);
      // Two rows of labels; a mark whose label finds neither free stays unlabelled.
      const int row = X(a.at) > lastEnd[0] ? 0 : X(a.at) > lastEnd[1] ? 1 : -1;
      if (row < 0) continue;
      Text(X(a.at) + 2, top + h + 15 + row * 10, word, 9, kUser);
      cairo_set_font_size(c_, 9);
      lastEnd[row] = X(a.at) + 2 + TextWidth(word) + 4;
    }
  }

  void CollectTones() {
    std::map<std::pair<int, int>, double> sounding;  // (channel, note) -> since
    int scrollLeft = 0;
    for (std::size_t i = 0; i < r_.events.size(); ++i) {
      const auto& e = r_.events[i];
      if (e.value("ev", std::string()) != "midi") continue;
      const int ch = e.value("channel", 0);
      const auto kind = e.value("kind", std::string());
      const int note = e.value("data1", 0) & 0x7F;
      const bool on = kind == "note_on" && e.value("data2", 0) != 0;
      const bool off = kind == "note_off" || (kind == "note_on" && !on);
      const double t = r_.at[i];
      if (ch == 12) {
        if (!on) continue;
        if (scrollLeft > 0) {
          --scrollLeft;
          continue;
        }
        const int sent = e.value("data1", 0);
        if (sent == 209 || sent == 216) scrollLeft = 8;
        auto name = sim::EventSoundName(sent);
        sounds_.push_back(SoundMark{t, name.empty() ? sim::NoteName(note) : name});
        continue;
      }
      if (ch != 13 && ch != 14) continue;
      const auto key = std::make_pair(ch, note);
      if (on) {
        if (!sounding.count(key)) sounding[key] = t;
      } else if (off) {
        if (auto it = sounding.find(key); it != sounding.end()) {
          tones_.push_back(ToneSpan{it->second, t, note, ch == 13});
          sounding.erase(it);
        }
      }
    }
    for (const auto& [key, since] : sounding) tones_.push_back(ToneSpan{since, r_.Length(), key.second, key.first == 13});
  }

  void TonesLane() {
    const double top = tonesTop_, h = tonesHeight_;
    int lo = 127, hi = 0;
    for (const auto& t : tones_) {
      lo = std::min(lo, t.note);
      hi = std::max(hi, t.note);
    }
    if (tones_.empty()) {
      lo = 48;
      hi = 84;
    }
    lo = std::max(0, lo - 3);
    hi = std::min(127, hi + 3);
    const double rowH = h / (hi - lo + 1);
    auto Y = [&](int note) { return top + h - (note - lo + 1) * rowH; };
    cairo_set_line_width(c_, 1);
    for (int n = lo; n <= hi; ++n) {
      if (n % 12 != 0) continue;
      Set(kGrid);
      cairo_move_to(c_, kLeft, Y(n) + rowH);
      cairo_line_to(c_, kRight, Y(n) + rowH);
      cairo_stroke(c_);
      Text(kLeft - 30, Y(n) + rowH - 1, sim::NoteName(n), 10, kFaint);
    }
    Set(kGrid);
    cairo_rectangle(c_, kLeft, top, kRight - kLeft, h);
    cairo_stroke(c_);
    for (const auto& t : tones_) {
      Set(t.higher ? kHigher : kLower);
      cairo_rectangle(c_, X(t.from), Y(t.note), std::max(X(t.to) - X(t.from), 1.5), std::max(rowH, 2.0));
      cairo_fill(c_);
    }
  }

  void SoundsLane() {
    const double top = soundsTop_, h = soundsHeight_;
    Set(kGrid);
    cairo_rectangle(c_, kLeft, top, kRight - kLeft, h);
    cairo_stroke(c_);
    std::vector<double> rowEnds(3, -1e9);
    cairo_set_font_size(c_, 10);
    for (std::size_t i = 0; i < sounds_.size();) {
      // A run of the same sound, each within the first one's label: one label, "x 5".
      const double x = X(sounds_[i].at);
      cairo_set_font_size(c_, 10);
      const double nameWidth = TextWidth(sounds_[i].name);
      std::size_t j = i + 1;
      while (j < sounds_.size() && sounds_[j].name == sounds_[i].name && X(sounds_[j].at) - X(sounds_[j - 1].at) < nameWidth) ++j;
      for (std::size_t k = i; k < j; ++k) {
        const double xk = X(sounds_[k].at);
        Set(kSound);
        cairo_move_to(c_, xk, top + 6);
        cairo_line_to(c_, xk + 5, top + 11);
        cairo_line_to(c_, xk, top + 16);
        cairo_line_to(c_, xk - 5, top + 11);
        cairo_close_path(c_);
        cairo_fill(c_);
      }
      std::string label = sounds_[i].name;
      if (j - i > 1) label += " \xC3\x97" + std::to_string(j - i);
      cairo_set_font_size(c_, 10);
      const double w = TextWidth(label);
      for (std::size_t row = 0; row < rowEnds.size(); ++row) {
        if (rowEnds[row] < x - 6) {
          Text(x - 4, top + 30 + row * 13, label, 10, kSound);
          rowEnds[row] = x - 4 + w;
          break;
        }
      }
      i = j;
    }
  }

  // Rows for the speech spans, so that no span and no label overlaps another.
  int SpeechRows() {
    rows_.assign(speech_.size(), 0);
    std::vector<double> rowEnds;
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_t* c = cairo_create(probe);
    FixFontRendering(c);
    cairo_select_font_face(c, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(c, 11);
    for (std::size_t i = 0; i < speech_.size(); ++i) {
      const auto& s = speech_[i];
      if (s.NeverHeard()) continue;  // nothing to see of what nobody hears
      const auto label = sim::AsHeard(s.text);
      cairo_text_extents_t e;
      cairo_text_extents(c, label.c_str(), &e);
      const double from = X(s.start);
      const double to = std::max(X(s.end), from + e.x_advance + 6);
      std::size_t row = 0;
      while (row < rowEnds.size() && rowEnds[row] > from) ++row;
      if (row == rowEnds.size()) rowEnds.push_back(0);
      rowEnds[row] = to;
      rows_[i] = static_cast<int>(row);
    }
    cairo_destroy(c);
    cairo_surface_destroy(probe);
    return std::max<int>(1, static_cast<int>(rowEnds.size()));
  }

  void SpeechLane() {
    const double top = speechTop_;
    Set(kGrid);
    cairo_rectangle(c_, kLeft, top, kRight - kLeft, speechHeight_);
    cairo_stroke(c_);
    for (std::size_t i = 0; i < speech_.size(); ++i) {
      const auto& s = speech_[i];
      const double y = top + 5 + rows_[i] * 22.0;
      const auto label = sim::AsHeard(s.text);
      if (s.NeverHeard()) continue;  // nothing to see of what nobody hears
      Set(kSpeech, 0.28);
      cairo_rectangle(c_, X(s.start), y, std::max(X(s.heardUntil) - X(s.start), 2.0), 16);
      cairo_fill(c_);
      if (s.Cut()) {
        Set(kCut, 0.5);
        cairo_set_line_width(c_, 1);
        const double dash[] = {3, 2};
        cairo_set_dash(c_, dash, 2, 0);
        cairo_rectangle(c_, X(s.heardUntil), y + 0.5, X(s.end) - X(s.heardUntil), 15);
        cairo_stroke(c_);
        cairo_set_dash(c_, nullptr, 0, 0);
        Set(kCut);
        cairo_set_line_width(c_, 2);
        cairo_move_to(c_, X(s.heardUntil), y - 2);
        cairo_line_to(c_, X(s.heardUntil), y + 18);
        cairo_stroke(c_);
      }
      Text(X(s.start) + 3, y + 12, label, 11, s.Cut() ? kCut : kInk);
    }
  }

  const sim::Recording& r_;
  const std::vector<sim::SpokenText>& speech_;
  cairo_t* c_ = nullptr;
  double heard_ = 0;   // how long the run is heard
  double length_ = 0;  // the time axis: that, and room for the last words
  double pointerTop_ = 0, pointerHeight_ = 0, tonesTop_ = 0, tonesHeight_ = 0, soundsTop_ = 0, soundsHeight_ = 0,
         speechTop_ = 0, speechHeight_ = 0;
  std::vector<ToneSpan> tones_;
  std::vector<SoundMark> sounds_;
  std::vector<int> rows_;
};

}  // namespace

bool DrawPicture(const sim::Recording& r, const std::vector<sim::SpokenText>& speech, const std::filesystem::path& file,
                 std::string& error) {
  return Painter(r, speech).Paint(file, error);
}

}  // namespace orv::render
