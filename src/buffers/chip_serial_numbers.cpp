// One chip's serial numbers: reserved in the settings file before the chip
// hears them, kept once it is programmed, given back when it is not.

#include "buffers/buffers_form.h"
#include "buffers/buffers_internal.h"
#include "shell/form.h"

namespace vrq {

namespace {

using Written = platform::SettingsStore::Written;

// The file holds the boxes' Next Values, of every field that numbers chips.
bool stored_as_boxes(Form& f, const std::array<QString, 2>& boxes) {
    const AutoIncrease& code = f.buffers.code_auto_increase;
    const AutoIncrease& data = f.buffers.data_auto_increase;
    return (!field_numbers_chips(f, code) || code.stored_next_value == boxes[0]) &&
           (!field_numbers_chips(f, data) || data.stored_next_value == boxes[1]);
}

}  // namespace

ChipSerialNumbers::ChipSerialNumbers(Form& f, bool code_only) : f_(f) {
    reserve(code_only);
}

ChipSerialNumbers::~ChipSerialNumbers() {
    if (reserved_) give_back_unless_programmed();
}

void ChipSerialNumbers::reserve(bool code_only) {
    std::array<QString, 2> after_chip = next_value_boxes(f_);
    const AutoIncrease* records[] = {&f_.buffers.code_auto_increase,
                                     &f_.buffers.data_auto_increase};
    for (std::size_t i = 0; i < 2; ++i) {
        const AutoIncrease& record = *records[i];
        if (!record.valid || (code_only && !record.is_code())) continue;
        // A field with no next number stops after the chip, and takes it
        // back from the buffer.
        const std::optional<QString> next = advanced_next_value(record);
        if (!next) continue;
        after_chip[i] = *next;
        if (!first_) first_ = &record;
    }
    if (!first_) return;
    const StoredNumbers stored =
        store_auto_increase_settings(f_, after_chip, platform::Durability::Lasting);
    switch (stored.written) {
        case Written::Yes:
            reserved_ = true;
            after_chip_ = after_chip;
            return;
        case Written::Failed:
            kept_ = false;
            refuse_unstored_numbers(f_, *first_, true, stored);
            return;
        case Written::Refused:
            kept_ = false;
            let_go_of_changed_numbers(f_, *first_,
                                      QStringLiteral("no chip is numbered. Operation stopped."));
            return;
    }
}

void ChipSerialNumbers::give_back_unless_programmed() {
    const std::array<QString, 2> boxes = next_value_boxes(f_);
    // Programmed: the boxes have moved on to the numbers the file holds.
    if (boxes == after_chip_) return;
    // Not programmed: the next chip takes the numbers. Where the file keeps
    // the later ones, a restart leaves them out: none is given twice.
    const StoredNumbers stored =
        store_auto_increase_settings(f_, boxes, platform::Durability::Whole);
    switch (stored.written) {
        case Written::Yes:
            return;
        case Written::Failed:
            tell_numbers_not_given_back(f_, *first_, stored);
            return;
        case Written::Refused:
            let_go_of_changed_numbers(
                f_, *first_, QStringLiteral("the numbers of this chip are not given back."));
            return;
    }
}

bool keep_advanced_numbers(Form& f, const AutoIncrease& record) {
    const std::array<QString, 2> boxes = next_value_boxes(f);
    if (stored_as_boxes(f, boxes)) return true;
    const StoredNumbers stored =
        store_auto_increase_settings(f, boxes, platform::Durability::Lasting);
    switch (stored.written) {
        case Written::Yes:
            return true;
        case Written::Failed:
            // The chip holds the last number the file keeps: numbering stops here.
            refuse_unstored_numbers(f, record, true, stored);
            return false;
        case Written::Refused:
            let_go_of_changed_numbers(
                f, record, QStringLiteral("no further chip is numbered. Operation stopped."));
            return false;
    }
    return false;
}

}  // namespace vrq
