/*
 * Defines the lock and the zeroed plain globals both workers share.
 */
#include "globals.h"

namespace racetest {

CRITICAL_SECTION CritSection;
Plain<rt::BYTE> ProtectFlag{0};
Plain<rt::LONG> ValueA{0};
Plain<rt::LONG> ValueB{0};
Plain<rt::LONG> ValueSum{0};
Plain<rt::LONG> DoneFlag{0};

}  // namespace racetest
