/*
 * Maps the model code a chip reports in demo mode to its model name and the two chip-code parts
 * compared with the selected model's MCU code.
 */
#include "demo/demo_models.h"

namespace vrq {

namespace {

// The last six name two models that share one chip code.
constexpr DemoModel kDemoModels[] = {
    {"0001", "VRQ16RJ84SM", "F0", "01"},    {"0002", "VRQ16RJ89SM", "F0", "02"},
    {"0003", "VRQ16RJ80SM", "F0", "04"},    {"0004", "VRQ16RJ82ST+", "F1", "04"},
    {"0005", "VRQ16RJ81ST+", "F1", "08"},   {"0006", "VRQ16RJ843ST+", "F1", "10"},
    {"4001", "VRQ16M84SM", "F0", "01"},     {"4002", "VRQ16M89SM", "F0", "02"},
    {"4003", "VRQ16M80SM", "F0", "04"},     {"4004", "VRQ16M82ST+", "F1", "04"},
    {"4005", "VRQ16M81ST+", "F1", "08"},    {"4006", "VRQ16M843ST+", "F1", "10"},
    {"0051", "VRQ16M/RJ84SM", "F0", "01"},  {"0052", "VRQ16M/RJ89SM", "F0", "02"},
    {"0053", "VRQ16M/RJ80SM", "F0", "04"},  {"0054", "VRQ16M/RJ82ST+", "F1", "04"},
    {"0058", "VRQ16M/RJ81ST+", "F1", "08"}, {"0516", "VRQ16M/RJ843ST+", "F1", "10"},
};

}  // namespace

const DemoModel* find_demo_model(const QString& model_code) {
    // A linear, exact, case-sensitive scan: the first row with an equal code wins, and a code
    // absent from the table yields null.
    for (const DemoModel& row : kDemoModels) {
        if (model_code == QLatin1String(row.model_code)) return &row;
    }
    return nullptr;
}

}  // namespace vrq
