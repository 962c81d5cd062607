#ifndef VANDRELL_CONSOLE_MODEL_CONSOLE_H_
#define VANDRELL_CONSOLE_MODEL_CONSOLE_H_

#include <deque>
#include <string_view>

#include "console/console.h"
#include "console/screen.h"

/// A console that exists only as its screen model, with a scripted keyboard
/// and a clock that does not sleep.  Tests drive stages through it and read
/// the screen afterwards.
class ModelConsole : public Console {
 public:
  void SetColour(int v) override { screen().SetColour(v); }
  void WriteText(std::string_view text) override { screen().Write(text); }
  void WriteChar(char c) override {
    screen().Put(static_cast<unsigned char>(c));
  }
  void EndLine() override { screen().EndLine(); }
  void ClearScreen() override { screen().Clear(); }
  void MoveCursor(int x, int y) override { screen().MoveCursor(x, y); }
  void Flush() override { DrawWaiting(); }
  bool KeyWaiting() override { return !keys_.empty(); }
  unsigned char NextKey() override {
    // A test that reads a key it never typed has a fault of its own.
    if (keys_.empty()) return 0;
    const unsigned char k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void WaitMilliseconds(int n) override {
    DrawWaiting();
    waited_ += n;
  }

  void TypeKeys(std::string_view codes) {
    for (char c : codes) keys_.push_back(static_cast<unsigned char>(c));
  }
  /// The screen as the operator would see it now.
  Screen& screen() {
    DrawWaiting();
    return screen_;
  }
  long long WaitedMilliseconds() const { return waited_; }
  std::size_t KeysLeft() const { return keys_.size(); }

 protected:
  Screen& Model() override { return screen_; }

 private:
  Screen screen_;
  std::deque<unsigned char> keys_;
  long long waited_ = 0;
};

#endif  // VANDRELL_CONSOLE_MODEL_CONSOLE_H_
