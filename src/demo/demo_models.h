#pragma once
// The models a user program with an ISP DEMO loader reports: its four-digit
// model code gives a model name and the two halves of the chip-table code
// it must match.

#include <QString>

namespace vrq {

struct DemoModel {
    const char* model_code;  // four upper-case hex digits, as read from the chip
    const char* model_name;
    const char* chip_code_1;
    const char* chip_code_2;
};

// The row for a model code, or nullptr when no row lists it.
const DemoModel* find_demo_model(const QString& model_code);

}  // namespace vrq
