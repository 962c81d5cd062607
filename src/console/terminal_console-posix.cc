/*
 * Applies each write directly to the in-memory screen model, with no terminal output or key input.
 */
#include <chrono>
#include <thread>

#include "console/terminal_console.h"

// For now the console runs on the screen model alone.
TerminalConsole::TerminalConsole() = default;
TerminalConsole::~TerminalConsole() { Restore(); }
void TerminalConsole::SetColour(int v) { screen_.SetColour(v); }
void TerminalConsole::WriteText(std::string_view text) {
  for (char c : text) screen_.Put(static_cast<unsigned char>(c));
}
void TerminalConsole::WriteChar(char c) {
  screen_.Put(static_cast<unsigned char>(c));
}
void TerminalConsole::EndLine() { screen_.EndLine(); }
void TerminalConsole::ClearScreen() { screen_.Clear(); }
// A position off the 80x25 screen is ignored, leaving the cursor where it was.
void TerminalConsole::MoveCursor(int x, int y) { screen_.MoveCursor(x, y); }
bool TerminalConsole::KeyWaiting() { return false; }
unsigned char TerminalConsole::NextKey() { return 0; }
// Blocks the calling thread for at least n milliseconds; zero or less returns at once.
void TerminalConsole::WaitMilliseconds(int n) {
  std::this_thread::sleep_for(std::chrono::milliseconds(n));
}
void TerminalConsole::Restore() {}
