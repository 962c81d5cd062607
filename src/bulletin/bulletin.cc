#include "bulletin/bulletin.h"

// Placeholders until the bulletin lands.
std::string NameFill(std::string_view) { return {}; }
std::string BuildBulletin(const Settings&, const Boards&) { return {}; }
void WriteBulletin(Console&, const Settings&, const Boards&) {}
