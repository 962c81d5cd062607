#ifndef VANDRELL_RANKING_FINISHING_H_
#define VANDRELL_RANKING_FINISHING_H_

#include "ranking/board.h"

/// Once the walk is over: kilobytes become megabytes (x 1000, then
/// / 1,000,000, each rounded) on both transfer boards, and every name on
/// every board is cut to 17 characters.
void FinishBoards(Boards& boards);

#endif  // VANDRELL_RANKING_FINISHING_H_
