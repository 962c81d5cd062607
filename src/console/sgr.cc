#include "console/sgr.h"

namespace {

// The ANSI colour number (0-7: black, red, green, yellow, blue, magenta,
// cyan, white) of each of the PC's eight dark colours; the PC counts blue
// before red.
constexpr int kAnsiFromPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string SgrForColour(int foreground, int background, bool blink) {
  const int fg = ((foreground % 16) + 16) % 16;
  const int bg = ((background % 8) + 8) % 8;
  std::string sgr = blink ? "\x1b[0;5;" : "\x1b[0;";
  sgr += std::to_string((fg < 8 ? 30 : 90) + kAnsiFromPc[fg % 8]);
  sgr += ';';
  sgr += std::to_string(40 + kAnsiFromPc[bg]);
  sgr += 'm';
  return sgr;
}
