#ifndef VANDRELL_VIEW_VIEW_OPTIONS_H_
#define VANDRELL_VIEW_VIEW_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "view/view_modes.h"

/// The viewer's command line:
///   vandrell-view [MODE] [--title TEXT] [-o FILE] DISPLAY-FILE
/// with one of the modes of ViewModes(), and --help, --version.
struct ViewOptions {
  const ViewModeEntry* mode = &ViewModes().front();
  /// Where the result goes; empty for standard output.
  std::string output;
  /// The title given for a mode that has one (UTF-8); none for the
  /// default.
  std::optional<std::string> title;
  std::string displayFile;
  bool help = false;
  bool version = false;
};

/// ParseViewCommandLine's result: the options, or what is wrong with the
/// command line (then `error` is not empty).
struct ParsedViewCommandLine {
  ViewOptions options;
  std::string error;
};

/// Reads the arguments after the program's name.  Options may stand
/// before or after the file; "-o FILE", "-oFILE", "--output FILE" and
/// "--output=FILE" name the output, "--title TEXT" and "--title=TEXT" the
/// title, which must be UTF-8 and is only for the modes that have one;
/// "--" ends the options.  --help and --version win over everything after
/// them but a wrong option before.
ParsedViewCommandLine ParseViewCommandLine(
    const std::vector<std::string>& arguments);

#endif  // VANDRELL_VIEW_VIEW_OPTIONS_H_
