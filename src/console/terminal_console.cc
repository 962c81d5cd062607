#include "console/terminal_console.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "console/run_end.h"

namespace {

using Clock = std::chrono::steady_clock;

// During the walk frames go out at most this often: ten a second show a
// counter as well as any more would, and a slow link (a serial line, a
// congested ssh) keeps up with them.  A larger frame waits longer for the
// next, so that the walk's frames take at most a quarter of a line at
// 9600 baud (960 bytes a second).
constexpr auto kFrameInterval = std::chrono::milliseconds(100);
constexpr auto kFrameIntervalPerByte = std::chrono::milliseconds(4);
// A frame the terminal has not taken yet is offered again this often.
constexpr auto kOfferAgain = std::chrono::milliseconds(10);
// Over a slow or busy link the rest of a key's escape sequence may come
// well after its ESC.  A sequence waits this long for its rest, as
// terminal libraries wait (libtermkey 50 ms, vim 100 ms); then it is
// decided as it stands, and a lone ESC is the Escape key.
constexpr auto kSequenceWait = std::chrono::milliseconds(50);
// How often a wait for a key looks for a stop signal.
constexpr int kKeyWaitSlice = 100;
// The walk ticks after each block of records it reads, thousands of times
// a second from the page cache; the terminal is read at most this often,
// which no typist can tell from every time.
constexpr auto kKeyReadInterval = std::chrono::milliseconds(1);
// The signals are caught first, so that none can end or stop the process
// while the terminal is in raw mode.  Without a terminal job control is
// left alone: nothing then needs putting back before a stop.  A run whose
// standard output and error both go elsewhere (">log 2>&1", a pipe,
// watch) wants its words there, not on the screen: it runs as under cron.
std::unique_ptr<Tty> OpenTerminal() {
  CatchStopSignals();
  if (!StandardOutputOrErrorIsATerminal()) return nullptr;
  std::unique_ptr<Tty> tty = Tty::OpenForJob();
  if (tty) CatchJobSignals();
  return tty;
}

// A terminal that cannot move its cursor (Emacs's shell buffers, some IDE
// consoles) prints cursor moves, clears and colours as junk.
bool CannotMoveTheCursor() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

}  // namespace

// The terminal is never asked where its cursor is: the frames before the
// progress screen's clear are relative to wherever that is, and after it
// every position is known.  So no answer can come late, or never, and
// reach the shell.
TerminalConsole::TerminalConsole()
    : tty_(OpenTerminal()),
      dumb_(CannotMoveTheCursor()),
      shows_(
          TerminalScreen::AtStart(tty_ ? tty_->Rows() : Screen::kRows,
                                  tty_ ? tty_->Columns() : Screen::kColumns)) {}

TerminalConsole::~TerminalConsole() { Restore(); }

std::string TerminalConsole::ScreenText() {
  DrawWaiting();
  return screen_.Text(Glyphs());
}

const LocaleGlyphs& TerminalConsole::Glyphs() {
  if (!glyphs_) glyphs_ = LocaleGlyphs::ForLocale();
  return *glyphs_;
}

Screen& TerminalConsole::ModelToWriteOn() {
  FollowSignals();
  DrawWaiting();
  return screen_;
}

void TerminalConsole::SetColour(int v) { ModelToWriteOn().SetColour(v); }

void TerminalConsole::WriteText(std::string_view text) {
  ModelToWriteOn().Write(text);
}

void TerminalConsole::WriteChar(char c) {
  ModelToWriteOn().Put(static_cast<unsigned char>(c));
}

void TerminalConsole::EndLine() { ModelToWriteOn().EndLine(); }

void TerminalConsole::ClearScreen() { ModelToWriteOn().Clear(); }

void TerminalConsole::MoveCursor(int x, int y) {
  ModelToWriteOn().MoveCursor(x, y);
}

void TerminalConsole::Flush() {
  FollowSignals();
  Send();
}

void TerminalConsole::Tick() {
  FollowSignals();
  if (!tty_ || restored_) return;
  const auto now = Clock::now();
  if (!InFront()) {
    // In the background no key is read; keys read before still count.
    if (now < nextKeyRead_) return;
    nextKeyRead_ = now + kKeyReadInterval;
    TakeUpWhenInFront();
    if (!InFront()) return;
  }
  SendWhenDue(now);
  // A key already decoded is the next one whatever came after it.
  if (!keys_.HasKey() && (now >= nextKeyRead_ || keys_.NeedsMore())) {
    nextKeyRead_ = now + kKeyReadInterval;
    TakeTypedBytes();
  }
  // A sequence begun is a key to come: it is waited for here, so that an
  // ESC on the last record is still decided before the walk ends.
  if (keys_.NeedsMore()) FinishSequence();
}

bool TerminalConsole::KeyWaiting() {
  FollowSignals();
  return keys_.HasKey();
}

unsigned char TerminalConsole::NextKey() {
  FollowSignals();
  for (;;) {
    if (const std::optional<unsigned char> code = keys_.Next()) {
      // Ctrl-C typed while the terminal's signals were off comes as a key;
      // the code after a 0 is a scan code, which is 3 for Ctrl+@.
      const bool scanCode = scanCodeNext_;
      scanCodeNext_ = *code == 0 && !scanCode;
      if (*code == 3 && !scanCode) Break();
      return *code;
    }
    // No key can come from a terminal that has hung up or was never
    // there; waiting for one would never end.
    if (!tty_ || restored_ || tty_->Gone()) Break();
    if (!InFront()) {
      // A job in the background waits to be brought to the front.
      SleepMilliseconds(kKeyWaitSlice);
      FollowSignals();
      TakeUpWhenInFront();
      continue;
    }
    if (keys_.NeedsMore()) {
      FinishSequence();
      continue;
    }
    // The operator sees what is asked before the wait.
    Send();
    tty_->WaitForInput(kKeyWaitSlice);
    FollowSignals();
    TakeTypedBytes();
  }
}

void TerminalConsole::WaitMilliseconds(int n) {
  FollowSignals();
  Send();
  // A signal ends the sleep early: Ctrl-C ends the run, Ctrl-Z stops it,
  // and the rest of the wait follows.  A job in the background looks at
  // every slice whether it has been brought to the front.
  const auto end = Clock::now() + std::chrono::milliseconds(n);
  for (auto left = n; left > 0;) {
    SleepMilliseconds(tty_ && !InFront() ? std::min(left, kKeyWaitSlice)
                                         : left);
    FollowSignals();
    if (tty_ && !InFront()) TakeUpWhenInFront();
    left = static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now())
            .count());
  }
}

bool TerminalConsole::HoldStops() {
  // The terminal is neither read nor written while the bulletin is: one
  // that went meanwhile, no SIGHUP told, has hung up before this point.
  if (tty_) tty_->LookForHangUp();
  return HoldStopSignals();
}

void TerminalConsole::TakeTypedBytes() {
  std::string bytes;
  const std::size_t typedAhead = tty_->Read(bytes);
  if (bytes.empty()) return;
  // Keys typed ahead waited together and count one each.  The rest came
  // in one read, where a typist's keys come one by one: more than one key
  // at once is text pasted by a terminal that does not mark it.
  const std::string_view read = bytes;
  if (typedAhead > 0) keys_.Feed(read.substr(0, typedAhead));
  if (typedAhead < read.size()) keys_.FeedAtOnce(read.substr(typedAhead));
  if (!keys_.NeedsMore()) {
    sequenceSince_.reset();
  } else if (!sequenceSince_) {
    sequenceSince_ = Clock::now();
  }
}

void TerminalConsole::FinishSequence() {
  if (!sequenceSince_) sequenceSince_ = Clock::now();
  const auto end = *sequenceSince_ + kSequenceWait;
  while (keys_.NeedsMore() && !tty_->Gone()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    // A program kept from running past the end of the wait (a busy
    // machine) still takes the rest that came meanwhile: a key's, not
    // ESC's.
    if (left.count() > 0) tty_->WaitForInput(static_cast<int>(left.count()));
    TakeTypedBytes();
    if (left.count() <= 0) break;
  }
  if (keys_.NeedsMore()) keys_.NothingMoreCame();
  sequenceSince_.reset();
}

void TerminalConsole::FollowSignals() {
  if (!SignalArrived()) return;
  if (StopSignalled() && !breaking_) Break();
  if (!restored_) FollowJobControl();
}

void TerminalConsole::FollowJobControl() {
  for (JobSignal signal; (signal = TakeJobSignal()) != JobSignal::None;) {
    if (signal == JobSignal::Resized) {
      if (!Drawing()) continue;
      // A cleared screen is drawn again whole at once; before the first
      // clear nothing stands where a size would move it.
      shows_ = shows_.Resized(tty_->Rows(), tty_->Columns());
      if (shows_.unknown) Send();
      continue;
    }
    if (signal == JobSignal::Stop) {
      LeaveTerminal();
      StopJob();
    }
    // Continued, by the shell's fg or bg or a SIGCONT, or never stopped
    // (an orphaned job ignores Ctrl-Z).
    TakeUpWhenInFront();
  }
}

void TerminalConsole::LeaveTerminal() {
  if (!InFront()) return;
  // A shell whose job was a script that stopped at once may have written
  // its prompt by now: nothing of a frame goes out any more, not even the
  // rest of one the terminal has not taken, and the cursor stays.  Back
  // in front the screen is drawn again whole.
  unsent_.clear();
  if (Drawing()) {
    Frame restore = MakeRestore(shows_);
    shows_ = std::move(restore.shows);
    tty_->Write(restore.bytes);
  }
  tty_->GiveBack();
}

void TerminalConsole::TakeUpWhenInFront() {
  if (!tty_ || !tty_->TakeOver() || dumb_) return;
  shows_ = shows_.Unknown(tty_->Rows(), tty_->Columns());
  unsent_.clear();
  Send();
}

void TerminalConsole::SendWhenDue(Clock::time_point now) {
  if (!Drawing() || now < nextFrame_ || JobStopWaiting()) return;
  // The terminal has not taken the last frame: the next one waits, and is
  // then made from the model as it is by then.
  if (!unsent_.empty()) tty_->WriteSome(unsent_);
  if (!unsent_.empty() || tty_->OutputWaiting()) {
    nextFrame_ = now + kOfferAgain;
    return;
  }
  DrawWaiting();
  Frame frame = MakeFrame(shows_, screen_, Glyphs());
  shows_ = std::move(frame.shows);
  unsent_ = std::move(frame.bytes);
  nextFrame_ =
      now + std::max<std::chrono::milliseconds>(
                kFrameInterval, kFrameIntervalPerByte * unsent_.size());
  tty_->WriteSome(unsent_);
}

void TerminalConsole::Send() {
  // From a Ctrl-Z on no frame goes out; the next operation stops the job.
  if (!Drawing() || JobStopWaiting()) return;
  DrawWaiting();
  WriteWhole(MakeFrame(shows_, screen_, Glyphs()));
  nextFrame_ = Clock::now() + kFrameInterval;
}

void TerminalConsole::WriteWhole(Frame frame) {
  shows_ = std::move(frame.shows);
  unsent_ += frame.bytes;
  tty_->Write(unsent_);
  unsent_.clear();
}

void TerminalConsole::Break() {
  breaking_ = true;
  if (InFront() && !restored_) tty_->DiscardInput();
  keys_.Clear();
  DrawWaiting();
  screen_.Write("^C");
  screen_.EndLine();
  Restore();
  throw RunEnd{kExitAborted};
}

void TerminalConsole::Restore() {
  if (restored_) return;
  endedOnTerminal_ = InFront();
  try {
    // The rest of a sequence begun is read too: it is a key's, not the
    // shell's.
    if (endedOnTerminal_ && keys_.NeedsMore()) FinishSequence();
    DrawWaiting();
    if (Drawing()) WriteWhole(MakeLastFrame(shows_, screen_, Glyphs()));
    // Nothing was drawn on a terminal that cannot move its cursor: the
    // final screen comes now, as plain lines, whatever the run's end.
    if (dumb_ && endedOnTerminal_) tty_->Write(ScreenText());
  } catch (const std::bad_alloc&) {
    // No memory for the last frame: bracketed paste off, the cursor shown,
    // the terminal's own colours and a fresh row all the same, and its
    // modes below.
    if (endedOnTerminal_) tty_->Write("\x1b[?2004l\x1b[?25h\x1b[0m\r\n");
  }
  restored_ = true;
  if (tty_) {
    tty_->Restore();
    ReleaseJobSignals();
  }
  ReleaseStopSignals();
}
