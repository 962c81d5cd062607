/*
 * Writes the name in three colour runs and leaves the console's colour dark grey afterwards.
 */
#include "console/program_name.h"

#include "console/colour.h"

void WriteProgramName(Console& console) {
  console.SetColour(colour::kBlue);
  console.WriteChar('V');
  console.SetColour(colour::kLightBlue);
  console.WriteChar('a');
  console.SetColour(colour::kDarkGrey);
  console.WriteText("ndrell ");
}
