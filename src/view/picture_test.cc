// The picture of vandrell-view, decoded and sampled cell by cell: the
// 9x16 VGA font draws without smoothing, so every pixel is either the
// cell's background or its glyph's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "testing/headless_run.h"
#include "testing/png_image.h"
#include "testing/pty_session.h"
#include "testing/sample_displays.h"
#include "testing/scratch_dir.h"

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

class ViewPictureTest : public ::testing::Test {
 protected:
  ProcessResult Draw(const std::string& display) {
    return RunHeadless({VANDRELL_VIEW_BINARY,
                        {"--png", "-o", dir_.Path("out.png"), display},
                        ""});
  }
  std::optional<RgbImage> Picture(const std::string& display) {
    const ProcessResult run = Draw(display);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    return DecodePng(ReadFile(dir_.Path("out.png")));
  }

  ScratchDir dir_{"view-png"};
};

Rgb Centre(const RgbImage& image, int x, int y) {
  return image.At((x - 1) * kCellWidth + kCellWidth / 2,
                  (y - 1) * kCellHeight + kCellHeight / 2);
}

// The colours in cell (x, y) other than `background`, as text.
std::string ForegroundsOf(const RgbImage& image, int x, int y, Rgb background) {
  std::vector<Rgb> seen;
  for (int py = (y - 1) * kCellHeight; py < y * kCellHeight; ++py) {
    for (int px = (x - 1) * kCellWidth; px < x * kCellWidth; ++px) {
      const Rgb c = image.At(px, py);
      if (c != background &&
          std::find(seen.begin(), seen.end(), c) == seen.end()) {
        seen.push_back(c);
      }
    }
  }
  std::string text;
  for (const Rgb c : seen) text += RgbText(c) + " ";
  return text;
}

TEST_F(ViewPictureTest, TheBulletinInItsColoursWithJoinedLines) {
  const GeneratedBulletin bulletin;
  const std::optional<RgbImage> image = Picture(bulletin.path());
  ASSERT_TRUE(image);
  const std::vector<Row> rows = ExpectedBulletinRows();
  // Both pages, one after the other, 80 columns of 9 pixels.
  ASSERT_EQ(image->width, 80 * kCellWidth);
  ASSERT_EQ(image->height, static_cast<int>(rows.size()) * kCellHeight);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int y = static_cast<int>(r) + 1;
    const std::vector<Piece> cells = CellsOf(rows[r]);
    for (int x = 1; x <= 80; ++x) {
      const bool shows = x <= static_cast<int>(cells.size()) &&
                         cells[static_cast<std::size_t>(x - 1)].text != " ";
      std::string want;
      if (shows) {
        const int colour = cells[static_cast<std::size_t>(x - 1)].colour;
        want = RgbText(kVgaPalette[colour]) + " ";
      }
      EXPECT_EQ(ForegroundsOf(*image, x, y, 0x000000), want)
          << "cell (" << x << "," << y << ")";
    }
  }
  // Box drawing reaches into the ninth pixel column, as on the VGA, so the
  // lines run on from cell to cell: the top rule and the bars.
  const Rgb frame = kVgaPalette[11];
  int line = -1;
  for (int py = 2 * kCellHeight; py < 3 * kCellHeight; ++py) {
    if (image->At(kCellWidth + 4, py) == frame) line = py;
  }
  ASSERT_GE(line, 0);
  for (int px = kCellWidth / 2; px < 79 * kCellWidth - kCellWidth / 2; ++px) {
    ASSERT_EQ(image->At(px, line), frame) << "gap in the top rule at " << px;
  }
  int bar = -1;
  for (int px = 26 * kCellWidth; px < 27 * kCellWidth; ++px) {
    if (image->At(px, 3 * kCellHeight + 8) == frame) bar = px;
  }
  ASSERT_GE(bar, 0);
  for (int py = line; py < 20 * kCellHeight; ++py) {
    ASSERT_EQ(image->At(bar, py), frame) << "gap in a bar at " << py;
  }
}

TEST_F(ViewPictureTest, EveryColourAtTheCentreOfItsCells) {
  const std::optional<RgbImage> image =
      Picture(dir_.Write("PALETTE.BBS", kPaletteDisplay));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->height, 6 * kCellHeight);
  for (int c = 0; c < 16; ++c) {
    for (const int x : {2 * c + 1, 2 * c + 2}) {
      EXPECT_EQ(RgbText(Centre(*image, x, kForegroundRow)),
                RgbText(kVgaPalette[c]))
          << "full block in colour " << c;
    }
  }
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(RgbText(Centre(*image, 2 * c + 2, kBackgroundRow)),
              RgbText(kVgaPalette[c]))
        << "background " << c;
  }
  // A picture cannot blink: the block is drawn steady, on black.
  EXPECT_EQ(RgbText(Centre(*image, 1, kBlinkRow)), RgbText(kVgaPalette[14]));
  EXPECT_EQ(ForegroundsOf(*image, 3, kBlinkRow, 0x000000), "");
  // The second page, white on blue, below the first.
  EXPECT_EQ(RgbText(Centre(*image, 7, 6)), RgbText(kVgaPalette[1]));
  EXPECT_EQ(ForegroundsOf(*image, 1, 6, kVgaPalette[1]),
            RgbText(kVgaPalette[15]) + " ");
  EXPECT_EQ(RgbText(Centre(*image, 30, 6)), RgbText(0x000000));
}

TEST_F(ViewPictureTest, ADisplayTallerThanAPictureHoldsIsRefused) {
  const std::string tall = dir_.Write("TALL.BBS", std::string(1001, '\n'));
  const ProcessResult run = Draw(tall);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.standardError,
            "vandrell-view: " + tall +
                ": the display has 1001 rows, more than a picture holds "
                "(1000)\n");
  EXPECT_EQ(EntriesOf(dir_.path()), std::vector<std::string>{"TALL.BBS"});
  const ProcessResult fits =
      Draw(dir_.Write("TALL.BBS", std::string(1000, '\n')));
  EXPECT_EQ(fits.exitCode, 0) << fits.standardError;
}

}  // namespace
