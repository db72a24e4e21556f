// The serial-number fields of the "Auto Increment" page.

#include "buffers/auto_increase.h"

#include <QDir>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "buffers/buffers_form.h"
#include "buffers/buffers_internal.h"
#include "buffers/given_numbers.h"
#include "buffers/hex_view.h"
#include "buffers/number_text.h"
#include "chipdb/model_rules.h"
#include "options/option_numbers.h"
#include "shell/form.h"
#include "shell/log.h"

namespace vrq {

namespace {

// The controls of one field.
struct FieldControls {
    const char* box;      // "Enable"
    const char* texts;    // address, bytes, next value, increment (0 to 3)
    const char* options;  // HEX, Decimal, ASCII (0 to 2)
    const char* section;  // settings section
    const char* name;     // in log lines
};

const FieldControls kCodeField{"cheAuto_Increase", "texAuto_Increase", "optAuto_Increase",
                               "Auto_Increase", "code file"};
const FieldControls kDataField{"cheData_Auto_Increase", "texData_Auto_Increase",
                               "optData_Auto_Increase", "Data_Auto_Increase", "EEPROM file"};

const FieldControls& field_of(const AutoIncrease& record) {
    return record.is_code() ? kCodeField : kDataField;
}

AutoIncrease& record_of(Form& f, const FieldControls& c) {
    return &c == &kCodeField ? f.buffers.code_auto_increase : f.buffers.data_auto_increase;
}

int ticked_format(Form& f, const FieldControls& c) {
    for (int i = 0; i < 3; ++i) {
        if (f.c(c.options, i).value() != 0) return i;
    }
    return -1;
}

void read_field(Form& f, const FieldControls& c, AutoIncrease& record) {
    platform::Control& address = f.c(c.texts, 0);
    const QString upper = address.text().toUpper();
    // Rewritten only when it changes, so a re-read never clears `valid`.
    if (upper != address.text()) address.set_text(upper);
    AutoIncreaseTexts texts;
    texts.address = address.text();
    texts.byte_count = f.c(c.texts, 1).text();
    texts.next_value = f.c(c.texts, 2).text();
    texts.increment = f.c(c.texts, 3).text();
    texts.format = ticked_format(f, c);
    read_auto_increase_texts(record, texts);
}

const QString kStoredNextValue = QStringLiteral("next_value");
const QString kStoredIncrement = QStringLiteral("Increase");
const QString kDefaultNextValue = QStringLiteral("0000");

QString stored_next_value(Form& f, const FieldControls& c) {
    return f.settings.get(QString::fromLatin1(c.section), kStoredNextValue, kDefaultNextValue);
}

void enable_field_controls(Form& f, const FieldControls& c, bool enabled) {
    for (int i = 0; i < 4; ++i) f.c(c.texts, i).set_enabled(enabled);
    for (int i = 0; i < 3; ++i) f.c(c.options, i).set_enabled(enabled);
}

void show_refusal(Form& f, const ValueRefusal& refusal) {
    f.dialogs.message(refusal.text, platform::Buttons::Ok, refusal.title);
}

void log_stop(Form& f, const AutoIncrease& record, const QString& why) {
    append_log(f, QStringLiteral("Auto increment (%1): %2 Operation stopped.")
                      .arg(QLatin1String(field_of(record).name), why));
}

// A file the numbers cannot be read from: where they stand is not known.
ValueRefusal unread_numbers(const AutoIncrease& record, const QString& file, const QString& why) {
    return {QStringLiteral("The serial numbers can not be read from the file %1 (%2), so no chip "
                           "is numbered: the next serial number is not known until the file can "
                           "be read again.")
                .arg(QDir::toNativeSeparators(file), why),
            auto_increase_title(record)};
}

}  // namespace

// A number the settings file does not keep could reach a second chip, after
// a restart or from another copy of the program: none is handed out. The
// log and the box name the file and the reason; `stop` for a job, which
// this ends. A file that cannot be read is told as such: where the numbers
// stand is not known until it can be read again.
namespace {

// The lock file, which records the numbers given out, is no settings file.
QString kind_of_file(Form& f, const StoredNumbers& stored) {
    return stored.file == f.settings.real_file_path() ? QStringLiteral("settings file")
                                                      : QStringLiteral("file");
}

// The file a store of the numbers failed at, and why, for the log.
QString unstored_why(Form& f, const StoredNumbers& stored) {
    const QString file = QDir::toNativeSeparators(stored.file);
    return stored.unread
               ? QStringLiteral("the serial numbers can not be read from the file %1 (%2).")
                     .arg(file, stored.why)
               : QStringLiteral("the serial numbers can not be stored in the %1 %2 (%3).")
                     .arg(kind_of_file(f, stored), file, stored.why);
}

}  // namespace

void refuse_unstored_numbers(Form& f, const AutoIncrease& record, bool stop,
                             const StoredNumbers& stored) {
    const QString file = QDir::toNativeSeparators(stored.file);
    const QString kind = kind_of_file(f, stored);
    const QString why = unstored_why(f, stored);
    if (stop) {
        log_stop(f, record, why);
    } else {
        append_log(f, QStringLiteral("Auto increment (%1): %2")
                          .arg(QLatin1String(field_of(record).name), why));
    }
    if (stored.unread) {
        show_refusal(f, unread_numbers(record, stored.file, stored.why));
        return;
    }
    show_refusal(f, {QStringLiteral("The serial numbers can not be stored in the %1 %2 (%3), so "
                                    "no chip is numbered: a number the file does not keep could "
                                    "be given to a second chip, after a restart or by another "
                                    "copy of the program.")
                         .arg(kind, file, stored.why),
                     auto_increase_title(record)});
}

void tell_numbers_not_given_back(Form& f, const AutoIncrease& record, const StoredNumbers& stored) {
    append_log(f, QStringLiteral("Auto increment (%1): the numbers of this chip are not given "
                                 "back: %2")
                      .arg(QLatin1String(field_of(record).name), unstored_why(f, stored)));
}

bool numbered_field_in_use(const Form& f, const AutoIncrease& record) {
    return record.is_code() || has_EEPROM_buffer(f.chipdb.selected_model);
}

namespace {

// The fields the model can use, code field first.
std::vector<const FieldControls*> fields_in_use(const Form& f) {
    std::vector<const FieldControls*> fields{&kCodeField};
    if (numbered_field_in_use(f, f.buffers.data_auto_increase)) fields.push_back(&kDataField);
    return fields;
}

std::size_t index_of(const FieldControls& c) {
    return &c == &kCodeField ? 0 : 1;
}

// Which way the field's Inc. counts: 1 up, -1 down, 0 not at all.
int direction_of(const AutoIncrease& field) {
    return field.increment > 0 ? 1 : field.increment < 0 ? -1 : 0;
}

// What the lock file keeps of the numbers given out; false, with `why`,
// when it cannot be read.
bool read_given(Form& f, GivenNumbers& given, QString& why) {
    QByteArray text;
    if (!f.serial_numbers_lock.read_text(text)) {
        why = f.serial_numbers_lock.error();
        return false;
    }
    given = read_given_numbers(text);
    return true;
}

// The lock file takes the Next Values just stored as the numbers given out.
// A record found damaged is written whole again, and the fields not stored
// now stay marked as not known: they are asked about when they number.
bool record_given(Form& f, const std::vector<const FieldControls*>& fields,
                  const std::array<QString, 2>& next_values, QString& why) {
    GivenNumbers given;
    if (!read_given(f, given, why)) return false;
    if (std::exchange(given.damaged, false)) {
        for (const FieldControls* c : {&kCodeField, &kDataField})
            given.fields[QString::fromLatin1(c->section)].damaged = true;
    }
    for (const FieldControls* c : fields) {
        given.fields[QString::fromLatin1(c->section)] = {next_values[index_of(*c)],
                                                         direction_of(record_of(f, *c)), false};
    }
    if (f.serial_numbers_lock.write_text(given_numbers_text(given))) return true;
    why = f.serial_numbers_lock.error();
    return false;
}

// The fields that number chips under this copy's hold of the serial
// numbers: ticked, of use to the model, their Next Value judged since the
// numbers were taken. Only their Next Value is stored and recorded: a
// field that numbers nothing leaves the file's as it stands.
std::vector<const FieldControls*> numbering_fields(Form& f) {
    std::vector<const FieldControls*> fields;
    for (const FieldControls* c : fields_in_use(f)) {
        if (field_numbers_chips(f, record_of(f, *c))) fields.push_back(c);
    }
    return fields;
}

}  // namespace

bool field_numbers_chips(Form& f, const AutoIncrease& record) {
    return numbered_field_in_use(f, record) && f.c(field_of(record).box).value() == 1 &&
           record.next_value_judged;
}

void let_go_of_serial_numbers(Form& f) {
    f.serial_numbers_lock.release();
    for (AutoIncrease* record : {&f.buffers.code_auto_increase, &f.buffers.data_auto_increase}) {
        // Written anew, and judged anew, before any chip.
        record->next_value_judged = false;
        record->valid = false;
    }
}

StoredNumbers store_auto_increase_settings(Form& f, const std::array<QString, 2>& next_values,
                                           platform::Durability durability) {
    const std::vector<const FieldControls*> numbering = numbering_fields(f);
    for (const FieldControls* c : fields_in_use(f)) {
        const QString section = QString::fromLatin1(c->section);
        f.settings.put(section, QStringLiteral("address"), f.c(c->texts, 0).text());
        f.settings.put(section, QStringLiteral("Length"), f.c(c->texts, 1).text());
        // Inc. goes only with Next Value: with no record of the numbers
        // given out, the Inc. beside a Next Value tells which way the
        // numbers up to it went, and a field that numbers nothing would
        // put its own beside the Next Value of another copy's numbers.
        if (std::find(numbering.begin(), numbering.end(), c) != numbering.end()) {
            f.settings.put(section, kStoredNextValue, next_values[index_of(*c)]);
            f.settings.put(section, kStoredIncrement, f.c(c->texts, 3).text());
        }
        const int format = ticked_format(f, *c);
        if (format >= 0) f.settings.put(section, "numeral_system", QString::number(format));
    }
    // The settings file and the record are two writes, and a copy may end
    // between them (a crash, a power cut): the one that moves back comes
    // second, so that what is left between them is a settings file ahead
    // of the record, which the next copy takes over, never one behind it,
    // which it would ask about as set back.
    const bool record_first =
        std::any_of(numbering.begin(), numbering.end(), [&f, &next_values](const FieldControls* c) {
            const AutoIncrease& field = record_of(f, *c);
            return field.next_value_stored_here && field.stored_next_value &&
                   next_value_behind(next_values[index_of(*c)], *field.stored_next_value,
                                     field.stored_direction);
        });
    StoredNumbers stored;
    bool record_failed = false;
    // Read, compared and written under the file's write lock: the numbers
    // are still this copy's, and no other copy or hand has changed Next
    // Value since this copy last read or wrote it.
    const auto still_ours = [&] {
        if (!f.serial_numbers_lock.held_under_its_name()) return false;
        const bool unchanged =
            std::all_of(numbering.begin(), numbering.end(), [&f](const FieldControls* c) {
                return f.settings.stored(QString::fromLatin1(c->section), kStoredNextValue)
                           .text() == record_of(f, *c).stored_next_value;
            });
        if (!unchanged) return false;
        record_failed = record_first && !record_given(f, numbering, next_values, stored.why);
        return !record_failed;
    };
    stored.file = f.settings.real_file_path();
    stored.written = f.settings.sync_if(still_ours, durability);
    if (record_failed) {
        stored.written = platform::SettingsStore::Written::Failed;
        stored.file = f.serial_numbers_lock.path();
        return stored;
    }
    // A write that failed may have put the file in place all the same (its
    // folder not synced): the file then holds what this copy wrote.
    for (const FieldControls* c : numbering) {
        const QString& put = next_values[index_of(*c)];
        const bool now_held =
            stored.written == platform::SettingsStore::Written::Yes ||
            (stored.written == platform::SettingsStore::Written::Failed &&
             f.settings.stored(QString::fromLatin1(c->section), kStoredNextValue).text() == put);
        if (!now_held) continue;
        AutoIncrease& record = record_of(f, *c);
        record.stored_next_value = put;
        record.next_value_stored_here = true;
        record.stored_direction = direction_of(record);
        // The file holds the value the user set: nothing is asked any more.
        record.lost_next_value = AutoIncrease::LostValue::No;
    }
    if (stored.written != platform::SettingsStore::Written::Yes) {
        stored.why = f.settings.error();
        stored.unread = f.settings.read_failed();
        return stored;
    }
    if (!record_first && !record_given(f, numbering, next_values, stored.why)) {
        stored.written = platform::SettingsStore::Written::Failed;
        stored.file = f.serial_numbers_lock.path();
    }
    return stored;
}

std::array<QString, 2> next_value_boxes(Form& f) {
    return {f.c(kCodeField.texts, 2).text(), f.c(kDataField.texts, 2).text()};
}

void let_go_of_changed_numbers(Form& f, const AutoIncrease& record, const QString& what) {
    const QString why =
        QStringLiteral(
            "the settings file %1 no longer holds the Next Value this copy stored "
            "(another copy of the program or an edit has changed it), or this copy no "
            "longer holds the serial numbers: %2")
            .arg(QDir::toNativeSeparators(f.settings.real_file_path()), what);
    append_log(
        f,
        QStringLiteral("Auto increment (%1): %2").arg(QLatin1String(field_of(record).name), why));
    let_go_of_serial_numbers(f);
}

namespace {

void box_click(Form& f, AutoIncrease& record) {
    const FieldControls& c = field_of(record);
    FileBuffer& buffer = buffer_of(f, record);
    if (f.c(c.box).value() != 1) {
        // Editable again where the window lets the field be edited: a press
        // holds it from its start, and runs this for a field not yet written.
        enable_field_controls(f, c,
                              f.shell.ui_state == 0 &&
                                  (record.is_code() || has_EEPROM_buffer(f.chipdb.selected_model)));
        record.valid = false;
        // Chips programmed while the field is off get the image's own bytes,
        // never the number written last (which the next tick writes again).
        if (put_back_covered_bytes(record, buffer)) vscFile_Change(f, controls_of(buffer).view);
        record.covered.reset();
        // Ticked again, its Next Value is judged again: it was not stored
        // while the field was off.
        record.next_value_judged = false;
        // With both fields off another copy may number chips.
        if (f.c(kCodeField.box).value() != 1 && f.c(kDataField.box).value() != 1)
            let_go_of_serial_numbers(f);
        return;
    }
    enable_field_controls(f, c, false);
    record.valid = false;
    if (const auto refusal = take_serial_numbers(f, record)) {
        show_refusal(f, *refusal);
        return;
    }
    read_auto_increase_controls(f);
    // Every check comes before a box or the settings change: a refused tick
    // leaves Next Value as it stands.
    if (check_auto_increase(f, record) != 0) return;
    if (const auto refusal = encode_auto_increase_field(record).refusal) {
        record.valid = false;
        show_refusal(f, *refusal);
        return;
    }
    // The first number takes the layout the advance gives every later one;
    // a checked field is at most 20 digits wide, so no digit is lost.
    platform::Control& next = f.c(c.texts, 2);
    const QString typed = next.text();
    const QString padded = padded_next_value(typed, record.byte_count, record.format);
    if (padded != typed) {
        next.set_text(padded);  // its Change clears `valid`
        read_auto_increase_controls(f);
        record.valid = true;
    }
    const StoredNumbers stored =
        store_auto_increase_settings(f, next_value_boxes(f), platform::Durability::Whole);
    if (stored.written != platform::SettingsStore::Written::Yes) {
        // Refused, the tick leaves the box as it was.
        next.set_text(typed);
        read_auto_increase_controls(f);
        record.valid = false;
        if (stored.written == platform::SettingsStore::Written::Failed) {
            refuse_unstored_numbers(f, record, false, stored);
        } else {
            const QString again = QStringLiteral("tick the field again to go on from the file's.");
            let_go_of_changed_numbers(f, record, again);
            show_refusal(f, {QStringLiteral("Next Value in the settings file has changed since "
                                            "this copy read it: ") +
                                 again,
                             auto_increase_title(record)});
        }
        return;
    }
    if (!write_auto_increase_value(f, record)) {
        // A value that is not in the buffer is no valid field: the next
        // job checks and refuses it again instead of programming stale bytes.
        record.valid = false;
        return;
    }
    update_buffer_view_range(f, buffer);
    show_auto_increase_field(f, record);
    // The EEPROM image holding the serial number is programmed even when no
    // EEPROM file was opened.
    if (!record.is_code()) f.buffers.EEPROM_file.loaded = true;
}

}  // namespace

namespace {

// Once, where two copies of the program cannot be kept apart by the lock.
void tell_shared_settings(Form& f, const AutoIncrease& record, const platform::ProcessLock& lock) {
    if (f.buffers.shared_settings_told) return;
    const QString kind = lock.shared_file_system();
    if (kind.isEmpty()) return;
    f.buffers.shared_settings_told = true;
    const QString text =
        QStringLiteral(
            "The settings file lies on a file system shared with other machines or "
            "seen through another view (%1): a copy of the program there may not see "
            "this copy's hold on the serial numbers, so two copies there cannot be "
            "kept from giving chips the same numbers.")
            .arg(kind);
    append_log(f, text);
    show_refusal(f, {text, auto_increase_title(record)});
}

QString direction_word(int direction) {
    return direction > 0 ? QStringLiteral("up") : QStringLiteral("down");
}

// What the file and the record hold for the field: a change of either
// since the user was asked means another copy has numbered chips since.
QString state_of(const NextValueFacts& facts) {
    QString state = facts.file ? QStringLiteral("file ") + *facts.file : QStringLiteral("no file");
    // A damaged record written anew for the other field is as damaged.
    if (facts.record_damaged || (facts.recorded && facts.recorded->damaged))
        return state + QStringLiteral(", record damaged");
    if (!facts.recorded) return state + QStringLiteral(", no record");
    return state + QStringLiteral(", record %1 %2")
                       .arg(facts.recorded->next_value)
                       .arg(facts.recorded->direction);
}

// The question of a verdict that asks the user to check Next Value.
QString question(Form& f, const AutoIncrease& field, const NextValueVerdict& verdict) {
    const QString name = QLatin1String(field_of(field).name);
    const QString settings = QDir::toNativeSeparators(f.settings.real_file_path());
    const QString set_it = QStringLiteral(
        "Untick Enable, check Next Value and set it in its box, then tick Enable again: chips are "
        "numbered once it is set.");
    switch (verdict.kind) {
        case NextValueVerdict::Kind::Damaged:
            return QStringLiteral(
                       "The lock file %1, which holds the record of the serial numbers given out, "
                       "is damaged (it is not as this program wrote it: a byte changed, or the "
                       "file cut short), so the next serial number of the %2 is not known and "
                       "chips may hold the numbers Next Value would give. ")
                       .arg(QDir::toNativeSeparators(f.serial_numbers_lock.path()), name) +
                   set_it;
        case NextValueVerdict::Kind::AgainstDirection: {
            const QString counted =
                verdict.value.isEmpty()
                    ? direction_word(verdict.given_direction)
                    : QStringLiteral("%1, to Next Value %2")
                          .arg(direction_word(verdict.given_direction), verdict.value);
            const QString way = direction_word(-verdict.given_direction);
            // The record keeps one value and one way a field: where this
            // copy's own numbers stopped, counting its way, is known here
            // alone once another copy has counted the other way.
            const QString own =
                verdict.own_counted_to.isEmpty()
                    ? QString()
                    : QStringLiteral(" Counting %1, this copy itself went as far as Next Value %2.")
                          .arg(way, verdict.own_counted_to);
            return QStringLiteral(
                       "Inc. %1 of the %2 counts %3, but the serial numbers given out from the "
                       "settings file %4 count %5: counting %3 would give chips numbers already "
                       "given out.%6 Untick Enable, then set Inc. to count %7, or set Next Value "
                       "in its box to a number from which no number counting %3 has been given "
                       "out, and tick Enable again.")
                .arg(QString::number(field.increment), name, way, settings, counted, own,
                     direction_word(verdict.given_direction));
        }
        default:
            return QStringLiteral(
                       "The settings file %1 does not hold the Next Value stored last (%2): it "
                       "has been removed or changed, or an older copy of the file put back, so "
                       "the next serial number is not known and chips may hold the numbers it "
                       "would give. ")
                       .arg(settings, name) +
                   set_it;
    }
}

// Judges the field's stored Next Value against all this copy knows (what
// it stored itself, the record of the numbers given out, the settings
// file, its Inc.), each read once, and acts on the verdict: goes on,
// takes over a value moved on (saying so), or refuses, asking the user to
// check Next Value or saying why it cannot be read. A field the model
// cannot use is never asked for.
std::optional<ValueRefusal> judge_stored_next_value(Form& f, AutoIncrease& field) {
    const bool held_elsewhere = std::exchange(field.held_elsewhere, false);
    if (!numbered_field_in_use(f, field)) return std::nullopt;
    const FieldControls& c = field_of(field);
    const QString section = QString::fromLatin1(c.section);
    // Inc. as its box holds it now.
    read_auto_increase_controls(f);
    f.settings.reload();
    NextValueFacts facts;
    if (f.settings.read_failed()) facts.file_unread = f.settings.error();
    GivenNumbers given;
    if (facts.file_unread.isEmpty()) read_given(f, given, facts.record_unread);
    const platform::SettingsStore::Stored stored = f.settings.stored(section, kStoredNextValue);
    facts.file = stored.text();
    if (!facts.file) facts.hidden_by_line = f.settings.line_that_hides(section, kStoredNextValue);
    facts.file_direction =
        stored_increment_direction(f.settings.stored(section, kStoredIncrement).text());
    facts.record_damaged = given.damaged;
    if (const auto kept = given.fields.find(section); kept != given.fields.end())
        facts.recorded = kept->second;
    facts.own = field.stored_next_value;
    facts.own_stored_here = field.next_value_stored_here;
    facts.own_direction = field.stored_direction;
    facts.direction = direction_of(field);
    facts.set_by_user = field.lost_next_value == AutoIncrease::LostValue::Set &&
                        field.asked_about == state_of(facts);
    platform::Control& next = f.c(c.texts, 2);
    facts.box_set_while_held_elsewhere =
        held_elsewhere && !field.next_value_stored_here && facts.file && *facts.file != next.text();

    const NextValueVerdict verdict = judge_next_value(facts);
    using Kind = NextValueVerdict::Kind;
    switch (verdict.kind) {
        case Kind::FileUnread:
            return unread_numbers(field, f.settings.real_file_path(), facts.file_unread);
        case Kind::RecordUnread:
            return unread_numbers(field, f.serial_numbers_lock.path(), facts.record_unread);
        case Kind::Hidden:
            return ValueRefusal{
                QStringLiteral(
                    "The settings file %1 holds no Next Value of the %2 that can be read: its "
                    "line %3 runs on over the lines after it, with a quote left open or a "
                    "backslash at its end, and takes in the line of Next Value. Correct that "
                    "line (close the quote, remove the backslash), then tick Enable again.")
                    .arg(QDir::toNativeSeparators(f.settings.real_file_path()),
                         QLatin1String(c.name))
                    .arg(facts.hidden_by_line),
                auto_increase_title(field)};
        case Kind::Lost:
        case Kind::SetBack:
        case Kind::Damaged:
        case Kind::AgainstDirection:
            field.lost_next_value = AutoIncrease::LostValue::ToCheck;
            field.asked_about = state_of(facts);
            return ValueRefusal{question(f, field, verdict), auto_increase_title(field)};
        case Kind::GoOn:
            // Set by the user since being asked, it stays so until the file
            // holds it (the tick stores it).
            if (!facts.set_by_user) field.lost_next_value = AutoIncrease::LostValue::No;
            if (facts.file != field.stored_next_value) {
                field.stored_next_value = facts.file;
                field.next_value_stored_here = false;
            }
            return std::nullopt;
        case Kind::TakenOver:
            break;
    }
    field.stored_next_value = facts.file;
    field.next_value_stored_here = false;
    next.set_text(verdict.value);
    field.lost_next_value = AutoIncrease::LostValue::No;
    const QString taken = QStringLiteral("%1 %2").arg(QLatin1String(c.name), verdict.value);
    // An edit of the settings leaves the record as it was: only a record
    // that holds the file's value tells that a copy of the program left it.
    f.dialogs.message(
        verdict.by_another_copy
            ? QStringLiteral("Another copy of the program has changed Next Value in these "
                             "settings since this copy read them. Next Value goes on from the "
                             "value it left: %1.")
                  .arg(taken)
            : QStringLiteral("Next Value in the settings file %1 has changed since this copy "
                             "read it (an edit, or another copy of the program). Next Value "
                             "goes on from the value the file holds: %2.")
                  .arg(QDir::toNativeSeparators(f.settings.real_file_path()), taken),
        platform::Buttons::Ok, auto_increase_title(field));
    return std::nullopt;
}

}  // namespace

QString serial_numbers_lock_path(const Form& f) {
    return f.settings.real_file_path() + QStringLiteral(".serial-numbers.lock");
}

std::optional<ValueRefusal> take_serial_numbers(Form& f, const AutoIncrease& which) {
    AutoIncrease& record =
        which.is_code() ? f.buffers.code_auto_increase : f.buffers.data_auto_increase;
    platform::ProcessLock& lock = f.serial_numbers_lock;
    if (!lock.held_under_its_name()) {
        // Not held, or its file was removed or replaced (a clean-up of the
        // folder) and another copy may have locked a new one since: taken
        // as at a first tick.
        let_go_of_serial_numbers(f);
        switch (lock.take(serial_numbers_lock_path(f))) {
            case platform::ProcessLock::Take::Held:
                break;
            case platform::ProcessLock::Take::Busy:
                f.buffers.code_auto_increase.held_elsewhere = true;
                f.buffers.data_auto_increase.held_elsewhere = true;
                return ValueRefusal{
                    QStringLiteral(
                        "Another copy of the program numbers chips from these settings: "
                        "its serial-number fields are ticked. Untick them there, or close "
                        "that copy, to number chips here."),
                    auto_increase_title(record)};
            case platform::ProcessLock::Take::Failed:
                return ValueRefusal{
                    QStringLiteral("The serial numbers can not be kept to this copy of the program "
                                   "(%1: %2), so another copy could give chips the same numbers.")
                        .arg(lock.path(), lock.error()),
                    auto_increase_title(record)};
        }
        tell_shared_settings(f, record, lock);
    } else if (record.next_value_judged) {
        return std::nullopt;
    }
    if (auto refusal = judge_stored_next_value(f, record)) {
        // Held with no field to number, the lock would keep another copy
        // from numbering for nothing.
        if (!f.buffers.code_auto_increase.next_value_judged &&
            !f.buffers.data_auto_increase.next_value_judged)
            let_go_of_serial_numbers(f);
        return refusal;
    }
    record.next_value_judged = true;
    return std::nullopt;
}

void read_auto_increase_controls(Form& f) {
    read_field(f, kCodeField, f.buffers.code_auto_increase);
    read_field(f, kDataField, f.buffers.data_auto_increase);
}

int check_auto_increase(Form& f, AutoIncrease& record) {
    if (const auto refusal = check_auto_increase_position(record, f.chipdb.selected_model)) {
        f.dialogs.message(*refusal);
        return -1;
    }
    record.valid = true;
    return 0;
}

namespace {

// Writes `next_value` into the field's buffer, or says why it may not.
std::optional<ValueRefusal> put_auto_increase_value(Form& f, AutoIncrease& record) {
    const EncodedValue encoded = encode_auto_increase_field(record);
    if (encoded.refusal) return encoded.refusal;
    FileBuffer& buffer = buffer_of(f, record);
    cover_auto_increase_field(record, buffer);
    place_auto_increase_bytes(buffer, record.address, encoded.bytes);
    return std::nullopt;
}

// A field that stops after a chip leaves the image's own bytes in the
// buffer, not the number that chip took: a saved range, a board image or a
// project made from the buffer now carries no number a chip holds.
void take_back_spent_number(Form& f, AutoIncrease& record) {
    record.valid = false;
    FileBuffer& buffer = buffer_of(f, record);
    if (put_back_covered_bytes(record, buffer)) vscFile_Change(f, controls_of(buffer).view);
}

}  // namespace

bool write_auto_increase_value(Form& f, AutoIncrease& record) {
    const std::optional<ValueRefusal> refusal = put_auto_increase_value(f, record);
    if (refusal) show_refusal(f, *refusal);
    return !refusal;
}

bool advance_auto_increase(Form& f, AutoIncrease& record) {
    if (!record.valid) return true;
    const std::optional<QString> next = advanced_next_value(record);
    if (!next) return false;
    f.c(field_of(record).texts, 2).set_text(*next);
    read_auto_increase_controls(f);
    return true;
}

void show_auto_increase_field(Form& f, AutoIncrease& record) {
    const FileBuffer& buffer = buffer_of(f, record);
    const int view = controls_of(buffer).view;
    const std::int64_t position =
        (static_cast<std::int64_t>(record.address) - buffer.low_address) / 16 - 3;
    platform::Control& bar = f.c("vscFile", view);
    if (position >= bar.minimum() && position <= bar.maximum()) {
        bar.set_value(static_cast<int>(position));
    }
    vscFile_Change(f, view);
}

void load_auto_increase_settings(Form& f) {
    for (const FieldControls* c : {&kCodeField, &kDataField}) {
        const QString section = QString::fromLatin1(c->section);
        f.c(c->texts, 0).set_text(f.settings.get(section, QStringLiteral("address"), "FFFF"));
        f.c(c->texts, 1).set_text(f.settings.get(section, QStringLiteral("Length"), "8"));
        f.c(c->texts, 2).set_text(stored_next_value(f, *c));
        record_of(f, *c).stored_next_value = f.settings.stored(section, kStoredNextValue).text();
        record_of(f, *c).next_value_stored_here = false;
        record_of(f, *c).stored_direction = 0;
        f.c(c->texts, 3).set_text(f.settings.get(section, kStoredIncrement, "1"));
        const double system = round_half_even(
            leading_number(f.settings.get(section, "numeral_system", "1")).value_or(0));
        f.c(c->options, system >= 0 && system <= 2 ? static_cast<int>(system) : 0).set_value(-1);
    }
}

void cheAuto_Increase_Click(Form& f) {
    box_click(f, f.buffers.code_auto_increase);
}

void cheData_Auto_Increase_Click(Form& f) {
    box_click(f, f.buffers.data_auto_increase);
}

namespace {

// Runs the box handler of every field not yet written (of the ticked ones
// alone with `ticked_only`); false when a ticked field is still not written.
bool write_fields_before(Form& f, bool code_only, bool ticked_only) {
    // The lock's file removed or replaced since the fields were written:
    // another copy may have taken the numbers. Each ticked field takes them
    // anew, or is refused, before a chip gets one.
    if (f.serial_numbers_lock.held() && !f.serial_numbers_lock.held_under_its_name()) {
        f.buffers.code_auto_increase.valid = false;
        f.buffers.data_auto_increase.valid = false;
    }
    read_auto_increase_controls(f);
    for (AutoIncrease* record : {&f.buffers.code_auto_increase, &f.buffers.data_auto_increase}) {
        if (code_only && !record->is_code()) continue;
        platform::Control& box = f.c(field_of(*record).box);
        const bool ticked = box.value() == 1;
        if (!record->valid && (ticked || !ticked_only)) box.fire(platform::Event::Click);
        if (ticked && !record->valid) {
            log_stop(f, *record, QStringLiteral("the serial number is not written."));
            return false;
        }
    }
    // A later field's tick that took the numbers anew (their lock file
    // replaced meanwhile) leaves an earlier one to be written again.
    for (AutoIncrease* record : {&f.buffers.code_auto_increase, &f.buffers.data_auto_increase}) {
        if (code_only && !record->is_code()) continue;
        if (f.c(field_of(*record).box).value() == 1 && !record->valid) {
            log_stop(f, *record, QStringLiteral("the serial number is not written."));
            return false;
        }
    }
    return true;
}

}  // namespace

bool auto_increase_before_job(Form& f, bool code_only) {
    return write_fields_before(f, code_only, false);
}

bool auto_increase_before_chip(Form& f, bool code_only) {
    return write_fields_before(f, code_only, true);
}

bool auto_increase_after_chip(Form& f, bool code_only) {
    // A field that cannot go on stops the job only once the other has moved
    // on too: the chip holds both numbers, and neither may reach another.
    bool all_written = true;
    std::vector<AutoIncrease*> advanced;
    for (AutoIncrease* record : {&f.buffers.code_auto_increase, &f.buffers.data_auto_increase}) {
        if (code_only && !record->is_code()) continue;
        const FieldControls& c = field_of(*record);
        if (code_only && f.c(c.box).value() != 1) continue;
        if (!record->valid) continue;
        const std::optional<ValueRefusal> step = check_auto_increase_step(*record);
        if (step || !advance_auto_increase(f, *record)) {
            log_stop(f, *record,
                     step ? step->text
                          : QStringLiteral("Next Value %1 gives no next serial number.")
                                .arg(record->next_value));
            take_back_spent_number(f, *record);
            all_written = false;
            continue;
        }
        // Every advance is shown and stored, also to a number the field can
        // not hold: that number then stands in Next Value, and the write,
        // the tick and the next press refuse it until the field is widened
        // or the value changed, after a restart too.
        const std::optional<ValueRefusal> refusal = put_auto_increase_value(f, *record);
        advanced.push_back(record);
        // The advance changed the next-value box, whose Change cleared the flag.
        record->valid = !refusal;
        if (refusal) {
            log_stop(f, *record,
                     QStringLiteral("the next serial number %1 can not be written (%2)")
                         .arg(record->next_value, refusal->text));
            take_back_spent_number(f, *record);
            all_written = false;
        } else {
            vscFile_Change(f, controls_of(buffer_of(f, *record)).view);
        }
    }
    // The chip's turn stored these numbers before the chip heard any.
    if (advanced.empty() || keep_advanced_numbers(f, *advanced.front())) return all_written;
    for (AutoIncrease* record : advanced) take_back_spent_number(f, *record);
    return false;
}

}  // namespace vrq
