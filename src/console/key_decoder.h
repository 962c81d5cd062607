#ifndef VANDRELL_CONSOLE_KEY_DECODER_H_
#define VANDRELL_CONSOLE_KEY_DECODER_H_

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Turns the bytes a terminal sends for keys into the PC's key codes, as
/// NextKey gives them: a key with a character gives that character, a key
/// without one (cursor, function and Alt keys) gives 0 and then its scan
/// code.  Enter is 13, Backspace 8, Ctrl-C the byte 3; UTF-8 characters
/// give their CP437 byte.  Escape sequences that name no key are consumed
/// whole and ignored.  Pure: no I/O and no clock.
///
/// The caller feeds what it reads and takes codes with Next().  A lone ESC
/// cannot be told from the start of a sequence until the caller says that
/// nothing more came (NothingMoreCame), after a short wait of its own.
/// Text pasted while bracketed paste is on (between ESC [ 200 ~ and
/// ESC [ 201 ~) is no keys at all and is dropped.
///
/// A terminal that marks no paste sends pasted text as if typed, but all
/// at once, where a typist's keys come one by one: FeedAtOnce takes the
/// bytes of one read so.
class KeyDecoder {
 public:
  /// Adds bytes read from the terminal, each key in them a key of its own
  /// (keys typed ahead, which waited together).  Feeding them one by one
  /// or all at once gives the same codes.
  void Feed(std::string_view bytes);
  /// Adds the bytes of one read from the terminal, judged as one burst:
  /// more than one key press, not all of the same key, is a paste and
  /// gives no codes at all; the same key pressed again and again is one
  /// press (SPACE SPACE is SPACE, ESC ESC is ESC).  A key's escape
  /// sequence is one press, and one that an earlier read began belongs to
  /// that read's burst, so that a key split over two reads stays a key.
  /// A burst gives its codes once its last press is complete.
  void FeedAtOnce(std::string_view bytes);
  /// The next key code, if one is complete.
  std::optional<unsigned char> Next();
  /// True when a key code is ready.
  bool HasKey() const { return !codes_.empty(); }
  /// True when the bytes held begin a key's sequence that more bytes may
  /// finish.  Pasted text waits for nothing.
  bool NeedsMore() const { return !pending_.empty() && !pasting_; }
  /// Decides the bytes held as they are: a lone ESC is the Escape key (27),
  /// ESC O is Alt+O, any other unfinished sequence is dropped.
  void NothingMoreCame();
  /// Forgets every byte and code held.
  void Clear();

  /// No escape sequence a key sends is longer; a longer one is junk and is
  /// skipped up to its end without being held.
  static constexpr std::size_t kLongestSequence = 32;

 private:
  void Take(std::string_view bytes, bool atOnce);
  std::size_t DecodeOne(std::string_view bytes, bool final);
  std::size_t DecodeEscape(std::string_view bytes, bool final);
  std::size_t DecodeCsi(std::string_view bytes, bool final);
  std::size_t DecodeSs3(std::string_view bytes, bool final);
  std::size_t DecodeUtf8(std::string_view bytes, bool final);
  std::size_t SkipJunk(std::string_view bytes);
  std::size_t SkipPasted(std::string_view bytes);
  void Decode(bool final, bool atOnce, bool held);
  // Hands the codes of a press from `from` on to the open burst, when it
  // has one.
  void Gather(std::size_t from, bool inBurst);
  void JudgeBurst();
  void Scan(int scanCode);

  std::string pending_;
  std::deque<unsigned char> codes_;
  bool skipping_ = false;
  bool pasting_ = false;
  // The presses of the burst being read, each its codes, and whether the
  // press held unfinished in pending_ is one of them.
  std::vector<std::string> burst_;
  bool heldInBurst_ = false;
};

#endif  // VANDRELL_CONSOLE_KEY_DECODER_H_
