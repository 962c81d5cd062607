/*
 * A constant table ties each view option to its texts, its rule for terminals and its renderer,
 * and the functions below it only read that table. Thin adapters give the renderers one signature,
 * so that a caller can go from an option to its output through a function pointer. The usage line
 * and the help walk the table in order, so the order of the entries is the order the user sees.
 * The first entry is also the default that ViewOptions starts with.
 */
#include "view/view_modes.h"

#include <array>

#include "view/ansi_render.h"
#include "view/html_render.h"
#include "view/picture.h"
#include "view/text_render.h"

namespace {

// The empty second member is what marks a result as good, here and in the next adapters.
Rendered Ansi(const Display& display, const RenderRequest& request) {
  return {AnsiDisplay(display, request.glyphs), ""};
}

bool StreamAnsi(const Display& display, const RenderRequest& request,
                const ByteSink& sink) {
  return StreamAnsiDisplay(display, request.glyphs, sink);
}

// The request stays unnamed because plain text depends on neither the locale's glyphs nor a title.
Rendered Text(const Display& display, const RenderRequest&) {
  return {DisplayText(display), ""};
}

Rendered Html(const Display& display, const RenderRequest& request) {
  return {DisplayHtml(display, request.title), ""};
}

Rendered Png(const Display& display, const RenderRequest&) {
  // Drawing can fail, so the error is passed on beside the bytes; both strings are moved, as a
  // picture can be large.
  Picture picture = DisplayPng(display);
  return {std::move(picture.png), std::move(picture.error)};
}

// The array's size is written out: a further entry needs a higher count, and a count above the
// entries would add empty modes with a null renderer. Fields left out keep the defaults of
// ViewModeEntry, so --text may go anywhere and has no stream. The table lives as long as the
// program, so pointers into it stay valid.
constexpr std::array<ViewModeEntry, 4> kModes = {{
    {
        .flag = "--ansi",
        .help = "on the terminal, in colour (the default); at @PAUSE@\n"
                "a key goes on, Q or ESC stops",
        .manual =
            R"(Show the display on the terminal (the default): colours and blinking as
ANSI escape sequences, always on the PC's black, so that the display
looks the same on a light or dark terminal; every row filled to 80
columns.
The characters go out in the locale's character set: as themselves in
UTF\-8, otherwise as the nearest character the set has (box drawing as
.BR "\- = | +" ,
blocks as
.BR # ,
.B ?
where there is none), one byte a column.
When standard input and standard output are both the terminal,
.B @PAUSE@
shows
.B Press any key to continue (Q or ESC stops)
and waits: any key goes on, and the prompt is removed;
.BR Q " or " ESC
ends the display there.
Ctrl\-Z at a pause gives the terminal back to the shell;
.B fg
draws the page and its prompt again, and
.B bg
leaves it waiting, reading no key, until it is brought to the front.
.B @CLS@
then clears the screen.
Anywhere else (a pipe, a file,
.BR \-o )
the pages follow one another.
The terminal's colours are reset at the end.
)",
        .terminal = TerminalUse::Paged,
        .render = Ansi,
        .stream = StreamAnsi,
    },
    {
        .flag = "--text",
        .help = "as plain UTF-8 text, pages split by a form feed",
        .manual = R"(Plain UTF\-8 text without colours or codes, for mail,
.BR grep (1)
and scripts: one line per row, without trailing blanks, and a line
holding a form feed between pages.
)",
        .render = Text,
    },
    {
        .flag = "--html",
        .help = "as one self-contained web page",
        .manual =
            R"(One self-contained HTML5 page in UTF\-8 (no script, no other file): each
page of the display is an 80-column screen in the PC's palette on black,
in a monospace font whose box drawing characters join.
The text can be selected, searched and copied as the characters it
shows.
In a window narrower than the screen (a phone) the screen is scaled down
to the window's width, so that nothing needs a sideways scroll; on a
desktop it is drawn 16 pixels high a row.
Blinking text blinks, except where the reader's system asks for reduced
motion.
The page's title is the display file's name, or the one given with
.BR \-\-title .
)",
        .outputEndings = "@(html|htm)",
        .titled = true,
        .render = Html,
    },
    {
        .flag = "--png",
        .help = "as a PNG picture of the 80-column screen",
        .manual =
            R"(A PNG picture of the 80-column screen, drawn by libansilove in the VGA's
9\(mu16 CP437 font and palette: 720 pixels wide, 16 pixels a row, every
page of the display from top to bottom.
Blinking text is drawn steady.
A display of more than 1000 rows has no picture.
The picture is not written to a terminal: give
.BR \-o .
)",
        .outputEndings = "png",
        .terminal = TerminalUse::Refused,
        .what = "a PNG picture",
        .render = Png,
    },
}};

}  // namespace

std::span<const ViewModeEntry> ViewModes() { return kModes; }

// The match is exact: neither a shortened option such as "--htm" nor one with a value such as
// "--html=x" is found.
const ViewModeEntry* FindViewMode(std::string_view flag) {
  for (const ViewModeEntry& mode : kModes) {
    if (mode.flag == flag) return &mode;
  }
  return nullptr;
}

std::string ModeChoice() {
  std::string choice;
  for (const ViewModeEntry& mode : kModes) {
    // The separator goes before each option but the first, so none is left at the end.
    if (!choice.empty()) choice += " | ";
    choice += mode.flag;
  }
  return choice;
}

std::string HelpLines(std::string_view option, std::string_view text) {
  std::string lines = "  " + std::string(option);
  // Pads up to the text's column: "  --ansi" is 8 characters, so 9 blanks follow. An option that
  // reaches the column still gets one blank, and the comparison keeps the unsigned subtraction
  // from wrapping round.
  lines.append(kHelpColumn > lines.size() ? kHelpColumn - lines.size() : 1,
               ' ');
  for (const char c : text) {
    lines += c;
    // Continuation lines are indented as soon as the line end is copied, so a text ending in one
    // would leave a line of blanks.
    if (c == '\n') lines.append(kHelpColumn, ' ');
  }
  lines += '\n';
  return lines;
}

std::string ModeHelp() {
  std::string help;
  for (const ViewModeEntry& mode : kModes)
    help += HelpLines(mode.flag, mode.help);
  return help;
}
