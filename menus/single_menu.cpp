// The single-file menu: JModem and SuperK, one file each.
#include "menus/menus.h"
#include "menus/single_transfers.h"
#include "menus/transfer.h"

namespace {
constexpr MenuRow kSingleMenu[] = {
    {"b", &single::kJmodemSend},
    {"a", &single::kJmodemReceive},
    {"d", &single::kSuperkSendSs},
    {"c", &single::kSuperkReceiveRs},
    {"B", &single::kJmodemSend},
    {"A", &single::kJmodemReceive},
    {"D", &single::kSuperkSendSs},
    {"C", &single::kSuperkReceiveRs},
    {"E", &single::kSuperkReceiveRm},
    {"e", &single::kSuperkReceiveRm},
    {"F", &single::kSuperkSendSm},
    {"f", &single::kSuperkSendSm},
    {"\x1b", nullptr},
};
} // namespace

void singleMenu(Settings& settings) {
    runMenu(kSingleMenu, std::size(kSingleMenu), settings, "single.bsv", "TYPE SINGLE.BSV");
}
