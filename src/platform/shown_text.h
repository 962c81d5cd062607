#ifndef VANDRELL_PLATFORM_SHOWN_TEXT_H_
#define VANDRELL_PLATFORM_SHOWN_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

/// What a text from a file or a path is: raw bytes (a path, or a line
/// typed on Linux, UTF-8 or not), or CP437 text (a user's name, a
/// configuration line as the DOS program reads it).
enum class TextKind { Bytes, Cp437 };

/// A piece of a text as the sysop is shown it on standard error and by
/// --check, where no byte of a file may act on the terminal or on the
/// journal that reads the line:
///  - a C0 control (0x00-0x1F) and DEL are shown as ^@ ... ^_ and ^?, a
///    line feed as ^J;
///  - in raw bytes, a C1 control (a byte 0x80-0x9F that is no part of a
///    UTF-8 character, or U+0080-U+009F in UTF-8) is shown as M-^@ ...
///    M-^_, as `cat -v` writes the bytes 0x80-0x9F;
///  - anything else is shown as it is: UTF-8 as typed, other bytes as they
///    stand.
/// In CP437 text 0x80-0x9F are letters (Ç ü é ... ƒ): every byte but a C0
/// control and DEL is one piece for the caller to show through the CP437
/// table.
struct ShownPiece {
  /// The bytes of the text it stands for, at least one.
  std::size_t length;
  /// What is shown for them; empty when they are shown as they are.
  std::string_view escape;
};

/// The first piece of `text`, which must not be empty.
ShownPiece FirstShownPiece(std::string_view text, TextKind kind);

/// Calls `add` with what is shown for each piece of the raw bytes `text`:
/// its escape, or its bytes themselves.
template <typename Add>
void AddShownBytes(std::string_view text, Add&& add) {
  while (!text.empty()) {
    const ShownPiece piece = FirstShownPiece(text, TextKind::Bytes);
    add(piece.escape.empty() ? text.substr(0, piece.length) : piece.escape);
    text.remove_prefix(piece.length);
  }
}

/// The raw bytes `text` as they are shown.
std::string ShownBytes(std::string_view text);

#endif  // VANDRELL_PLATFORM_SHOWN_TEXT_H_
