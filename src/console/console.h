#ifndef VANDRELL_CONSOLE_CONSOLE_H_
#define VANDRELL_CONSOLE_CONSOLE_H_

#include <string_view>
#include <utility>

class Screen;

/// A part of the screen that changes far more often than anyone can read
/// it (the walk's progress line): its owner keeps it as numbers, and it is
/// drawn into the screen model only when the model is looked at.
class LateDrawing {
 public:
  /// Writes the part into `screen` as it stands now, leaving the cursor
  /// and colour as the console's own operations would.
  virtual void Draw(Screen& screen) const = 0;

 protected:
  ~LateDrawing() = default;
};

/// The operator's text console: 80 columns by 25 rows, 16 colours with blink,
/// and a keyboard read one key code at a time.  Columns and rows count from 1.
/// Text is CP437 bytes; characters 7, 8, 10 and 13 act (bell, back, down,
/// column 1) instead of showing.  Any operation may end the run by throwing
/// RunEnd when the operator has pressed Ctrl-C (exit code 255).
class Console {
 public:
  virtual ~Console() = default;

  /// 0-15 sets the foreground with blink off; above 15 the foreground is
  /// v mod 16 and blinks.  The background is never changed.
  virtual void SetColour(int v) = 0;
  virtual void WriteText(std::string_view text) = 0;
  virtual void WriteChar(char c) = 0;
  /// Cursor to column 1 of the next row, scrolling below row 25.
  virtual void EndLine() = 0;
  /// Every cell a space in the current colour; cursor to (1,1).
  virtual void ClearScreen() = 0;
  /// Cursor to column x, row y; a position off the screen is ignored.
  virtual void MoveCursor(int x, int y) = 0;
  /// Shows what was written so far at once.  Called before a file
  /// operation that can block (a lock wait, a file opened or read on a slow
  /// disk, the bulletin's write and sync), so that the screen is never
  /// behind the disk.
  virtual void Flush() = 0;
  /// The walk's moment, after each read of the user file (a block of
  /// records, or one): the console keeps time without waiting.  A frame
  /// goes out when one is due, and what has been typed since is read: the
  /// only place the walk's frames and keys come from.
  virtual void Tick() {}
  /// True when a key code waits.  Only looks: never waits, reads nothing
  /// from the terminal, removes nothing.
  virtual bool KeyWaiting() = 0;
  /// Waits for one key code and removes it.  A key without a character
  /// gives 0 and then its PC scan code as the next code.
  virtual unsigned char NextKey() = 0;
  virtual void WaitMilliseconds(int n) = 0;
  /// Called at the run's point of no return, just before the new bulletin
  /// takes the old one's place: from then on a stop (Ctrl-C, SIGTERM,
  /// SIGHUP, SIGQUIT) no longer ends the run, which goes on to report its
  /// success.  False when a stop has come already: nothing is held then,
  /// and the next operation ends the run as any stop does.  A console that
  /// is never stopped says true.
  virtual bool HoldStops() { return true; }

  /// `drawing` has changed: it is drawn into the screen model once, before
  /// the model is next looked at (any operation that writes, a frame, the
  /// end), however often it changes meanwhile.  Its owner calls DrawNow
  /// before it goes.
  void DrawLater(const LateDrawing& drawing) { late_ = &drawing; }
  /// Draws `drawing` now if it waits, and forgets it.  Never throws.
  void DrawNow(const LateDrawing& drawing) noexcept {
    if (late_ == &drawing) DrawWaiting();
  }

 protected:
  /// The screen model the console keeps.
  virtual Screen& Model() = 0;
  /// Draws what waits to be drawn; every operation that writes or shows
  /// the model calls it first.
  void DrawWaiting() noexcept {
    if (late_ != nullptr) std::exchange(late_, nullptr)->Draw(Model());
  }

 private:
  const LateDrawing* late_ = nullptr;
};

#endif  // VANDRELL_CONSOLE_CONSOLE_H_
