#ifndef VANDRELL_VIEW_PICTURE_H_
#define VANDRELL_VIEW_PICTURE_H_

#include <cstddef>
#include <string>

#include "view/display.h"

/// The most rows a picture holds (40 screens of 25 rows): a picture is
/// 16 pixels a row, and one of more rows would take hundreds of megabytes
/// to draw.
inline constexpr std::size_t kMaxPictureRows = 1000;

/// The screen as libansilove's binary screen format: 80 cells a row, two
/// bytes a cell, the CP437 byte and then its attribute (the foreground in
/// the low four bits, the background in the next three).  The rows of every
/// page follow one another; a display without rows gives one blank row.
/// Blinking text is drawn steady: a picture cannot blink.
///
/// This format, not an ANSI stream, is what the picture is drawn from: in
/// an ANSI stream the glyphs of the control bytes (such as the arrows of
/// 0x1A and 0x1B) would act instead of showing, and here every byte shows.
std::string BinaryScreen(const Display& display);

/// The result of DisplayPng: the picture, or why there is none.
struct Picture {
  std::string png;
  /// Empty when `png` holds the picture.
  std::string error;
};

/// A PNG picture of the display as the PC's 80-column text screen shows
/// it, drawn by libansilove in the VGA's 9x16 CP437 font and palette: 720
/// pixels wide, 16 pixels a row, every page top to bottom.  A display of
/// more than kMaxPictureRows rows has no picture.
Picture DisplayPng(const Display& display);

#endif  // VANDRELL_VIEW_PICTURE_H_
