/*
 * Prints a fatal error's report and ends the run by exception. The code and the settings choose a
 * list of text lines, which one loop writes, switching colours by a line's position. Control does
 * not return to the caller: the thrown RunEnd carries the exit code and the reason up the stack.
 */
#include "config/fatal_error.h"

#include <string>
#include <utility>
#include <vector>

#include "console/colour.h"
#include "console/program_name.h"
#include "console/run_end.h"
#include "numbers/number_text.h"

namespace {

// The code's own lines after the "Error Code" line.  The first is written in
// light red, the others in white.
std::vector<std::string> ReportLines(FatalError code,
                                     const Settings& settings) {
  switch (code) {
    case FatalError::BadCommandLine:
      // The empty second entry holds the place of the two-coloured line: at index 1 the writing
      // loop puts out its own text for this code. Without the entry the example line would fall on
      // index 1 and be lost.
      return {"Incorrect Syntax.", "",  // line 2 has colours of its own
              "Ex.  VANDRELL VANDRELL.CFG"};
    case FatalError::UserFileError:
      return {"Error reading USERS.DAT file",
              "Please make sure that Line 1 of your configuration file",
              "specifies the correct path to your NODE 1 subdirectory",
              "of TriBBS."};
    case FatalError::ConfigNotFound:
      return {"Could not locate " + settings.configPath + ".",
              "Make sure that you specify the complete path to your "
              "configuration",
              "file if it does not reside in the correct directory."};
    case FatalError::ConfigUnreadable:
      return {"Could not read " + settings.configPath + ".",
              "Please read the documentation for the correct syntax of the",
              "configuration file."};
    case FatalError::BulletinNotCreated:
      return {"Error creating " + settings.bulletinPath + ".",
              "Please make sure that Line 4 of your configuration file",
              "specifies the correct path to the bullet you would like",
              "to make."};
    case FatalError::BadColourCode:
      return {"Could not read " + settings.configPath + ".",
              "Please read the documentation for the correct syntax of the",
              "Vandrell color codes."};
  }
  // Reached only by a value outside the enumerators; the report then has no lines after its
  // number.
  return {};
}

}  // namespace

void ReportFatalError(Console& console, FatalError code,
                      const Settings& settings, std::string reason) {
  WriteProgramName(console);
  console.EndLine();
  console.SetColour(colour::kLightRed);
  console.WriteText("Error Code ");
  console.WriteText(IntegerFieldText(static_cast<int>(code), 0));
  console.WriteText(".");
  console.EndLine();

  const std::vector<std::string> lines = ReportLines(code, settings);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line is ended just before the next one begins, which leaves the last one open for the
    // bell.
    if (i > 0) console.EndLine();
    if (code == FatalError::BadCommandLine && i == 1) {
      console.SetColour(colour::kLightGrey);
      console.WriteText("Syntax: VANDRELL ");
      console.SetColour(colour::kWhite);
      console.WriteText("<CFG File>");
      continue;
    }
    // Set once, the white holds for the later lines too; for a bad command line the branch above
    // has already left it set.
    if (i == 1) console.SetColour(colour::kWhite);
    console.WriteText(lines[i]);
  }
  // The last line is ended by the bell, in light grey.
  console.SetColour(colour::kLightGrey);
  console.WriteChar('\a');
  console.EndLine();
  throw RunEnd{FatalExitCode(code), false, std::move(reason)};
}
