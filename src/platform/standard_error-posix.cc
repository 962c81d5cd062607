/*
 * Builds one diagnostic line piece by piece and hands it to standard error with a single Send.
 */
#include <unistd.h>

#include "platform/descriptor_writer.h"
#include "platform/journal_stream.h"
#include "platform/standard_error.h"

void WriteStandardErrorLine(std::string_view program, ErrorLevel level,
                            std::string_view text) {
  DescriptorWriter line(STDERR_FILENO);
  if (StandardErrorIsJournal()) {
    line.Add(level == ErrorLevel::Error ? kJournalError : kJournalWarning);
  }
  line.Add(program);
  line.Add(": ");
  if (level == ErrorLevel::Warning) line.Add("warning: ");
  // Only `text` is escaped; the closing line feed goes through Add and stays a real one.
  line.AddShown(text);
  line.Add("\n");
  line.Send();
}
