#pragma once
// Fitting a loaded file to the selected chip model: cutting the last
// address back to the model's areas, clearing what the chip cannot take and
// telling the user what was cut. Pure: the model comes in as plain values.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "buffers/buffers_state.h"
#include "chipdb/model_record.h"
#include "chipdb/model_rules.h"

namespace vrq {

// What the range rules need of the selected model.
struct LoadModel {
    int series = 0;
    std::int32_t AP_end = 0;
    std::int32_t EEPROM_start = 0;
    std::int32_t EEPROM_end = 0;
    std::int32_t ISP_start = 0;
    std::int32_t ISP_end = 0;
    std::int32_t file_limit = 0;
    bool no_file_limit = false;
    // The model's name as the model box shows it.
    QString name;
    // The end of the code range as the range display shows it (0 to 0xFFFF).
    std::int32_t range_end = 0;
    // The model has a data-flash area loaded from a file of its own, and its
    // name does not begin with "YXO".
    bool own_EEPROM_buffer = false;

    std::int32_t EEPROM_size() const { return EEPROM_end - EEPROM_start; }
};


// The end of the code range the range display shows for a model: AP_end,
// or the file limit - 1 for series 1, 2, 11, 12 and 13 with no_file_limit.
// The limit is computed as for the model's file limit, from the name in
// the model box.
std::int32_t shown_code_range_end(const ModelRecord& model, const QString& model_box_text);

LoadModel make_load_model(const ModelRecord& model, const QString& model_box_text,
                          std::int32_t range_end);

enum class LoaderKind { Binary, Hex };

struct RangeOutcome {
    // The message boxes to show, in order, with the loader's title.
    QStringList messages;
    QString title;
    // What follows the seven digits in the buffer's check-sum box.
    QString check_sum_suffix;
    // The addresses the rules set to 0.
    std::vector<AddressRange> cleared;
};

// Applies the range rules to the buffer just loaded: cuts `last_address`,
// clears bytes outside the areas the model can take, and returns the
// messages that say what happened.
RangeOutcome apply_range_rules(FileBuffer& buffer, const LoadModel& model, LoaderKind loader);

// Whether the buffer still holds a byte of the file whose bytes went to
// `written` once the range rules of `outcome` have run: one at or below the
// load's `last_address` that the rules did not clear.
bool holds_any_of(const std::vector<AddressRange>& written, const RangeOutcome& outcome,
                  std::int32_t last_address);

}  // namespace vrq
