/*
 * Draws a display as a PNG in memory with a library loaded at run time. The height is checked
 * first, then the library is fetched, the cells are flattened to bytes, and a context object holds
 * the library's state while it draws. The finished picture is copied out before that context is
 * destroyed. Each failure found on the way is returned as text beside an empty picture.
 */
#include <ansilove.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/shared_library.h"
#include "view/picture.h"

namespace {

std::size_t TotalRows(const Display& display) {
  std::size_t rows = 0;
  for (const DisplayPage& page : display.pages) rows += page.RowCount();
  return rows;
}

// libansilove, and through libgd some fifty libraries more, loaded only
// for a picture: the other modes and the pager start without them.
constexpr char kAnsiloveLibrary[] = "libansilove.so.1";

// The pointer types are taken from the library's header, so calls are checked against it although
// the functions are looked up by name. An empty `missing` means that all four pointers are set.
struct Ansilove {
  decltype(::ansilove_init)* init = nullptr;
  decltype(::ansilove_binary)* binary = nullptr;
  decltype(::ansilove_error)* error = nullptr;
  decltype(::ansilove_clean)* clean = nullptr;
  // Why it could not be loaded, when it could not.
  std::string missing;
};

const Ansilove& Library() {
  // Runs once, at the first call; a failure is kept as well, so later pictures do not try to load
  // again.
  static const Ansilove ansilove = [] {
    const SharedLibrary library(kAnsiloveLibrary);
    Ansilove found{library.Find<decltype(::ansilove_init)>("ansilove_init"),
                   library.Find<decltype(::ansilove_binary)>("ansilove_binary"),
                   library.Find<decltype(::ansilove_error)>("ansilove_error"),
                   library.Find<decltype(::ansilove_clean)>("ansilove_clean"),
                   {}};
    if (!library.loaded()) {
      found.missing = library.error();
    } else if (!found.init || !found.binary || !found.error || !found.clean) {
      found.missing = std::string(kAnsiloveLibrary) + " lacks a function";
    }
    return found;
  }();
  return ansilove;
}

// Frees what libansilove made, on every way out.
class AnsiloveContext {
 public:
  explicit AnsiloveContext(const Ansilove& ansilove) : ansilove_(ansilove) {
    ansilove_.init(&ctx_, &options_);
  }
  ~AnsiloveContext() {
    // The screen bytes are ours, not a file libansilove mapped.
    ctx_.buffer = nullptr;
    ctx_.maplen = 0;
    ctx_.length = 0;
    ansilove_.clean(&ctx_);
  }
  // A copy would hand the same library buffers to `clean` twice.
  AnsiloveContext(const AnsiloveContext&) = delete;
  AnsiloveContext& operator=(const AnsiloveContext&) = delete;

  ansilove_ctx& ctx() { return ctx_; }
  ansilove_options& options() { return options_; }

 private:
  const Ansilove& ansilove_;
  ansilove_ctx ctx_{};
  ansilove_options options_{};
};

}  // namespace

std::string BinaryScreen(const Display& display) {
  std::string screen;
  screen.reserve(std::max<std::size_t>(TotalRows(display), 1) *
                 DisplayPage::kColumns * 2);
  const DisplayCell blank{};
  for (const DisplayPage& page : display.pages) {
    for (std::size_t r = 0; r < page.RowCount(); ++r) {
      const auto row = display.Row(page, r);
      for (std::size_t x = 0; x < DisplayPage::kColumns; ++x) {
        // A row may hold fewer cells than the screen is wide. It is filled up with blanks because
        // the format has no row ends: one missing cell would shift everything after it.
        const DisplayCell& cell = x < row.size() ? row[x] : blank;
        screen += static_cast<char>(cell.ch);
        // Foreground 14 on background 1 gives 0x1E. The top bit stays clear.
        screen += static_cast<char>((cell.foreground & 15) |
                                    ((cell.background & 7) << 4));
      }
    }
  }
  if (screen.empty()) {
    // A space and attribute 7 for each column, so that there is a row to draw.
    for (std::size_t x = 0; x < DisplayPage::kColumns; ++x) screen += " \x07";
  }
  return screen;
}

Picture DisplayPng(const Display& display) {
  const std::size_t rows = TotalRows(display);
  // Exactly `kMaxPictureRows` rows still pass.
  if (rows > kMaxPictureRows) {
    return {"", "the display has " + std::to_string(rows) +
                    " rows, more than a picture holds (" +
                    std::to_string(kMaxPictureRows) + ")"};
  }
  const Ansilove& ansilove = Library();
  if (!ansilove.missing.empty()) {
    return {"",
            "pictures need libansilove (Debian's libansilove1), which "
            "could not be loaded: " +
                ansilove.missing};
  }
  std::string screen = BinaryScreen(display);
  AnsiloveContext context(ansilove);
  ansilove_ctx& ctx = context.ctx();
  ansilove_options& options = context.options();
  // The context only borrows these bytes, so `screen` must not grow or change until the drawing is
  // done.
  ctx.buffer = reinterpret_cast<std::uint8_t*>(screen.data());
  ctx.length = screen.size();
  options.font = ANSILOVE_FONT_CP437;
  // Cells nine pixels wide, which makes 80 columns 720 pixels.
  options.bits = 9;
  options.columns = static_cast<std::int16_t>(DisplayPage::kColumns);
  // The picture is looked at only after a zero return, and a length above zero is required before
  // it is cast to an unsigned size below.
  if (ansilove.binary(&ctx, &options) != 0 || ctx.png.buffer == nullptr ||
      ctx.png.length <= 0) {
    const char* why = ansilove.error(&ctx);
    return {"", std::string("the picture could not be drawn: ") +
                    (why != nullptr ? why : "libansilove failed")};
  }
  // Built with its length, as a PNG contains zero bytes.
  return {std::string(reinterpret_cast<const char*>(ctx.png.buffer),
                      static_cast<std::size_t>(ctx.png.length)),
          ""};
}
