/*
 * Writes text to standard output, marking its lines with a priority for the journal, and tells
 * whether standard input and output are terminals.
 */
#include <unistd.h>

#include "platform/descriptor_writer.h"
#include "platform/journal_stream.h"
#include "platform/standard_output.h"

Failure WriteStandardOutput(std::string_view bytes) {
  return WriteAllTo(STDOUT_FILENO, bytes);
}

Failure WriteStandardOutputLines(std::string_view text) {
  if (!StandardOutputIsJournal()) return WriteStandardOutput(text);
  DescriptorWriter out(STDOUT_FILENO);
  bool lineStarts = true;
  for (const char c : text) {
    // The prefix waits for a line's first byte: "A\nB\n" gets two, with none after the last line
    // feed, and empty text gets none.
    if (lineStarts) out.Add(kJournalInfo);
    out.Put(c);
    lineStarts = c == '\n';
  }
  return out.Send();
}

bool StandardInputIsATerminal() { return ::isatty(STDIN_FILENO) != 0; }

bool StandardOutputIsATerminal() { return ::isatty(STDOUT_FILENO) != 0; }
