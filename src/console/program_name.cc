#include "console/program_name.h"

void WriteProgramName(Console& console) {
  console.SetColour(1);
  console.WriteChar('V');
  console.SetColour(9);
  console.WriteChar('a');
  console.SetColour(8);
  console.WriteText("ndrell ");
}
