// view-docs: fills the viewer's man page and bash completion in from the
// table of its modes, at build time, so that neither keeps a list of its
// own.
//   view-docs TEMPLATE OUTPUT
// copies TEMPLATE to OUTPUT with each line that holds a marker replaced:
//   @MODE_SYNOPSIS@   the man page's choice of modes, as roff
//   @MODE_OPTIONS@    each mode's paragraph of the man page
//   @MODE_FLAGS@      the modes' options, separated by blanks
//   @OUTPUT_ENDINGS@  the completion's case lines: the files offered after
//                     -o for the modes that make a kind of file
// A marker stands for its whole line; the text put in keeps the line's
// indentation.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "view/view_modes.h"

namespace {

// An option as roff writes it: every '-' as "\-", which man shows as a
// minus sign that can be searched for and copied.
std::string Roff(std::string_view option) {
  std::string out;
  for (const char c : option) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

std::string ModeSynopsis() {
  std::string line = ".RB [";
  for (const ViewModeEntry& mode : ViewModes()) {
    if (&mode != &ViewModes().front()) line += " \" | \"";
    line += ' ' + Roff(mode.flag);
  }
  return line + " ]\n";
}

std::string ModeOptions() {
  std::string text;
  for (const ViewModeEntry& mode : ViewModes()) {
    text += ".TP\n.B " + Roff(mode.flag) + "\n" + std::string(mode.manual);
  }
  return text;
}

std::string ModeFlags() {
  std::string flags;
  for (const ViewModeEntry& mode : ViewModes()) {
    if (!flags.empty()) flags += ' ';
    flags += mode.flag;
  }
  return flags + "\n";
}

std::string OutputEndings() {
  std::string cases;
  for (const ViewModeEntry& mode : ViewModes()) {
    if (mode.outputEndings.empty()) continue;
    cases += "*\" " + std::string(mode.flag) + " \"*) _filedir '" +
             std::string(mode.outputEndings) + "' ;;\n";
  }
  return cases;
}

// `text` with `indent` in front of each of its lines.
std::string Indented(const std::string& text, std::string_view indent) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    out += (line.empty() ? "" : std::string(indent)) + line + "\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: view-docs TEMPLATE OUTPUT\n";
    return 1;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "view-docs: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::pair<std::string_view, std::string> markers[] = {
      {"@MODE_SYNOPSIS@", ModeSynopsis()},
      {"@MODE_OPTIONS@", ModeOptions()},
      {"@MODE_FLAGS@", ModeFlags()},
      {"@OUTPUT_ENDINGS@", OutputEndings()},
  };
  std::string out;
  for (std::string line; std::getline(in, line);) {
    bool replaced = false;
    for (const auto& [marker, text] : markers) {
      const std::size_t at = line.find(marker);
      if (at == std::string::npos) continue;
      const std::string before = line.substr(0, at);
      const std::string after = line.substr(at + marker.size());
      if (before.find_first_not_of(' ') != std::string::npos) {
        // Within a line: the text, on one line, between its neighbours.
        std::string flat = text;
        while (!flat.empty() && flat.back() == '\n') flat.pop_back();
        out += before + flat + after + "\n";
      } else {
        out += Indented(text, before) + (after.empty() ? "" : after + "\n");
      }
      replaced = true;
      break;
    }
    if (!replaced) out += line + "\n";
  }
  std::ofstream file(argv[2], std::ios::trunc);
  file << out;
  file.close();
  if (!file) {
    std::cerr << "view-docs: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
