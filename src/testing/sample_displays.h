#ifndef VANDRELL_TESTING_SAMPLE_DISPLAYS_H_
#define VANDRELL_TESTING_SAMPLE_DISPLAYS_H_

#include <string>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/screen_rows.h"

// Test support for vandrell-view: display files to show, and what a caller
// sees of them, written out as rows of coloured pieces apart from the
// viewer's own reader.  The pieces' texts are UTF-8, as a terminal or a
// browser shows the glyphs; a piece of blanks alone may have the colour
// -1, as their colour cannot be seen.

/// The row's text, without trailing blanks.
std::string RowText(const Row& row);
/// Each of the row's characters as a piece of its own, in order.
std::vector<Piece> CellsOf(const Row& row);

/// A BBS of three users, run through the real vandrell: its bulletin.
class GeneratedBulletin {
 public:
  GeneratedBulletin();
  std::string path() const { return bbs_.BulletinPath(); }

 private:
  BbsTree bbs_{"view-bbs"};
};

/// What a caller sees of that bulletin: page 1 and then page 2, with the
/// example configuration's colours (frame light cyan, headings white,
/// names light green, values yellow).
std::vector<Row> ExpectedBulletinRows();
/// How many of those rows page 1 has.
inline constexpr int kBulletinPageOneRows = 22;

/// A display file written by hand: every foreground colour as full
/// blocks, every background under blanks, a blinking block, text that
/// HTML must escape and CP437's own glyphs, then a pause and a second page
/// in white on blue.
extern const std::string kPaletteDisplay;
/// What a caller sees of it, page 1 and then page 2.
std::vector<Row> ExpectedPaletteRows();
inline constexpr int kPalettePageOneRows = 5;
/// The row and columns (from 1) of the palette rows.
inline constexpr int kForegroundRow = 2;  // colour c in columns 2c+1, 2c+2
inline constexpr int kBackgroundRow = 3;  // background c in columns 2c+1, 2c+2
inline constexpr int kBlinkRow = 4;       // columns 1 and 2 blink, yellow

/// The VGA palette, colour c as 0xRRGGBB.
extern const unsigned kVgaPalette[16];

/// The plain text of the rows, each ended by LF, with a line holding a
/// form feed between page 1 (the first `pageOneRows`) and page 2.
std::string TextOfPages(const std::vector<Row>& rows, int pageOneRows);

#endif  // VANDRELL_TESTING_SAMPLE_DISPLAYS_H_
