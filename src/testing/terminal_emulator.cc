/*
 * Feeds the bytes a program writes to libvterm and reads the resulting screen back as cells, text,
 * cursor and pen, so that a test can compare it with the console's own model. Write is the way in:
 * it tracks bracketed paste itself, holds back a broken-off UTF-8 character, and hands the rest to
 * libvterm, whose callbacks update the shared State. The queries read that State or ask libvterm
 * directly, turning its zero-based positions into ones counted from 1. RowText, Text, Contains and
 * the two comparing functions at the end are all built on At.
 */
#include "testing/terminal_emulator.h"

#include <vterm.h>

#include <algorithm>
#include <sstream>

#include "console/cp437.h"
#include "console/utf8.h"

struct TerminalEmulator::State {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int rows = 25;
  int columns = 80;
  int bells = 0;
  bool cursorVisible = true;
  // Bracketed paste as the bytes written last set it, and the last bytes
  // seen, for a setting split across writes.
  bool bracketedPaste = false;
  std::string tail;
  // The start of a UTF-8 character that the bytes written last broke off,
  // held back until the rest comes: libvterm takes a character split
  // across two writes for two broken ones, and a read of the terminal may
  // end anywhere.
  std::string brokenOff;
  std::function<void(std::string_view)> answer;
  // libvterm keeps a pointer to this table rather than a copy, so it lives in State beside the
  // terminal that uses it.
  VTermScreenCallbacks callbacks{};
};

namespace {

int CountBell(void* user) {
  ++static_cast<TerminalEmulator::State*>(user)->bells;
  return 1;
}

int NoteProperty(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    static_cast<TerminalEmulator::State*>(user)->cursorVisible =
        value->boolean != 0;
  }
  return 1;
}

// Runs inside Write, while libvterm is still working through the input; without a handler the
// answer is dropped.
void PassAnswer(const char* bytes, size_t length, void* user) {
  auto* state = static_cast<TerminalEmulator::State*>(user);
  if (state->answer) state->answer(std::string_view(bytes, length));
}

// The DOS colour that each ANSI palette entry stands for: the two orders
// differ in where blue/red and cyan/brown sit.
constexpr int kDosFromPalette[16] = {0, 4,  2,  6,  1, 5,  3,  7,
                                     8, 12, 10, 14, 9, 13, 11, 15};

// The palette index of a colour SGR selected, or -1 for the default.
int PaletteOf(const VTermColor& colour) {
  // A direct RGB colour has no palette index, so it also comes out as -1 and cannot be told from
  // the default here.
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) ||
      VTERM_COLOR_IS_DEFAULT_BG(&colour) || !VTERM_COLOR_IS_INDEXED(&colour)) {
    return -1;
  }
  return colour.indexed.idx;
}

}  // namespace

TerminalEmulator::TerminalEmulator(int rows, int columns)
    : state_(std::make_unique<State>()) {
  state_->rows = rows;
  state_->columns = columns;
  state_->vt = vterm_new(rows, columns);
  vterm_set_utf8(state_->vt, 1);
  state_->screen = vterm_obtain_screen(state_->vt);
  state_->callbacks.bell = CountBell;
  state_->callbacks.settermprop = NoteProperty;
  vterm_screen_set_callbacks(state_->screen, &state_->callbacks, state_.get());
  vterm_output_set_callback(state_->vt, PassAnswer, state_.get());
  // The hard reset comes after the callbacks are set, so the properties it establishes are
  // reported to State too.
  vterm_screen_reset(state_->screen, 1);
}

// Freeing the terminal frees the screen obtained from it as well, so `screen` needs no release of
// its own.
TerminalEmulator::~TerminalEmulator() { vterm_free(state_->vt); }

void TerminalEmulator::Write(std::string_view bytes) {
  std::string& seen = state_->tail;
  seen.append(bytes);
  // The search runs over the kept tail plus the new bytes, and the setting that ends up later
  // wins: with "on" at 0 and "off" at 20, the mode is off. When neither occurs, the earlier state
  // stands.
  const std::size_t on = seen.rfind("\x1b[?2004h");
  const std::size_t off = seen.rfind("\x1b[?2004l");
  if (on != std::string::npos || off != std::string::npos) {
    state_->bracketedPaste =
        on != std::string::npos && (off == std::string::npos || on > off);
  }
  // Both sequences are 8 bytes long, so 7 bytes are enough to complete one split across writes,
  // yet too few to hold a whole one that would be counted again.
  if (seen.size() > 7) seen.erase(0, seen.size() - 7);
  // What was held back goes in front of the new bytes; the clear is needed because a moved-from
  // string has no guaranteed content.
  std::string whole = std::move(state_->brokenOff);
  whole.append(bytes);
  state_->brokenOff.clear();
  // A lead byte in the last three, followed by fewer continuation bytes
  // than it announces.
  for (std::size_t back = 1; back <= 3 && back <= whole.size(); ++back) {
    // Walks back over continuation bytes to the nearest other byte. If the bytes end in E2 94, 94
    // is skipped at back = 1, then E2 announces 3 bytes at back = 2, so both are held. For a whole
    // C3 A9, length 2 is not more than back 2, and nothing is held.
    const auto b = static_cast<unsigned char>(whole[whole.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t length = b >= 0xF0   ? 4
                               : b >= 0xE0 ? 3
                               : b >= 0xC0 ? 2
                                           : 1;
    if (length > back) {
      state_->brokenOff = whole.substr(whole.size() - back);
      whole.erase(whole.size() - back);
    }
    break;
  }
  vterm_input_write(state_->vt, whole.data(), whole.size());
  vterm_screen_flush_damage(state_->screen);
}

void TerminalEmulator::Resize(int rows, int columns) {
  // Kept in step with libvterm's size, because the loops over rows and columns take their bounds
  // from here.
  state_->rows = rows;
  state_->columns = columns;
  vterm_set_size(state_->vt, rows, columns);
  vterm_screen_flush_damage(state_->screen);
}

void TerminalEmulator::SetAnswerHandler(
    std::function<void(std::string_view)> handler) {
  state_->answer = std::move(handler);
}

TerminalCell TerminalEmulator::At(int x, int y) const {
  VTermScreenCell cell{};
  // VTermPos takes the row first and counts from 0, so x = 1, y = 1 asks for {0, 0}.
  vterm_screen_get_cell(state_->screen, VTermPos{y - 1, x - 1}, &cell);
  TerminalCell out;
  // A cell never written holds 0 and keeps the default blank, so it reads the same as a written
  // space. Only the first code point is taken; combining marks after it are left out.
  if (cell.chars[0] != 0) out.ch = cell.chars[0];
  out.palette = PaletteOf(cell.fg);
  out.background = PaletteOf(cell.bg);
  out.blink = cell.attrs.blink != 0;
  return out;
}

// Asks libvterm's state layer, not the screen, since the pen belongs to no cell until a glyph is
// written with it.
TerminalCell TerminalEmulator::Pen() const {
  const VTermState* state = vterm_obtain_state(state_->vt);
  VTermValue fg{};
  VTermValue bg{};
  VTermValue blink{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  TerminalCell pen;
  pen.palette = PaletteOf(fg.color);
  pen.background = PaletteOf(bg.color);
  pen.blink = blink.boolean != 0;
  return pen;
}

int TerminalEmulator::CursorX() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &pos);
  return pos.col + 1;
}

int TerminalEmulator::CursorY() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &pos);
  return pos.row + 1;
}

int TerminalEmulator::Bells() const { return state_->bells; }

bool TerminalEmulator::BracketedPaste() const { return state_->bracketedPaste; }

bool TerminalEmulator::CursorVisible() const { return state_->cursorVisible; }

int TerminalEmulator::Rows() const { return state_->rows; }

int TerminalEmulator::Columns() const { return state_->columns; }

std::string TerminalEmulator::RowText(int y) const {
  std::u32string row;
  for (int x = 1; x <= Columns(); ++x) row += At(x, y).ch;
  // On a blank row nothing is found, and erasing from 0 leaves the empty string that Text and
  // NotReadyForTheShell take as blank.
  row.erase(row.find_last_not_of(U' ') == std::u32string::npos
                ? 0
                : row.find_last_not_of(U' ') + 1);
  std::string out;
  for (char32_t c : row) AppendUtf8(out, c);
  return out;
}

std::string TerminalEmulator::Text() const {
  int first = 0;
  int last = -1;
  for (int y = 1; y <= Rows(); ++y) {
    if (RowText(y).empty()) continue;
    if (last < 0) first = y;
    last = y;
  }
  std::string text;
  // With every row blank, `last` is still -1 and the result is empty. Blank rows between the first
  // and last filled ones are kept as bare line ends.
  for (int y = first; y <= last && last > 0; ++y) text += RowText(y) + "\n";
  return text;
}

// Each row is searched by itself with its trailing blanks gone, so text wrapped onto the next row
// is not found.
bool TerminalEmulator::Contains(std::string_view utf8) const {
  for (int y = 1; y <= Rows(); ++y) {
    if (RowText(y).find(utf8) != std::string::npos) return true;
  }
  return false;
}

std::string NotReadyForTheShell(const TerminalEmulator& terminal) {
  std::ostringstream out;
  const int y = terminal.CursorY();
  if (terminal.CursorX() != 1) {
    out << "the cursor is in column " << terminal.CursorX() << "; ";
  }
  if (!terminal.RowText(y).empty()) {
    out << "row " << y << " holds \"" << terminal.RowText(y) << "\"; ";
  }
  if (terminal.BracketedPaste()) out << "bracketed paste is still on; ";
  if (!terminal.CursorVisible()) out << "the cursor is hidden; ";
  const TerminalCell pen = terminal.Pen();
  if (pen.palette != -1 || pen.background != -1 || pen.blink) {
    out << "the rendition left is colour " << pen.palette << " on "
        << pen.background << (pen.blink ? ", blinking" : "");
  }
  return out.str();
}

int ConsoleColourOf(const TerminalCell& cell) {
  // Indexes from 16 up have no console counterpart and give -1, just as the default colour does.
  if (cell.palette < 0 || cell.palette > 15) return -1;
  // ANSI red, index 1, becomes 4, and ANSI blue, index 4, becomes 1.
  return kDosFromPalette[cell.palette];
}

int ConsoleBackgroundOf(const TerminalCell& cell) {
  if (cell.background < 0 || cell.background > 15) return -1;
  return kDosFromPalette[cell.background];
}

std::string DifferencesFrom(const TerminalEmulator& terminal,
                            const Screen& screen, int rowOffset) {
  std::ostringstream out;
  int found = 0;
  for (int y = 1; y <= Screen::kRows; ++y) {
    const int ty = y + rowOffset;
    // With an offset of 3 on a 25-row terminal, model row 23 would fall on row 26 and is passed
    // over.
    if (ty < 1 || ty > terminal.Rows()) continue;
    const int columns = std::min(Screen::kColumns, terminal.Columns());
    // After 8 differences this condition stops the comparison in the remaining rows too, which
    // keeps the report short.
    for (int x = 1; x <= columns && found < 8; ++x) {
      const Cell& want = screen.At(x, y);
      const TerminalCell got = terminal.At(x, ty);
      const char32_t glyph = Cp437ToUnicode(want.ch);
      const int colour = ConsoleColourOf(got);
      // What the program drew is on the PC's black, blanks too.
      const bool same = got.ch == glyph &&
                        (glyph == U' ' ||
                         (colour == want.colour && got.blink == want.blink)) &&
                        (!want.drawn || ConsoleBackgroundOf(got) == 0);
      if (same) continue;
      ++found;
      out << "(" << x << "," << y << "): model U+" << std::hex
          << static_cast<unsigned>(glyph) << std::dec << " colour "
          << int{want.colour} << (want.blink ? " blink" : "") << "; terminal U+"
          << std::hex << static_cast<unsigned>(got.ch) << std::dec << " colour "
          << colour << (got.blink ? " blink" : "") << " on "
          << ConsoleBackgroundOf(got) << "\n";
    }
  }
  return out.str();
}
