#ifndef VANDRELL_PLATFORM_WHILE_WAITING_H_
#define VANDRELL_PLATFORM_WHILE_WAITING_H_

#include <functional>

/// Called while a pipe or a device keeps a read or a write waiting (a
/// writer that has not come, a reader that does not read), every tenth of
/// a second and when a signal came meanwhile: the caller's moment to
/// follow signals, and to end the wait by throwing.  Without it the wait
/// lasts as long as the other side takes.
using WhileWaiting = std::function<void()>;

#endif  // VANDRELL_PLATFORM_WHILE_WAITING_H_
