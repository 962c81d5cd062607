// The web page of vandrell-view as a real browser shows it: headless
// Chromium reads its text from the page (--dump-dom) and takes a
// screenshot, whose pixels are sampled in the cells of the 80-column grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "testing/headless_browser.h"
#include "testing/headless_run.h"
#include "testing/png_image.h"
#include "testing/pty_session.h"
#include "testing/sample_displays.h"
#include "testing/scratch_dir.h"

namespace {

constexpr Rgb kPageBackground = 0x202020;
constexpr Rgb kBlack = 0x000000;
// Whether pixel `got` shows colour `want` drawn over black: text is drawn
// smoothed, and where a stroke covers only part of a pixel its colour is
// blended with the black behind it.  At least half of the colour must be
// there, and in its own proportions, so that no other colour passes.
bool DrawnIn(Rgb got, Rgb want) {
  auto channel = [](Rgb c, int shift) {
    return static_cast<double>((c >> shift) & 0xFF);
  };
  double gotSum = 0;
  double wantSum = 0;
  for (const int shift : {0, 8, 16}) {
    gotSum += channel(got, shift);
    wantSum += channel(want, shift);
  }
  if (wantSum == 0) return gotSum == 0;
  const double coverage = gotSum / wantSum;
  if (coverage < 0.5) return false;
  for (const int shift : {0, 8, 16}) {
    if (std::abs(channel(got, shift) - coverage * channel(want, shift)) > 24) {
      return false;
    }
  }
  return true;
}

class ViewHtmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (browser_.found()) return;
    // CI installs Chromium, so there a missing browser is a fault.
    if (std::getenv("CI") != nullptr) FAIL() << "no Chromium under CI";
    GTEST_SKIP() << "no Chromium (install the package chromium)";
  }

  // The page the viewer makes of `display`, as a file:// address.
  std::string PageOf(const std::string& display) {
    const std::string page = dir_.Path("page.html");
    const ProcessResult run = RunHeadless(
        {VANDRELL_VIEW_BINARY, {"--html", "-o", page, display}, ""});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    return "file://" + page;
  }

  ProcessResult Browse(const std::vector<std::string>& arguments) {
    return browser_.Run(arguments,
                        dir_.Path("profile-" + std::to_string(++runs_)));
  }

  std::string DumpDom(const std::string& address) {
    const ProcessResult run = Browse({"--dump-dom", address});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    return run.standardOutput;
  }

  // A screenshot of the page in a window `width` pixels wide, on a screen
  // of `scale` device pixels to a pixel (a phone's two or three).
  std::optional<RgbImage> Screenshot(const std::string& address,
                                     int width = 1000, int scale = 1) {
    const std::string shot = dir_.Path("shot.png");
    const ProcessResult run = Browse(
        {"--hide-scrollbars", WindowSize(width),
         "--force-device-scale-factor=" + std::to_string(scale),
         "--force-prefers-reduced-motion", "--screenshot=" + shot, address});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    return DecodePng(ReadFile(shot));
  }

  // What `script` reports about the page at `address`, run in a page of
  // the test's own beside it with the browser started with `flags`.  The
  // script may wait (await); it shows the page in a frame the size of a
  // window with `await showPage(width, height)`, which gives the frame's
  // window, and ends with finish(report).
  std::string Probe(const std::string& address, const std::string& script,
                    std::vector<std::string> flags) {
    const std::string probe = R"(<!DOCTYPE html>
<html><body><script>
function finish(report) {
  const element = document.createElement('div');
  element.id = 'report';
  element.textContent = report;
  document.body.append(element);
}
const frame = document.createElement('iframe');
frame.style.border = '0';
document.body.append(frame);
let shown = 0;
function showPage(width, height) {
  frame.style.width = width + 'px';
  frame.style.height = height + 'px';
  return new Promise(loaded => {
    frame.onload = () => loaded(frame.contentWindow);
    frame.src = ')" + address +
                              R"(?' + ++shown;
  });
}
(async () => {
)" + script + R"(
})();
</script></body></html>
)";
    // Frames of file:// pages are the page's own only with this flag;
    // the time budget lets the script's waits run before the dump.
    flags.insert(
        flags.end(),
        {"--allow-file-access-from-files", "--virtual-time-budget=20000",
         "--dump-dom",
         "file://" +
             dir_.Write("probe-" + std::to_string(runs_) + ".html", probe)});
    const ProcessResult run = Browse(flags);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    const std::string open = "<div id=\"report\">";
    const std::size_t at = run.standardOutput.find(open);
    if (at == std::string::npos) return "no report: " + run.standardOutput;
    const std::size_t from = at + open.size();
    return run.standardOutput.substr(
        from, run.standardOutput.find("</div>", from) - from);
  }

  static std::string WindowSize(int width, int height = 1000) {
    return "--window-size=" + std::to_string(width) + "," +
           std::to_string(height);
  }

  HeadlessBrowser browser_;
  ScratchDir dir_{"view-html"};
  int runs_ = 0;
};

// The text of each <pre> screen of a dumped page, tags taken out and the
// serializer's entities put back.
std::vector<std::string> ScreenTexts(const std::string& dom) {
  std::vector<std::string> screens;
  const std::string open = "<pre class=\"screen\">";
  for (std::size_t at = dom.find(open); at != std::string::npos;
       at = dom.find(open, at)) {
    at += open.size();
    const std::size_t end = dom.find("</pre>", at);
    if (end == std::string::npos) break;
    std::string text;
    bool inTag = false;
    for (std::size_t i = at; i < end; ++i) {
      if (dom[i] == '<') inTag = true;
      if (!inTag) text += dom[i];
      if (dom[i] == '>') inTag = false;
    }
    for (const auto& [entity, character] :
         std::vector<std::pair<std::string, std::string>>{{"&lt;", "<"},
                                                          {"&gt;", ">"},
                                                          {"&nbsp;", "\u00A0"},
                                                          {"&amp;", "&"}}) {
      for (std::size_t i = text.find(entity); i != std::string::npos;
           i = text.find(entity, i + 1)) {
        text.replace(i, entity.size(), character);
      }
    }
    screens.push_back(text);
  }
  return screens;
}

std::string TextOf(const std::vector<Row>& rows, std::size_t from,
                   std::size_t to) {
  std::string text;
  for (std::size_t r = from; r < to; ++r) text += RowText(rows[r]) + "\n";
  return text;
}

// Where a screen of the page lies in the screenshot, and its grid.
struct ScreenBox {
  int left = 0;
  int top = 0;
  int right = 0;   // one past the last pixel
  int bottom = 0;  // one past the last pixel
  int rows = 0;

  double CellWidth() const { return (right - left) / 80.0; }
  double CellHeight() const { return static_cast<double>(bottom - top) / rows; }
  // The pixel at the centre of cell (x, y), counted from 1.
  std::pair<int, int> Centre(int x, int y) const {
    return {left + static_cast<int>((x - 0.5) * CellWidth()),
            top + static_cast<int>((y - 0.5) * CellHeight())};
  }
};

// The screens, top to bottom: the areas that are not the page's own grey.
std::vector<ScreenBox> FindScreens(const RgbImage& image,
                                   const std::vector<int>& rowCounts) {
  std::vector<ScreenBox> boxes;
  const int middle = image.width / 2;
  for (int y = 0; y < image.height; ++y) {
    if (image.At(middle, y) == kPageBackground) continue;
    ScreenBox box;
    box.top = y;
    while (y < image.height && image.At(middle, y) != kPageBackground) ++y;
    box.bottom = y;
    box.left = middle;
    box.right = middle;
    while (box.left > 0 && image.At(box.left - 1, box.top) != kPageBackground) {
      --box.left;
    }
    while (box.right < image.width &&
           image.At(box.right, box.top) != kPageBackground) {
      ++box.right;
    }
    if (boxes.size() < rowCounts.size()) box.rows = rowCounts[boxes.size()];
    boxes.push_back(box);
  }
  return boxes;
}

// The colour the cell's glyph is drawn in: of its pixels, the one farthest
// from black.  A pixel at the cell's edges may hold the smoothed edge of
// a neighbour's glyph, so the cell is looked at from one pixel inside.
Rgb GlyphColour(const RgbImage& image, const ScreenBox& box, int x, int y) {
  const int x0 = box.left + static_cast<int>((x - 1) * box.CellWidth()) + 1;
  const int x1 = box.left + static_cast<int>(x * box.CellWidth()) - 1;
  const int y0 = box.top + static_cast<int>((y - 1) * box.CellHeight()) + 1;
  const int y1 = box.top + static_cast<int>(y * box.CellHeight()) - 1;
  Rgb brightest = kBlack;
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      if (ColourDistance(image.At(px, py), kBlack) >
          ColourDistance(brightest, kBlack)) {
        brightest = image.At(px, py);
      }
    }
  }
  return brightest;
}

TEST_F(ViewHtmlTest, TheBrowserReadsTheBulletinAsItsTextWithItsTitle) {
  const GeneratedBulletin bulletin;
  const std::string dom = DumpDom(PageOf(bulletin.path()));
  EXPECT_NE(dom.find("<title>TOP15.BBS</title>"), std::string::npos);
  const std::vector<Row> rows = ExpectedBulletinRows();
  const std::vector<std::string> screens = ScreenTexts(dom);
  ASSERT_EQ(screens.size(), 2u) << dom;
  EXPECT_EQ(screens[0], TextOf(rows, 0, kBulletinPageOneRows));
  EXPECT_EQ(screens[1], TextOf(rows, kBulletinPageOneRows, rows.size()));
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  // Self-contained: nothing else is fetched for the page.
  for (const char* fetch : {"<link", " src=", "url(", "@import"}) {
    EXPECT_EQ(dom.find(fetch), std::string::npos) << fetch;
  }
}

// The characters of `utf8`, each as its UTF-8 bytes.
std::vector<std::string> Characters(const std::string& utf8) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                                             : 4;
    characters.push_back(utf8.substr(i, length));
    i += length;
  }
  return characters;
}

// Whether `c` is a box drawing or block glyph, U+2500 to U+259F (E2 94 80
// to E2 96 9F), which a screen reader is not to read.
bool IsBoxOrBlock(const std::string& c) {
  return c.size() == 3 && c[0] == '\xE2' &&
         (c[1] == '\x94' || c[1] == '\x95' ||
          (c[1] == '\x96' && static_cast<unsigned char>(c[2]) <= 0x9F));
}

// The words of `utf8`: what lies between blanks (a no-break space among
// them) and box drawing or block glyphs.
std::vector<std::string> Words(const std::string& utf8) {
  std::vector<std::string> words(1);
  for (const std::string& c : Characters(utf8)) {
    if (c == " " || c == "\u00A0" || c == "\n" || IsBoxOrBlock(c)) {
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// The lines a screen reader is given of the page at `address`, which has
// the title `title`: the text of the page's accessibility tree, no node of
// which names a box drawing or block glyph.
std::vector<std::string> ReadAloud(const HeadlessBrowser& browser,
                                   const std::string& address,
                                   const std::string& title,
                                   const std::string& profile) {
  const std::vector<AccessibleNode> nodes =
      browser.AccessibilityTree(address, profile);
  if (nodes.empty()) {
    ADD_FAILURE() << "no accessibility tree";
    return {};
  }
  EXPECT_EQ(nodes.front().role, "RootWebArea");
  EXPECT_EQ(nodes.front().name, title);
  std::string text;
  for (const AccessibleNode& node : nodes) {
    for (const std::string& c : Characters(node.name)) {
      EXPECT_FALSE(IsBoxOrBlock(c)) << node.role << " \"" << node.name << "\"";
    }
    if (node.role == "StaticText") text += node.name;
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// A screen reader is given the page's title and, row by row, the words and
// numbers of the boards, with no box drawing: the frame's glyphs are
// hidden from it, and the words on either side of a bar stay apart.
TEST_F(ViewHtmlTest, AScreenReaderReadsTheBoardsWithoutTheirFrame) {
  const GeneratedBulletin bulletin;
  const std::string page = PageOf(bulletin.path());
  const std::vector<std::string> lines =
      ReadAloud(browser_, page, "TOP15.BBS", dir_.Path("profile-reader"));
  const std::vector<Row> rows = ExpectedBulletinRows();
  ASSERT_EQ(lines.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(Words(lines[r]), Words(RowText(rows[r]))) << "row " << r + 1;
  }
  // The page's language is said, for the reader's voice.
  EXPECT_NE(DumpDom(page).find("<html lang=\"en\">"), std::string::npos);

  // A frame drawn in the colour of its text, and blocks, are hidden too.
  const std::string shades =
      "\xDA\xC4\xC4\xBF\r\n"  // a frame's top
      "\xB3"
      "Anna\xB3"
      "12\xB3\r\n"  // bars against the words
      "\xB0\xB1\xB2\xDB"
      " 50%\r\n";  // shades and a block
  const std::vector<std::string> read =
      ReadAloud(browser_, PageOf(dir_.Write("SHADES.BBS", shades)),
                "SHADES.BBS", dir_.Path("profile-shades"));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(Words(read[0]), std::vector<std::string>{});
  EXPECT_EQ(Words(read[1]), (std::vector<std::string>{"Anna", "12"}));
  EXPECT_EQ(Words(read[2]), std::vector<std::string>{"50%"});
}

// What is hidden from screen readers changes nothing that shows: the page
// draws pixel for pixel as the same page without those marks.
TEST_F(ViewHtmlTest, TheMarksForScreenReadersLeaveThePictureAsItWas) {
  const GeneratedBulletin bulletin;
  const std::string page = PageOf(bulletin.path());
  std::string marked = ReadFile(page.substr(std::string("file://").size()));
  std::string plain = marked;
  for (const std::string mark :
       {" aria-hidden=\"true\"",
        ".w::after { content: \"\\a0\"; position: absolute; }\n"}) {
    for (std::size_t at = plain.find(mark); at != std::string::npos;
         at = plain.find(mark, at)) {
      plain.erase(at, mark.size());
    }
  }
  ASSERT_NE(plain, marked);
  ASSERT_EQ(plain.find("aria-hidden"), std::string::npos);
  ASSERT_EQ(plain.find("::after"), std::string::npos);
  // Nor do the marks cut a run of one colour in two, which would place the
  // glyphs after the cut from a run of their own, a pixel off maybe.
  static const std::regex kCut(
      "<span class=\"(f[0-9A-F]( b[1-7])?( k)?)( w)?\">[^<]*</span>"
      "<span class=\"\\1( w)?\">");
  EXPECT_FALSE(std::regex_search(plain, kCut));
  const std::string plainPage = "file://" + dir_.Write("plain.html", plain);
  for (const auto& [width, scale] : {std::pair{1280, 1}, std::pair{360, 3}}) {
    SCOPED_TRACE("a window " + std::to_string(width) + " pixels wide");
    const std::optional<RgbImage> withMarks = Screenshot(page, width, scale);
    const std::optional<RgbImage> without = Screenshot(plainPage, width, scale);
    ASSERT_TRUE(withMarks && without);
    ASSERT_EQ(withMarks->width, without->width);
    ASSERT_EQ(withMarks->height, without->height);
    int differing = 0;
    for (int y = 0; y < without->height; ++y) {
      for (int x = 0; x < without->width; ++x) {
        if (withMarks->At(x, y) != without->At(x, y)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// Expects the screenshot `shot` of the bulletin's page to show both pages
// as 80-column grids, every cell in its colour and the frame's lines
// joined; gives the screens found.
std::vector<ScreenBox> ExpectBulletinDrawn(const RgbImage& shot) {
  const std::vector<Row> rows = ExpectedBulletinRows();
  const int pageTwoRows = static_cast<int>(rows.size()) - kBulletinPageOneRows;
  const std::vector<ScreenBox> screens =
      FindScreens(shot, {kBulletinPageOneRows, pageTwoRows});
  EXPECT_EQ(screens.size(), 2u);
  if (screens.size() != 2) return screens;
  // Both screens are one 80-column grid of square-ish cells.
  for (const ScreenBox& box : screens) {
    EXPECT_NEAR(box.CellWidth(), screens[0].CellWidth(), 0.1);
    EXPECT_NEAR(box.CellHeight(), screens[0].CellHeight(), 0.1);
    EXPECT_GT(box.CellHeight(), box.CellWidth() * 1.5);
  }

  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool first = r < static_cast<std::size_t>(kBulletinPageOneRows);
    const ScreenBox& box = screens[first ? 0 : 1];
    const int y =
        static_cast<int>(first ? r + 1 : r + 1 - kBulletinPageOneRows);
    const std::vector<Piece> cells = CellsOf(rows[r]);
    for (int x = 1; x <= 80; ++x) {
      const Piece* want = x <= static_cast<int>(cells.size())
                              ? &cells[static_cast<std::size_t>(x - 1)]
                              : nullptr;
      const Rgb got = GlyphColour(shot, box, x, y);
      if (want == nullptr || want->text == " ") {
        EXPECT_EQ(got, kBlack) << "blank cell (" << x << "," << r + 1 << ")";
      } else if (want->colour >= 0) {
        const Rgb colour = kVgaPalette[want->colour];
        EXPECT_TRUE(DrawnIn(got, colour))
            << "cell (" << x << "," << r + 1 << ") is " << RgbText(got)
            << ", expected " << RgbText(colour);
      }
    }
  }

  // The frame's lines join: between the top rule and the bottom one the
  // bars run without a gap, and the rules run from end to end.
  const ScreenBox& page = screens[0];
  const Rgb frame = kVgaPalette[11];
  auto isFrame = [&](int px, int py) {
    return DrawnIn(shot.At(px, py), frame);
  };
  auto brightness = [&](int px, int py) {
    return ColourDistance(shot.At(px, py), kBlack);
  };
  // Where the horizontal line of a rule row runs: the brightest pixel
  // down the middle of its second cell, a plain line.
  const int halfHeight = static_cast<int>(page.CellHeight() / 2);
  const int halfWidth = static_cast<int>(page.CellWidth() / 2);
  auto lineY = [&](int row) {
    const auto [cx, cy] = page.Centre(2, row);
    int best = cy;
    for (int py = cy - halfHeight; py <= cy + halfHeight; ++py) {
      if (brightness(cx, py) > brightness(cx, best)) best = py;
    }
    return best;
  };
  const int top = lineY(3);
  const int bottom = lineY(21);
  for (const int column : {1, 27, 53, 79}) {
    const auto [cx, cy] = page.Centre(column, 4);
    int bar = cx;
    for (int px = cx - halfWidth; px <= cx + halfWidth; ++px) {
      if (brightness(px, cy) > brightness(bar, cy)) bar = px;
    }
    for (int py = top; py <= bottom; ++py) {
      if (!isFrame(bar, py)) {
        ADD_FAILURE() << "gap in the bar of column " << column << " at y "
                      << py;
        break;
      }
    }
  }
  for (const int y : {top, lineY(5), bottom}) {
    for (int px = page.Centre(2, 3).first; px <= page.Centre(78, 3).first;
         ++px) {
      if (!isFrame(px, y)) {
        ADD_FAILURE() << "gap in a rule at (" << px << "," << y << ")";
        break;
      }
    }
  }
  return screens;
}

// On a desktop the screens are drawn as they always were: 16 pixels a
// font size, 18 a row.  In a phone's 360 pixels (on its screen of three
// device pixels to one) they are scaled down to fit the width, with the
// page's grey on either side, and still every cell is where the grid puts
// it and the lines join.
TEST_F(ViewHtmlTest, TheBulletinShowsInItsColoursOnBlackWithUnbrokenLines) {
  const GeneratedBulletin bulletin;
  const std::string page = PageOf(bulletin.path());
  for (const auto& [width, scale] :
       {std::pair{1280, 1}, std::pair{360, 3}, std::pair{360, 2}}) {
    SCOPED_TRACE("a window " + std::to_string(width) + " pixels wide");
    const std::optional<RgbImage> shot = Screenshot(page, width, scale);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, width * scale);
    const std::vector<ScreenBox> screens = ExpectBulletinDrawn(*shot);
    ASSERT_EQ(screens.size(), 2u);
    for (const ScreenBox& box : screens) {
      EXPECT_GE(box.left, 4 * scale);
      EXPECT_LE(box.right, (width - 4) * scale);
    }
    if (width == 1280) {
      EXPECT_EQ(screens[0].bottom - screens[0].top, kBulletinPageOneRows * 18);
      // DejaVu Sans Mono's cell at 16 pixels: 1233/2048 of them wide.
      EXPECT_NEAR(screens[0].CellWidth(), 16 * 1233 / 2048.0, 0.05);
    } else {
      EXPECT_GE(screens[0].right - screens[0].left, (width - 24) * scale);
    }
  }
}

// However narrow the window, nothing needs a sideways scroll and nothing of
// a screen is cut off, and the text can still be searched for.  The page
// is shown in frames the sizes of windows, since a browser's window has a
// least width of its own (500 pixels).  The one 600 pixels wide and 400
// high has a scroll bar down its side, which the screens leave room for.
TEST_F(ViewHtmlTest, NothingNeedsASidewaysScrollInAnyWindow) {
  const GeneratedBulletin bulletin;
  const std::string script = R"(
const reports = [];
for (const [width, height] of [[320, 568], [360, 740], [600, 400],
                               [1280, 1000]]) {
  const page = await showPage(width, height);
  const root = page.document.documentElement;
  const parts = [width + 'x' + height,
                 root.scrollWidth <= root.clientWidth
                     ? 'fits' : root.scrollWidth + ' > ' + root.clientWidth];
  for (const screen of page.document.querySelectorAll('pre.screen')) {
    parts.push(screen.scrollWidth <= screen.clientWidth
                   ? 'whole' : 'cut ' + screen.scrollWidth + ' > ' +
                                   screen.clientWidth);
  }
  parts.push(page.find('Megs Downloaded') ? 'found' : 'not found');
  reports.push(parts.join(' '));
}
finish(reports.join('; '));)";
  EXPECT_EQ(Probe(PageOf(bulletin.path()), script, {}),
            "320x568 fits whole whole found; 360x740 fits whole whole found; "
            "600x400 fits whole whole found; "
            "1280x1000 fits whole whole found");
}

TEST_F(ViewHtmlTest, TheTitleGivenIsThePagesTitle) {
  const GeneratedBulletin bulletin;
  const std::string page = dir_.Path("titled.html");
  const std::string title = "J\u00F6rg's <Top> 15 & \"more\"";
  const ProcessResult run =
      RunHeadless({VANDRELL_VIEW_BINARY,
                   {"--html", "--title", title, "-o", page, bulletin.path()},
                   ""});
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  // As the dump writes the report: <, > and & as entities.
  EXPECT_EQ(Probe("file://" + page,
                  "finish((await showPage(800, 600)).document.title);", {}),
            "J\u00F6rg's &lt;Top&gt; 15 &amp; \"more\"");
}

TEST_F(ViewHtmlTest, EveryPaletteColourAndTheTextAsTheyAre) {
  const std::string page = PageOf(dir_.Write("PALETTE.BBS", kPaletteDisplay));
  const std::vector<Row> rows = ExpectedPaletteRows();

  const std::string dom = DumpDom(page);
  const std::vector<std::string> screens = ScreenTexts(dom);
  ASSERT_EQ(screens.size(), 2u) << dom;
  // Blanks on a background are copied along; the others are not.
  std::string pageOne = TextOf(rows, 0, kPalettePageOneRows);
  pageOne.insert(pageOne.find("\n\n") + 1, std::string(16, ' '));
  EXPECT_EQ(screens[0], pageOne);
  EXPECT_EQ(screens[1], TextOf(rows, kPalettePageOneRows, rows.size()));
  EXPECT_NE(dom.find("<title>PALETTE.BBS</title>"), std::string::npos);

  const std::optional<RgbImage> shot = Screenshot(page);
  ASSERT_TRUE(shot);
  const std::vector<ScreenBox> boxes =
      FindScreens(*shot, {kPalettePageOneRows, 1});
  ASSERT_EQ(boxes.size(), 2u);
  const ScreenBox& box = boxes[0];
  for (int c = 0; c < 16; ++c) {
    for (const int x : {2 * c + 1, 2 * c + 2}) {
      const auto [px, py] = box.Centre(x, kForegroundRow);
      EXPECT_EQ(RgbText(shot->At(px, py)), RgbText(kVgaPalette[c]))
          << "full block in colour " << c;
    }
  }
  for (int c = 0; c < 8; ++c) {
    const auto [px, py] = box.Centre(2 * c + 1, kBackgroundRow);
    EXPECT_EQ(RgbText(shot->At(px, py)), RgbText(kVgaPalette[c]))
        << "background " << c;
  }
  // Where the reader asks for less motion, blinking text stands still.
  const auto [bx, by] = box.Centre(1, kBlinkRow);
  EXPECT_EQ(RgbText(shot->At(bx, by)), RgbText(kVgaPalette[14]));
  // Page 2's text is on blue, the rest of its row on black.
  const auto [sx, sy] = boxes[1].Centre(7, 1);
  EXPECT_EQ(RgbText(shot->At(sx, sy)), RgbText(kVgaPalette[1]));
  const auto [ex, ey] = boxes[1].Centre(30, 1);
  EXPECT_EQ(RgbText(shot->At(ex, ey)), RgbText(kBlack));
}

// The page's blinking text as the browser animates it, asked by a script
// of the test's own in a page around it: which text moves, and how.
// Nothing here depends on when the browser looks.
TEST_F(ViewHtmlTest, BlinkingTextHidesHalfOfEachBeatUnlessLessMotionIsAsked) {
  const std::string address =
      PageOf(dir_.Write("PALETTE.BBS", kPaletteDisplay));
  const std::string script = R"(
const page = await showPage(1000, 1000);
const found = [];
for (const element of page.document.querySelectorAll('pre.screen *')) {
  for (const animation of element.getAnimations()) {
    const timing = animation.effect.getComputedTiming();
    const frames = animation.effect.getKeyframes()
        .filter(frame => frame.color !== undefined)
        .map(frame => frame.offset + ' ' + frame.color);
    found.push(element.textContent + ' | ' + timing.duration + ' ms x ' +
               timing.iterations + ' | ' + frames.join(', '));
  }
}
finish('[' + found.join('; ') + ']');)";
  const auto animations = [&](bool lessMotion) {
    return Probe(
        address, script,
        lessMotion ? std::vector<std::string>{"--force-prefers-reduced-motion"}
                   : std::vector<std::string>{});
  };
  // Only the two blinking blocks move: in their yellow, then hidden from
  // half-way through each beat of about a second, for ever.
  EXPECT_EQ(animations(false),
            "[\u2588\u2588 | 1060 ms x Infinity | 0 rgb(255, 255, 85), "
            "0.5 rgba(0, 0, 0, 0), 1 rgb(255, 255, 85)]");
  EXPECT_EQ(animations(true), "[]");
}

}  // namespace
