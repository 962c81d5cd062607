#ifndef VANDRELL_VIEW_VIEW_MODES_H_
#define VANDRELL_VIEW_VIEW_MODES_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "console/locale_glyphs.h"
#include "view/ansi_render.h"
#include "view/display.h"

/// What a renderer is given besides the display.
struct RenderRequest {
  /// The terminal's glyphs (for output that goes to one).
  const LocaleGlyphs& glyphs;
  /// The web page's title, UTF-8.
  std::string_view title;
};

/// A renderer's result: the bytes to deliver, or why there are none.
struct Rendered {
  std::string bytes;
  /// Empty when `bytes` holds the output.
  std::string error;
};

/// Where a mode's output may go when no -o FILE is given.
enum class TerminalUse {
  /// Anywhere: a terminal, a pipe, a file.
  Any,
  /// Anywhere, and on a terminal (standard input and output both one) it
  /// is shown page by page, waiting for a key at each pause.
  Paged,
  /// Not to a terminal, which would take its bytes for text.
  Refused,
};

/// One way the viewer shows a display: its option, its words in --help,
/// the man page and the completion, and its renderer.  Adding a mode is
/// one entry in ViewModes() and its renderer; the command line, --help,
/// the man page and the bash completion are made from the table.
struct ViewModeEntry {
  /// The option that chooses it, such as "--html".
  std::string_view flag = {};
  /// Its help: what it makes, in lines of at most 62 characters, one
  /// line end between them and none at the end.
  std::string_view help = {};
  /// Its paragraph of the man page, in roff, ending in a line end.
  std::string_view manual = {};
  /// The files the completion offers after -o, as a bash extended glob
  /// of endings (such as "@(html|htm)"); empty for any file.
  std::string_view outputEndings = {};
  TerminalUse terminal = TerminalUse::Any;
  /// For Refused: what the output is, as in "a PNG picture".
  std::string_view what = {};
  /// Whether --title names something in its output.
  bool titled = false;
  Rendered (*render)(const Display& display,
                     const RenderRequest& request) = nullptr;
  /// The same output handed over piece by piece, for standard output, so
  /// that a large display is never held whole; null where only `render`
  /// serves.  False when the sink stopped it.
  bool (*stream)(const Display& display, const RenderRequest& request,
                 const ByteSink& sink) = nullptr;
};

/// Every mode, the default first.
std::span<const ViewModeEntry> ViewModes();

/// The mode whose option is `flag`, or nullptr.
const ViewModeEntry* FindViewMode(std::string_view flag);

/// The modes' options as the usage line shows them: "--ansi | --text ...".
std::string ModeChoice();

/// Where --help's explanations start, after the options.
inline constexpr std::size_t kHelpColumn = 17;

/// An option's lines of --help: the option, then `text` (lines of at most
/// 62 characters, one line end between them) from kHelpColumn on.
std::string HelpLines(std::string_view option, std::string_view text);

/// The modes' lines of --help.
std::string ModeHelp();

#endif  // VANDRELL_VIEW_VIEW_MODES_H_
