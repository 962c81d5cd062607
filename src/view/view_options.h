#ifndef VANDRELL_VIEW_VIEW_OPTIONS_H_
#define VANDRELL_VIEW_VIEW_OPTIONS_H_

#include <string>
#include <vector>

/// What the viewer makes of a display file.
enum class ViewMode { kAnsi, kText, kHtml, kPng };

/// The viewer's command line:
///   vandrell-view [--ansi | --text | --html | --png] [-o FILE] DISPLAY-FILE
/// and --help, --version.
struct ViewOptions {
  ViewMode mode = ViewMode::kAnsi;
  /// Where the result goes; empty for standard output.
  std::string output;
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
/// "--output=FILE" name the output; "--" ends the options.  --help and
/// --version win over everything after them but a wrong option before.
ParsedViewCommandLine ParseViewCommandLine(
    const std::vector<std::string>& arguments);

#endif  // VANDRELL_VIEW_VIEW_OPTIONS_H_
