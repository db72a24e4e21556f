// One chip's serial numbers: asked about and reserved in the settings file
// before the chip hears them, kept once it is programmed, given back when it
// is not. And the numbers of an off-line board, recorded before it hears
// them.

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

std::size_t slot_of(const AutoIncrease& record) {
    return record.is_code() ? 0 : 1;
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
    for (AutoIncrease* record : {&f_.buffers.code_auto_increase, &f_.buffers.data_auto_increase}) {
        if (!record->valid || (code_only && !record->is_code())) continue;
        const std::optional<std::int64_t> number =
            next_value_number(read_next_value(record->next_value));
        if (!number) continue;
        if (!may_give_numbers(f_, *record, {*number, *number, 1})) {
            kept_ = false;
            tell_number_not_written(f_, *record);
            return;
        }
        numbers_[slot_of(*record)] = number;
        encodings_[slot_of(*record)] = encoding_of(*record);
        // A field with no next number stops after the chip, and takes it
        // back from the buffer.
        if (const std::optional<QString> next = advanced_next_value(*record))
            after_chip[slot_of(*record)] = *next;
        if (!first_) first_ = record;
    }
    if (!first_) return;
    const RecordChange give_out = [this](const AutoIncrease& field, FieldGiven& given) {
        const std::optional<std::int64_t>& number = numbers_[slot_of(field)];
        if (!number) return true;
        // Given back, it leaves the record only where this chip put it
        // there, as the field writes it (a number chosen to be given again
        // stays: another chip holds it); a number this copy could not give
        // back is its own to give back again, should this chip not take it
        // either.
        const Encoding encoding = encodings_[slot_of(field)];
        added_[slot_of(field)] =
            !given.ranges.recorded(encoding, *number) || field.unheard.contains(encoding, *number);
        return give_out_into(field, given, {*number, *number, 1});
    };
    after_chip_ = after_chip;
    const StoredNumbers stored =
        store_auto_increase_settings(f_, after_chip, platform::Durability::Lasting, give_out);
    switch (stored.written) {
        case Written::Yes:
            reserved_ = true;
            for (AutoIncrease* record :
                 {&f_.buffers.code_auto_increase, &f_.buffers.data_auto_increase}) {
                const std::optional<std::int64_t>& number = numbers_[slot_of(*record)];
                if (number) record->unheard.remove(encodings_[slot_of(*record)], *number);
            }
            return;
        case Written::Failed:
            kept_ = false;
            // In the file all the same: the chip's turn gives them back.
            reserved_ = stored.in_place;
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
    // Not programmed: the next chip takes the numbers, which leave the
    // record unless they were in it before (given again). Where the files
    // keep them, a restart leaves them out: none is given twice.
    const RecordChange give_back = [this](const AutoIncrease& field, FieldGiven& given) {
        const std::size_t slot = slot_of(field);
        if (numbers_[slot] && added_[slot]) given.ranges.remove(encodings_[slot], *numbers_[slot]);
        return true;
    };
    const StoredNumbers stored =
        store_auto_increase_settings(f_, boxes, platform::Durability::Whole, give_back, true);
    if (stored.written == Written::Yes) return;
    if (stored.written == Written::Failed) {
        tell_numbers_not_given_back(f_, *first_, stored);
    } else {
        let_go_of_changed_numbers(f_, *first_,
                                  QStringLiteral("the numbers of this chip are not given back."));
    }
    // Still recorded as given out, yet no chip holds them: this copy may
    // give them.
    for (AutoIncrease* record : {&f_.buffers.code_auto_increase, &f_.buffers.data_auto_increase}) {
        const std::size_t slot = slot_of(*record);
        if (numbers_[slot] && added_[slot])
            record->unheard.add(encodings_[slot], *numbers_[slot], 1);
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

bool record_board_numbers(Form& f, const std::array<std::optional<NumberRun>, 2>& numbers) {
    const AutoIncrease* first = nullptr;
    for (const AutoIncrease* record :
         {&f.buffers.code_auto_increase, &f.buffers.data_auto_increase}) {
        if (numbers[slot_of(*record)] && !first) first = record;
    }
    if (!first) return true;
    const RecordChange give_out = [&numbers](const AutoIncrease& field, FieldGiven& given) {
        const std::optional<NumberRun>& run = numbers[slot_of(field)];
        return !run || give_out_into(field, given, *run);
    };
    const StoredNumbers stored = store_auto_increase_settings(
        f, next_value_boxes(f), platform::Durability::Lasting, give_out);
    switch (stored.written) {
        case Written::Yes:
            return true;
        case Written::Failed:
            refuse_unstored_numbers(f, *first, true, stored);
            return false;
        case Written::Refused:
            let_go_of_changed_numbers(f, *first,
                                      QStringLiteral("no board is loaded. Operation stopped."));
            return false;
    }
    return false;
}

}  // namespace vrq
