/*
 * Runs bash on a pseudo-terminal through a PtySession and reads its state from the screen and from
 * /proc. The constructor returns after waiting for the first prompt, so that a test's keys reach a
 * shell ready to read them.
 */
#include "testing/shell_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

ShellSession::ShellSession(const std::string& directory) {
  // exec turns sh into env and then bash under one process id, so session_.pid() is bash's own, as
  // ChildOfTheShell needs.
  session_.Start(
      {"/bin/sh",
       {"-c", std::string("exec 2>&1 env TERM=xterm PS1='") + kShellPrompt +
                  " ' HISTFILE=/dev/null /bin/bash --norc --noprofile -i"},
       directory});
  EXPECT_TRUE(WaitForPrompt()) << terminal().Text();
}

// This body runs before session_ is destroyed. SIGKILL ends even a stopped process.
ShellSession::~ShellSession() {
  // A program the test left stopped goes with the shell.
  if (const pid_t program = ChildOfTheShell(); program > 0) {
    ::kill(program, SIGKILL);
  }
}

bool ShellSession::WaitUntil(
    const std::function<bool(const TerminalEmulator&)>& shown) {
  return session_.WaitUntil(shown);
}

bool ShellSession::WaitForPrompt() {
  return WaitUntil([](const TerminalEmulator& t) {
    return t.RowText(t.CursorY()) == kShellPrompt;
  });
}

pid_t ShellSession::ChildOfTheShell() const {
  const std::string pid = std::to_string(session_.pid());
  std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
  pid_t child = -1;
  // Takes the first child listed; with none, nothing is read and -1 stays.
  children >> child;
  return child;
}

void ShellSession::ExpectStatus(const std::string& waitFor, int status) {
  // waitFor must end its own command, with "; " for instance. The echoed keys show "status=$?",
  // which cannot match the number awaited.
  Type(waitFor + "echo status=$?\r");
  EXPECT_TRUE(session_.WaitForText("status=" + std::to_string(status)))
      << terminal().Text();
}
