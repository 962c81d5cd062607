#include "ranking/board.h"

// Placeholders until the boards land.
std::string DisplayName(const UserRecord&, bool) { return {}; }
void OfferToBoards(Boards&, const UserRecord&, bool) {}
