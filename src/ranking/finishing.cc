#include "ranking/finishing.h"

// Placeholder until board finishing lands.
void FinishBoards(Boards&) {}
