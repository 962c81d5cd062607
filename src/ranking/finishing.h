#ifndef VANDRELL_RANKING_FINISHING_H_
#define VANDRELL_RANKING_FINISHING_H_

#include "ranking/board.h"

/// Once the walk is over, the boards as the bulletin prints them: the
/// kilobytes of both transfer boards as megabytes (KilobytesToMegabytes),
/// and every name on every board cut to 17 characters.
Boards FinishBoards(const RankedBoards& ranked);

/// Kilobytes as megabytes of 1000 KB, by way of bytes: x 1000, then
/// / 1,000,000, each step rounded.  The first step is always exact for a
/// whole number of kilobytes.
Real KilobytesToMegabytes(Real kilobytes);

#endif  // VANDRELL_RANKING_FINISHING_H_
