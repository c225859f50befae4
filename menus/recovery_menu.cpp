// The recovery menu: an interrupted receive resumed with Lynx or DSZ.
#include "menus/menus.h"
#include "menus/recovery_transfers.h"
#include "menus/transfer.h"

namespace {
constexpr MenuRow kRecoveryMenu[] = {
    {"1", &recovery::kLynxResume},
    {"2", &recovery::kDszResume},
    {"\x1b", nullptr},
};
} // namespace

void recoveryMenu(Settings& settings) {
    runMenu(kRecoveryMenu, std::size(kRecoveryMenu), settings, "recovr.bsv", "type recovr.bsv");
}
