/*
 * Keeps the viewer's output modes in one constant table and answers questions about it. Small
 * adapters give renderers with different parameters one common signature, so that a table entry
 * can hold them as plain function pointers. A caller finds an entry by its option or walks the
 * table, then calls the entry's renderer with the display and a request. The usage and help texts
 * are built from the same entries in table order. Nothing here changes at run time, so the
 * functions may be called in any order.
 */
#include "view/view_modes.h"

#include <array>

#include "view/ansi_render.h"
#include "view/html_render.h"
#include "view/picture.h"
#include "view/text_render.h"

namespace {

// The empty second member is the error, which marks the result as good; the text and HTML adapters
// do the same.
Rendered Ansi(const Display& display, const RenderRequest& request) {
  return {AnsiDisplay(display, request.glyphs), ""};
}

// Takes the same glyphs as Ansi, so that the streamed and the whole output agree. The sink's
// refusal comes back as false.
bool StreamAnsi(const Display& display, const RenderRequest& request,
                const ByteSink& sink) {
  return StreamAnsiDisplay(display, request.glyphs, sink);
}

Rendered Text(const Display& display, const RenderRequest&) {
  return {DisplayText(display), ""};
}

Rendered Html(const Display& display, const RenderRequest& request) {
  return {DisplayHtml(display, request.title), ""};
}

// The one adapter that can report a failure: the picture's error is handed on beside its bytes, so
// check it before using them.
Rendered Png(const Display& display, const RenderRequest&) {
  Picture picture = DisplayPng(display);
  return {std::move(picture.png), std::move(picture.error)};
}

// Order matters: the first entry is the default of ViewOptions. Fields left out keep the defaults
// of ViewModeEntry, so --text may go anywhere and has no stream. Change the array's size with the
// number of entries: one too large would leave an entry with an empty flag and a null render. Each
// manual must end in a line end, because view-docs puts the next entry's .TP straight after it,
// and roff knows a request only at the start of a line.
constexpr std::array<ViewModeEntry, 4> kModes = {{
    {
        .flag = "--ansi",
        .help = "on the terminal, in colour (the default), a screen at\n"
                "a time: SPACE next, B back, / search, Q quits",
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
.IP
When standard input and standard output are both the terminal, the
display is paged there, as a caller whose screen is the window's height
sees it: it stops at every
.B @PAUSE@
and, in a page taller than the window, after every screenful, with a
prompt on black in the last row.
.B @CLS@
clears the window once what it clears has been shown.
Rows wider than the window are cut at its edge, never wrapped.
At the prompt,
.BR SPACE ,
.BR Enter ,
.B PgDn
or
.B Down
shows the next screen (any other key does too),
.BR B ,
.B PgUp
or
.B Up
the one before,
.BR Home " or " g
the first and
.BR End " or " G
the last;
.BI / text
and
.B Enter
goes to the next screen holding
.I text
(upper and lower case alike, its matches highlighted), going on from the
top after the last;
.B /
and
.B Enter
alone, or
.BR N ,
to the next match of the same text;
.BR Q " or " ESC
ends the display.
Going on from the last screen, marked
.BR END ,
ends it too, and a display that fits on one screen is shown without a
prompt.
A resize of the window draws the screen again at once at the new size.
Ctrl\-Z at the prompt gives the terminal back to the shell;
.B fg
draws the screen and its prompt again, and
.B bg
leaves it waiting, reading no key, until it is brought to the front.
Everything is drawn on the terminal's normal screen, and the last screen
stays there at the end.
.IP
Anywhere else (a pipe, a file,
.BR \-o )
the pages follow one another whole, as for
.BR "vandrell-view TOP15.BBS | less \-R" .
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
Screen readers read its words and numbers: the box drawing and block
characters are hidden from them (and only from them).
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

// The span views static storage, so it and the pointers taken from it stay valid for the whole
// run.
std::span<const ViewModeEntry> ViewModes() { return kModes; }

const ViewModeEntry* FindViewMode(std::string_view flag) {
  for (const ViewModeEntry& mode : kModes) {
    // The whole option must match, case included; "--htm" finds nothing.
    if (mode.flag == flag) return &mode;
  }
  return nullptr;
}

std::string ModeChoice() {
  std::string choice;
  for (const ViewModeEntry& mode : kModes) {
    // Goes before each option but the first, giving "--ansi | --text | --html | --png".
    if (!choice.empty()) choice += " | ";
    choice += mode.flag;
  }
  return choice;
}

std::string HelpLines(std::string_view option, std::string_view text) {
  std::string lines = "  " + std::string(option);
  // Pads up to the column: "--ansi" with its indent is 8 characters and gets 9 blanks. An option
  // of 15 characters or more gets a single blank; without the comparison the unsigned subtraction
  // would wrap round.
  lines.append(kHelpColumn > lines.size() ? kHelpColumn - lines.size() : 1,
               ' ');
  for (const char c : text) {
    lines += c;
    // Indents the next line of text, so a text that ended in a line end would leave a row of
    // blanks.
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
