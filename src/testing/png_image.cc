/*
 * Decodes PNG bytes through libpng's simplified API into packed RGB rows, and offers pixel lookup,
 * text and distance helpers for comparing colours.
 */
#include "testing/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

Rgb RgbImage::At(int x, int y) const {
  // The casts come first so the product is not computed in int. With width 80, pixel (2, 1) starts
  // at byte (80 + 2) * 3 = 246.
  const std::size_t at =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
       static_cast<std::size_t>(x)) *
      3;
  return (Rgb{pixels[at]} << 16) | (Rgb{pixels[at + 1]} << 8) |
         Rgb{pixels[at + 2]};
}

std::optional<RgbImage> DecodePng(std::string_view png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    return std::nullopt;
  }
  // Set between the two read calls, this makes libpng convert whatever the PNG holds to three
  // bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  RgbImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  const png_color black{0, 0, 0};
  if (png_image_finish_read(&image, &black, out.pixels.data(), 0, nullptr) ==
      0) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

std::string RgbText(Rgb colour) {
  // Seven characters and the terminating null.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour));
  return text;
}

int ColourDistance(Rgb a, Rgb b) {
  int distance = 0;
  // Shifts 0, 8 and 16 pick blue, green and red: 0x102030 against 0x112233 gives 3 + 2 + 1 = 6.
  for (int shift = 0; shift <= 16; shift += 8) {
    distance += std::abs(static_cast<int>((a >> shift) & 0xFF) -
                         static_cast<int>((b >> shift) & 0xFF));
  }
  return distance;
}
