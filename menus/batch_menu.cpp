// The batch menu: several files in one go with Lynx, BiModem, SuperK, DSZ or CModem.
#include "menus/batch_transfers.h"
#include "menus/menus.h"
#include "menus/transfer.h"

namespace {
using namespace batch;

// In the order the keys are tested.
constexpr MenuRow kBatchMenu[] = {
    {"0", &kLynxReceive},      {"1", &kLynxSend},          {"2", &kBimodemReceive},
    {"3", &kBimodemSend},      {"4", &kSuperkReceiveRsb},  {"5", &kSuperkSendSsb},
    {"6", &kSuperkReceiveRjb}, {"7", &kSuperkSendSjb},     {"8", &kDszZmodemReceive},
    {"9", &kDszZmodemSend},    {"A", &kCmodemReceive},     {"B", &kCmodemSend},
    {"a", &kCmodemReceive},    {"b", &kCmodemSend},        {"C", &kDszYmodemGReceive},
    {"D", &kDszYmodemSend},    {"c", &kDszYmodemGReceive}, {"d", &kDszYmodemSend},
    {"E", &kSuperkReceiveRmb}, {"e", &kSuperkReceiveRmb},  {"F", &kSuperkSendSmb},
    {"f", &kSuperkSendSmb},    {"\x1b", nullptr},
};
} // namespace

void batchMenu(Settings& settings) {
    runMenu(kBatchMenu, std::size(kBatchMenu), settings, "batch.bsv", "type batch.bsv");
}
