#include "numbers/real.h"

// Placeholder arithmetic until the exact implementation lands.
Real RealFromInteger(std::int32_t) { return Real{}; }
Real RealMultiply(Real, Real) { return Real{}; }
Real RealDivide(Real, Real) { return Real{}; }
bool RealGreater(Real, Real) { return false; }
