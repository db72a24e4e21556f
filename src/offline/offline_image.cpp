/*
 * Turns the window's settings into the off-line board image and keeps the serial-number
 * bookkeeping in step with it. The job calls fill_board_source, write_count_limit and
 * check_board_fields before the board is connected. With Stop disabled it then calls
 * write_board_auto_increment, build_board_header, build_page_CRC_table and copy_board_image, and
 * it calls record_board_serial_numbers last before programming. The two serial-number fields are
 * read once into a BoardFields array, with the code field at index 0 and the data field at index
 * 1, and that same reading is checked, written into the image and recorded. Refusals show a
 * message box, and those that concern the fields also end the job here.
 */
#include "offline/offline_image.h"

#include "buffers/auto_increase.h"
#include "buffers/buffers_form.h"
#include "download/stop.h"
#include "options/option_exchange.h"
#include "shell/form.h"
#include "shell/log.h"

namespace vrq {

namespace {

// The progress bar runs from 0 to this value. It jumps from 0 straight to the end, because the
// table is written in a single call.
constexpr int kLastPage = 511;

// The code record reads cheAuto_Increase and any other record reads cheData_Auto_Increase; any
// nonzero value counts as ticked.
bool field_ticked(Form& f, const AutoIncrease& record) {
    return f.c(record.is_code() ? QStringLiteral("cheAuto_Increase")
                                : QStringLiteral("cheData_Auto_Increase"))
               .value() != 0;
}

BoardFieldSettings field_settings(Form& f, const AutoIncrease& record) {
    const QString options = record.is_code() ? QStringLiteral("optAuto_Increase")
                                             : QStringLiteral("optData_Auto_Increase");
    BoardFieldSettings field;
    field.record = record;
    field.enabled = field_ticked(f, record);
    // The format is the highest of the three option indices that is set: with options 0 and 2 both
    // set it is 2, and with none set it keeps the BoardFieldSettings default.
    for (int i = 0; i < 3; ++i)
        if (f.c(options, i).value() != 0) field.format = i;
    return field;
}

// The serial numbers, for a ticked field: unless another copy of the program
// holds them.
std::optional<ValueRefusal> take_board_serial_numbers(Form& f) {
    // The code field goes before the data field, and the first refusal returns at once, so the
    // data field is not taken once the code field is refused; unticked fields are never taken.
    for (const AutoIncrease* record :
         {&f.buffers.code_auto_increase, &f.buffers.data_auto_increase}) {
        if (!field_ticked(f, *record)) continue;
        if (auto refusal = take_serial_numbers(f, *record)) return refusal;
    }
    return std::nullopt;
}

// The first ticked field that ISP Programming refuses, or the board cannot
// number for `count` chips.
std::optional<ValueRefusal> board_fields_refusal(Form& f, const BoardFields& fields, int count) {
    for (const BoardFieldSettings& field : fields) {
        if (!field.enabled) continue;
        // ISP Programming's own check runs first, so its message wins; a board-only refusal has no
        // title of its own, hence the empty second member.
        if (auto refusal = auto_increase_refusal(field.record, f.chipdb.selected_model))
            return refusal;
        if (auto board = board_field_refusal(field, f.chipdb.selected_model.EEPROM_start, count))
            return ValueRefusal{*board, {}};
    }
    return std::nullopt;
}

// The numbers the board gives its `count` chips from a checked field.
std::optional<NumberRun> board_numbers(const BoardFieldSettings& field, int count) {
    // There is no run for an unticked field or for a Next Value that next_value_number cannot
    // read. Example: Next Value 100, increment 5 and 3 chips give 100 to 110 in steps of 5.
    const std::optional<std::int64_t> first = next_value_number(field.record.next_value);
    if (!field.enabled || !first) return std::nullopt;
    const std::int64_t step = field.record.increment;
    return NumberRun{*first, *first + step * (count - 1), step};
}

// Runs the Stop button's handler and then the stop check, so each caller only has to return.
void stop_board_job(Form& f) {
    comStop_Download_click(f);
    check_stopped(f);
}

}  // namespace

std::optional<BoardFields> check_board_fields(Form& f, int count) {
    // A refusal from the take is held rather than shown, so the controls are still reread and only
    // one message box appears; the field checks run only when the take succeeded.
    std::optional<ValueRefusal> refusal = take_board_serial_numbers(f);
    // After the take, which may bring in the Next Value another copy left.
    read_auto_increase_controls(f);
    const BoardFields fields{field_settings(f, f.buffers.code_auto_increase),
                             field_settings(f, f.buffers.data_auto_increase)};
    if (!refusal) refusal = board_fields_refusal(f, fields, count);
    if (refusal) {
        f.dialogs.message(refusal->text, platform::Buttons::Ok, refusal->title);
        stop_board_job(f);
        return std::nullopt;
    }
    // Each record looks up its own field by kind, index 0 for code and 1 for EEPROM, and the user
    // is asked once for each field that yields a run; a refusal stops the job at once, without
    // asking about the other field.
    for (AutoIncrease* record : {&f.buffers.code_auto_increase, &f.buffers.data_auto_increase}) {
        const std::optional<NumberRun> numbers =
            board_numbers(fields[record->is_code() ? 0 : 1], count);
        if (!numbers) continue;
        const QString asked =
            QStringLiteral("The serial number %1 of the ") +
            (record->is_code() ? QStringLiteral("code file") : QStringLiteral("EEPROM file")) +
            QStringLiteral(", one of those the off-line board would give its ") +
            QString::number(count) + QStringLiteral(" chips from Next Value ") +
            record->next_value + QLatin1Char(',');
        if (!may_give_numbers(f, *record, *numbers, asked)) {
            stop_board_job(f);
            return std::nullopt;
        }
    }
    return fields;
}

// An unticked field passes an empty run, so only ticked fields are recorded.
bool record_board_serial_numbers(Form& f, const BoardFields& fields, int count) {
    if (record_board_numbers(f, {board_numbers(fields[0], count), board_numbers(fields[1], count)}))
        return true;
    stop_board_job(f);
    return false;
}

void fill_board_source(Form& f, FileBuffer& board_source) {
    fill_board_source_image(board_source, f.buffers.code_file, f.buffers.EEPROM_file,
                            f.chipdb.selected_model);
}

std::optional<int> write_count_limit(Form& f) {
    // A nonempty refusal text means the count box was not accepted; the message box appears, but
    // the job is not stopped here, and the caller returns instead.
    const BoardCount count = read_board_count(f.c(QStringLiteral("txt_download_max")).text());
    if (!count.refusal.isEmpty()) {
        f.dialogs.message(count.refusal);
        return std::nullopt;
    }
    write_count_bitmap(f.offline.board_image, count.count);
    return count.count;
}

void write_board_auto_increment(Form& f, FileBuffer& board_source, const BoardFields& fields,
                                int count) {
    bool any_enabled = false;
    // Every field, ticked or not, goes through write_board_field. The first one that is not
    // Written stops the job before the next field is written and before the image is marked.
    for (const BoardFieldSettings& field : fields) {
        const BoardFieldOutcome outcome =
            write_board_field(f.offline.board_image, board_source, field,
                              f.chipdb.selected_model.EEPROM_start, count);
        if (outcome != BoardFieldOutcome::Written) {
            const bool data_field = !field.record.is_code();
            f.dialogs.message(outcome == BoardFieldOutcome::TooBig
                                  ? board_field_too_big_text(data_field)
                                  : board_field_outside_text(data_field));
            comStop_Download_click(f);
            return;
        }
        any_enabled = any_enabled || field.enabled;
    }
    // The image is marked for auto-increment only when at least one written field was enabled.
    if (any_enabled) mark_board_auto_increment(f.offline.board_image);
}

void build_board_header(Form& f, const FileBuffer& board_source) {
    // Runs first so that option_byte_table holds the current options for the header; its result is
    // not checked here.
    encode_options(f);
    BoardHeaderInputs in;
    in.model = f.chipdb.selected_model;
    in.model_name = f.c(QStringLiteral("txtDevice")).text();
    in.chip_block_size = f.chipdb.chip_block_size;
    in.pin_count_text = f.c(QStringLiteral("combPins")).text();
    for (int i = 0; i < 3; ++i)
        in.staples[i] = f.c(QStringLiteral("che_staple"), i + 1).value() != 0;
    in.option_bytes = f.options.option_byte_table;
    in.image_last = board_source.high_address;
    in.board_capacity = f.offline.board_capacity;
    const BoardHeaderResult result = write_board_header(f.offline.board_image, in);
    // The capacity lowered by the header is kept in f.offline for the rest of the job.
    f.offline.board_capacity = result.board_capacity;
    // Only a warning: the image is cut at the board's size.
    if (result.too_big) f.dialogs.message(board_too_big_text(result.board_capacity));
}

void build_page_CRC_table(Form& f, const FileBuffer& board_source) {
    append_log_text(f, QStringLiteral("we are  processing data, please wait..."));
    platform::Control& bar = f.c(QStringLiteral("ProgressBar1"));
    bar.set_range(0, kLastPage);
    bar.set_value(0);
    bar.set_visible(true);
    // Cleared so that no size from an earlier run stays beside the bar.
    f.c(QStringLiteral("labKbyte")).set_caption(QString());
    write_page_CRC_table(f.offline.board_image, board_source);
    bar.set_value(kLastPage);
    bar.set_visible(false);
}

void copy_board_image(Form& f, const FileBuffer& board_source) {
    place_board_source(f.offline.board_image, board_source);
}

}  // namespace vrq
