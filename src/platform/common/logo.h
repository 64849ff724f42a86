// The program's logo: a 303 x 191 picture in 24-bit colour, drawn here rather than stored,
// as the bytes of a BMP file (file header, info header, bottom-up rows padded to 4 bytes).
// Every backend's control panel shows it where the panel's description puts its picture.
#pragma once

#include <cstdint>
#include <vector>

namespace orv {

inline constexpr int kLogoWidth = 303;
inline constexpr int kLogoHeight = 191;
inline constexpr std::size_t kBmpFileHeaderBytes = 14;
inline constexpr std::size_t kBmpInfoHeaderBytes = 40;

std::vector<std::uint8_t> LogoBmp();

}  // namespace orv
