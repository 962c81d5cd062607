#ifndef VANDRELL_TESTING_FAILING_WRITE_H_
#define VANDRELL_TESTING_FAILING_WRITE_H_

#include <sys/types.h>

#include <cstddef>

#include "platform/replace_file.h"

/// A write call that lets `allowed` bytes through to the real file, at
/// most `chunk` at a time, and then answers every write with `answer`
/// (-1, or 0 for a disk that takes nothing more without saying why), with
/// errno set to `error`: a disk that fills up or fails half-way.
WriteCall FailingWrite(std::size_t allowed, int error, std::size_t chunk = 512,
                       ssize_t answer = -1);

#endif  // VANDRELL_TESTING_FAILING_WRITE_H_
