#ifndef VANDRELL_TESTING_PNG_IMAGE_H_
#define VANDRELL_TESTING_PNG_IMAGE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

/// A picture decoded into plain RGB pixels, for tests that look at what a
/// person would see: the program's PNG, a browser's screenshot.
struct RgbImage {
  int width = 0;
  int height = 0;
  /// Row after row, three bytes a pixel.
  std::vector<std::uint8_t> pixels;

  /// The pixel at (x, y), counted from 0 at the top left.
  Rgb At(int x, int y) const;
};

/// Decodes PNG bytes (any colour type, alpha composed on black), or
/// nothing when they are no PNG.
std::optional<RgbImage> DecodePng(std::string_view png);

/// The colour as "#RRGGBB", for failure messages.
std::string RgbText(Rgb colour);

/// How far apart two colours are: the sum of the three channel distances.
int ColourDistance(Rgb a, Rgb b);

#endif  // VANDRELL_TESTING_PNG_IMAGE_H_
