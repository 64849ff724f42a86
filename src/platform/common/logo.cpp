#include "platform/common/logo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace orv {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

class Canvas {
 public:
  Canvas() : pixels_(static_cast<std::size_t>(kLogoWidth) * kLogoHeight) {}
  void Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= kLogoWidth || y >= kLogoHeight) return;
    pixels_[static_cast<std::size_t>(y) * kLogoWidth + static_cast<std::size_t>(x)] = c;
  }
  Rgb At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * kLogoWidth + static_cast<std::size_t>(x)]; }
  void Fill(int x0, int y0, int w, int h, Rgb c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Set(x, y, c);
  }

 private:
  std::vector<Rgb> pixels_;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  const auto m = [t](std::uint8_t p, std::uint8_t q) {
    return static_cast<std::uint8_t>(std::lround(p + (q - p) * std::clamp(t, 0.0, 1.0)));
  };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Letters of the word mark, 5 x 7, one string per row.
constexpr std::array<std::string_view, 7> Glyph(char c) {
  switch (c) {
    case 'O': return {"01110", "10001", "10001", "10001", "10001", "10001", "01110"};
    case 'R': return {"11110", "10001", "10001", "11110", "10100", "10010", "10001"};
    case 'V': return {"10001", "10001", "10001", "10001", "10001", "01010", "00100"};
    case 'E': return {"11111", "10000", "10000", "11110", "10000", "10000", "11111"};
    case 'L': return {"10000", "10000", "10000", "10000", "10000", "10000", "11111"};
    case 'A': return {"01110", "10001", "10001", "11111", "10001", "10001", "10001"};
    default: return {"00000", "00000", "00000", "00000", "00000", "00000", "00000"};
  }
}

void Word(Canvas& c, std::string_view word, int x0, int y0, int scale, Rgb ink, Rgb shadow) {
  for (int pass = 0; pass < 2; ++pass) {
    const int off = pass == 0 ? 2 : 0;
    int x = x0;
    for (char ch : word) {
      const auto g = Glyph(ch);
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] == '1')
            c.Fill(x + col * scale + off, y0 + row * scale + off, scale, scale, pass == 0 ? shadow : ink);
      x += 6 * scale;
    }
  }
}

// A mouse seen from above, with its cable, and sound waves leaving its right side.
void MouseAndWaves(Canvas& c, int cx, int cy, Rgb body, Rgb line, Rgb wave) {
  const double rx = 15, ry = 23;
  for (int y = cy - 24; y <= cy + 24; ++y)
    for (int x = cx - 16; x <= cx + 16; ++x) {
      const double dx = (x - cx) / rx, dy = (y - cy) / ry;
      const double d = dx * dx + dy * dy;
      if (d <= 1.0) c.Set(x, y, d > 0.8 ? Mix(body, line, 0.35) : body);
    }
  c.Fill(cx - 15, cy - 6, 31, 2, line);  // between buttons and palm
  c.Fill(cx, cy - 23, 1, 17, line);       // between the two buttons
  for (int y = cy - 24; y > cy - 40; --y) {  // the cable, curving up and away
    const double t = (cy - 24 - y) / 16.0;
    c.Fill(cx + static_cast<int>(std::lround(6 * t * t)), y, 2, 1, body);
  }
  for (int k = 0; k < 3; ++k) {
    const double r = 24 + 9 * k;
    for (double a = -0.7; a <= 0.7; a += 0.01) {
      const int x = cx + static_cast<int>(std::lround(r * std::cos(a)));
      const int y = cy + static_cast<int>(std::lround(r * std::sin(a)));
      c.Fill(x, y, 2, 2, Mix(wave, body, 0.25 * k));
    }
  }
}

// Two rising rows of tone marks: the higher tone climbs left to right, the lower one
// below it more slowly.
void ToneMarks(Canvas& c, Rgb high, Rgb low) {
  for (int i = 0; i < 16; ++i) {
    const int x = 18 + i * 17;
    const int hHigh = 4 + i;
    c.Fill(x, 26 - hHigh, 11, hHigh, high);
    c.Fill(x + 3, 28, 5, 1 + i / 4, low);
  }
}

}  // namespace

std::vector<std::uint8_t> LogoBmp() {
  Canvas c;
  const Rgb top{18, 28, 72}, bottom{16, 112, 128};
  for (int y = 0; y < kLogoHeight; ++y) {
    const Rgb row = Mix(top, bottom, static_cast<double>(y) / (kLogoHeight - 1));
    for (int x = 0; x < kLogoWidth; ++x) {
      // A soft light from the upper right.
      const double glow = std::max(0.0, 1.0 - std::hypot(x - 260.0, y - 10.0) / 220.0);
      c.Set(x, y, Mix(row, Rgb{90, 160, 210}, 0.35 * glow));
    }
  }
  ToneMarks(c, Rgb{255, 200, 70}, Rgb{120, 220, 200});
  MouseAndWaves(c, 44, 148, Rgb{240, 240, 236}, Rgb{70, 80, 110}, Rgb{255, 200, 70});
  Word(c, "ORVELLA", 104, 132, 4, Rgb{250, 250, 245}, Rgb{10, 30, 50});

  const std::size_t rowBytes = (static_cast<std::size_t>(kLogoWidth) * 3 + 3) / 4 * 4;
  const std::size_t pixelBytes = rowBytes * kLogoHeight;
  const std::size_t offset = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
  std::vector<std::uint8_t> out(offset + pixelBytes, 0);
  const auto put16 = [&](std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, static_cast<std::uint32_t>(offset));
  put32(14, kBmpInfoHeaderBytes);
  put32(18, kLogoWidth);
  put32(22, kLogoHeight);  // positive: rows run bottom-up
  put16(26, 1);            // planes
  put16(28, 24);           // bits per pixel
  put32(30, 0);            // uncompressed
  put32(34, static_cast<std::uint32_t>(pixelBytes));
  put32(38, 3780);  // 96 dots per inch, in dots per metre
  put32(42, 3780);
  for (int y = 0; y < kLogoHeight; ++y) {
    std::uint8_t* row = out.data() + offset + static_cast<std::size_t>(kLogoHeight - 1 - y) * rowBytes;
    for (int x = 0; x < kLogoWidth; ++x) {
      const Rgb p = c.At(x, y);
      row[3 * x] = p.b;
      row[3 * x + 1] = p.g;
      row[3 * x + 2] = p.r;
    }
  }
  return out;
}

}  // namespace orv
