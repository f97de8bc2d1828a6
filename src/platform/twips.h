// The one scale between twips and pixels: 15 twips to the pixel, both ways.
#pragma once

namespace ql {

inline constexpr int TwipsPerPixel = 15;

}  // namespace ql
