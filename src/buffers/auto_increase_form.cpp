// The serial-number fields of the "Auto Increment" page.

#include "buffers/auto_increase.h"

#include <QDir>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <map>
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

void tell_number_not_written(Form& f, const AutoIncrease& record) {
    log_stop(f, record, QStringLiteral("the serial number is not written."));
}

void tell_numbers_not_given_back(Form& f, const AutoIncrease& record, const StoredNumbers& stored) {
    append_log(f, QStringLiteral("Auto increment (%1): the numbers of this chip are not given "
                                 "back: %2")
                      .arg(QLatin1String(field_of(record).name), unstored_why(f, stored)));
}

bool numbered_field_in_use(const Form& f, const AutoIncrease& record) {
    return record.is_code() || has_EEPROM_buffer(f.chipdb.selected_model);
}

Encoding encoding_of(const AutoIncrease& field) {
    return field_encoding(field.format, field.byte_count);
}

namespace {

// The fields the model can use, code field first.
std::vector<const FieldControls*> fields_in_use(const Form& f) {
    std::vector<const FieldControls*> fields{&kCodeField};
    if (numbered_field_in_use(f, f.buffers.data_auto_increase)) fields.push_back(&kDataField);
    return fields;
}

bool in(const std::vector<const FieldControls*>& fields, const FieldControls* c) {
    return std::find(fields.begin(), fields.end(), c) != fields.end();
}

std::size_t index_of(const FieldControls& c) {
    return &c == &kCodeField ? 0 : 1;
}

// Which way the field's Inc. counts: 1 up, -1 down, 0 not at all.
int direction_of(const AutoIncrease& field) {
    return field.increment > 0 ? 1 : field.increment < 0 ? -1 : 0;
}

// How an earlier build wrote the numbers it recorded without naming their
// encoding: in the field's format and length as the settings file holds
// them (read as the start reads them), or, where it holds none, as the
// field has them now.
Encoding stored_encoding(Form& f, const FieldControls& c) {
    const QString section = QString::fromLatin1(c.section);
    const AutoIncrease& field = record_of(f, c);
    int format = field.format;
    if (const auto stored = f.settings.stored(section, "numeral_system").text()) {
        const double system = round_half_even(leading_number(*stored).value_or(0));
        format = system >= 0 && system <= 2 ? static_cast<int>(system) : 0;
    }
    int byte_count = field.byte_count;
    if (const auto stored = f.settings.stored(section, "Length").text()) {
        byte_count =
            static_cast<int>(read_box_integer(*stored, std::numeric_limits<std::int16_t>::min(),
                                              std::numeric_limits<std::int16_t>::max())
                                 .value);
    }
    return field_encoding(format, byte_count);
}

// The lock file's record of the numbers given out; false, with `why`,
// when it cannot be read.
bool read_given(Form& f, GivenNumbers& given, QString& why) {
    QByteArray text;
    if (!f.serial_numbers_lock.read_text(text)) {
        why = f.serial_numbers_lock.error();
        return false;
    }
    std::map<QString, Encoding> untagged;
    for (const FieldControls* c : {&kCodeField, &kDataField})
        untagged[QString::fromLatin1(c->section)] = stored_encoding(f, *c);
    given = read_given_numbers(text, untagged);
    return true;
}

// The field's record: the lock file's (`lock`), joined with the copy in
// the settings file as last read and with what this copy knows, which
// knows it from then on.
FieldGiven field_given(Form& f, const FieldControls& c, const GivenNumbers& lock) {
    const QString section = QString::fromLatin1(c.section);
    SettingsCopy settings;
    settings.given_out = f.settings.stored_values(section, QString::fromLatin1(kGivenOutKey));
    settings.next_value = f.settings.stored(section, kStoredNextValue).text();
    settings.increment = f.settings.stored(section, kStoredIncrement).text();
    settings.encoding = stored_encoding(f, c);
    AutoIncrease& field = record_of(f, c);
    const FieldGiven given =
        join_given(lock, section, settings, field.given_known, field.given_known_whole);
    field.given_known = given.record();
    // Read while this copy holds the numbers, it is all there is.
    field.given_known_whole = f.serial_numbers_lock.held_under_its_name();
    return given;
}

// The lock file's record of both fields, each as joined.
bool write_lock_record(Form& f, const std::array<FieldGiven, 2>& given, QString& why) {
    GivenNumbers record;
    for (const FieldControls* c : {&kCodeField, &kDataField})
        record.fields[QString::fromLatin1(c->section)].record = given[index_of(*c)].record();
    if (f.serial_numbers_lock.write_text(given_numbers_text(record))) return true;
    why = f.serial_numbers_lock.error();
    return false;
}

// Every copy of a field's record in the settings file, as joined.
void put_given_out(Form& f, const FieldControls& c, const FieldGiven& given) {
    f.settings.put(QString::fromLatin1(c.section), QString::fromLatin1(kGivenOutKey),
                   given.record().text());
}

// The fields that number chips under this copy's hold of the serial
// numbers: ticked, of use to the model, their Next Value judged since the
// numbers were taken. Only their Next Value is stored whatever the file
// holds: another field's is stored only over what this copy last read.
std::vector<const FieldControls*> numbering_fields(Form& f) {
    std::vector<const FieldControls*> fields;
    for (const FieldControls* c : fields_in_use(f)) {
        if (field_numbers_chips(f, record_of(f, *c))) fields.push_back(c);
    }
    return fields;
}

// A damaged copy of the record that the others stand in for.
void tell_damaged_record(Form& f, const FieldControls& c, const FieldGiven& given) {
    if (!given.known || !(given.lock_damaged || given.settings_damaged)) return;
    const QString file = QDir::toNativeSeparators(given.lock_damaged ? f.serial_numbers_lock.path()
                                                                     : f.settings.real_file_path());
    append_log(f, QStringLiteral("Auto increment (%1): the record of the serial numbers given out "
                                 "in the file %2 is damaged (it is not as this program wrote it): "
                                 "the numbers go by the other copies of the record, and it is "
                                 "written anew.")
                      .arg(QLatin1String(c.name), file));
}

// Both copies of the record hold all this copy reads in them: a copy made
// anew, put back, damaged (and told so) or named twice is written anew at
// once, so the record never knows less than the copy that holds the
// numbers, also where that copy numbers nothing (a question cancelled) and
// another file is put back after. Only while this copy holds the serial
// numbers, and not while a damage (or settings of an earlier build with no
// way) leaves a field's numbers not known: the question tells why, and the
// user's choice writes the record anew.
void keep_records_whole(Form& f) {
    std::array<FieldGiven, 2> given;
    // Read, and whether a copy lacks any of it.
    const auto read = [&f, &given](bool& settings_lack, bool& lock_lacks) {
        GivenNumbers lock;
        QString why;
        if (!f.serial_numbers_lock.held_under_its_name() || f.settings.read_failed() ||
            !read_given(f, lock, why))
            return false;
        settings_lack = lock_lacks = false;
        for (const FieldControls* c : {&kCodeField, &kDataField}) {
            given[index_of(*c)] = field_given(f, *c, lock);
            lock_lacks = lock_lacks || given[index_of(*c)].lock_lacks;
        }
        for (const FieldControls* c : fields_in_use(f)) {
            const FieldGiven& field = given[index_of(*c)];
            if (!field.known && (field.lock_damaged || field.settings_damaged || field.no_way))
                return false;
            settings_lack = settings_lack || field.settings_lacks;
        }
        return true;
    };
    bool settings_lack = false;
    bool lock_lacks = false;
    f.settings.reload();
    if (!read(settings_lack, lock_lacks)) return;
    for (const FieldControls* c : fields_in_use(f)) tell_damaged_record(f, *c, given[index_of(*c)]);
    if (settings_lack) {
        // Read again under the file's write lock, and written where it
        // still lacks.
        bool read_again = false;
        f.settings.sync_if(
            [&] {
                read_again = read(settings_lack, lock_lacks);
                if (!read_again || !settings_lack) return false;
                for (const FieldControls* c : fields_in_use(f))
                    put_given_out(f, *c, given[index_of(*c)]);
                return true;
            },
            platform::Durability::Whole);
        if (!read_again) return;
    }
    QString why;
    if (lock_lacks) write_lock_record(f, given, why);
}

// What a store reads under the settings file's write lock, first: whether
// the numbers are still this copy's and Next Value as it left it, and the
// record as every copy holds it.
enum class StoreRead { Ours, Changed, RecordUnread };

StoreRead read_for_store(Form& f, const std::vector<const FieldControls*>& numbering,
                         std::array<FieldGiven, 2>& given, QString& why) {
    if (!f.serial_numbers_lock.held_under_its_name()) return StoreRead::Changed;
    for (const FieldControls* c : numbering) {
        if (f.settings.stored(QString::fromLatin1(c->section), kStoredNextValue).text() !=
            record_of(f, *c).stored_next_value)
            return StoreRead::Changed;
    }
    GivenNumbers lock;
    if (!read_given(f, lock, why)) return StoreRead::RecordUnread;
    for (const FieldControls* c : {&kCodeField, &kDataField})
        given[index_of(*c)] = field_given(f, *c, lock);
    return StoreRead::Ours;
}

// What a store writes of each field's Next Value and Inc.
struct StorePlan {
    std::array<std::optional<QString>, 2> next_value;
    std::array<std::optional<QString>, 2> increment;
};

// Then what it writes: the record changed by `change` for the fields that
// number chips (false where a number they would give is given out
// meanwhile: nothing is written), their Next Values and Inc., and those of
// a field that numbers nothing where the file still holds what this copy
// last read or wrote (another copy or a hand may have stored its own
// since).
bool decide_store(Form& f, const std::vector<const FieldControls*>& numbering,
                  const std::array<QString, 2>& next_values, const RecordChange& change,
                  std::array<FieldGiven, 2>& given, StorePlan& plan) {
    for (const FieldControls* c : {&kCodeField, &kDataField}) {
        if (change && in(numbering, c) && !change(record_of(f, *c), given[index_of(*c)]))
            return false;
    }
    for (const FieldControls* c : fields_in_use(f)) {
        const QString section = QString::fromLatin1(c->section);
        const AutoIncrease& record = record_of(f, *c);
        const std::size_t i = index_of(*c);
        if (in(numbering, c)) {
            plan.next_value[i] = next_values[i];
            plan.increment[i] = f.c(c->texts, 3).text();
            continue;
        }
        if (f.settings.stored(section, kStoredNextValue).text() == record.stored_next_value)
            plan.next_value[i] = f.c(c->texts, 2).text();
        if (f.settings.stored(section, kStoredIncrement).text() == record.stored_increment)
            plan.increment[i] = f.c(c->texts, 3).text();
    }
    return true;
}

void put_store(Form& f, const StorePlan& plan, const std::array<FieldGiven, 2>& given) {
    for (const FieldControls* c : fields_in_use(f)) {
        const QString section = QString::fromLatin1(c->section);
        const std::size_t i = index_of(*c);
        if (plan.next_value[i]) f.settings.put(section, kStoredNextValue, *plan.next_value[i]);
        if (plan.increment[i]) f.settings.put(section, kStoredIncrement, *plan.increment[i]);
        put_given_out(f, *c, given[i]);
    }
}

// The fields' settings that go with every store, whatever the file holds:
// position, length and format, and the Next Value and Inc. of the fields
// that number chips.
void put_field_settings(Form& f, const std::vector<const FieldControls*>& numbering,
                        const std::array<QString, 2>& next_values) {
    for (const FieldControls* c : fields_in_use(f)) {
        const QString section = QString::fromLatin1(c->section);
        f.settings.put(section, QStringLiteral("address"), f.c(c->texts, 0).text());
        f.settings.put(section, QStringLiteral("Length"), f.c(c->texts, 1).text());
        if (in(numbering, c)) {
            f.settings.put(section, kStoredNextValue, next_values[index_of(*c)]);
            f.settings.put(section, kStoredIncrement, f.c(c->texts, 3).text());
        }
        const int format = ticked_format(f, *c);
        if (format >= 0) f.settings.put(section, "numeral_system", QString::number(format));
    }
}

// After a write, what the file holds of what was planned is what this copy
// last wrote there; false where a numbering field's Next Value is not in
// the file as put.
bool note_stored(Form& f, const std::vector<const FieldControls*>& numbering, const StorePlan& plan,
                 bool written) {
    bool in_place = true;
    for (const FieldControls* c : fields_in_use(f)) {
        const QString section = QString::fromLatin1(c->section);
        const std::size_t i = index_of(*c);
        AutoIncrease& record = record_of(f, *c);
        if (plan.next_value[i]) {
            const bool held = written || f.settings.stored(section, kStoredNextValue).text() ==
                                             plan.next_value[i];
            if (held) record.stored_next_value = plan.next_value[i];
            if (in(numbering, c)) in_place = in_place && held;
        }
        if (plan.increment[i] &&
            (written || f.settings.stored(section, kStoredIncrement).text() == plan.increment[i]))
            record.stored_increment = plan.increment[i];
    }
    return in_place;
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
        // Another copy may number meanwhile: what this copy knew of the
        // record is still given out, but no longer all of it; numbers no
        // chip took, or chosen to be given again, may be another's now.
        record->given_known_whole = false;
        record->given_again = {};
        record->unheard = {};
    }
}

StoredNumbers store_auto_increase_settings(Form& f, const std::array<QString, 2>& next_values,
                                           platform::Durability durability,
                                           const RecordChange& change, bool gives_back) {
    const std::vector<const FieldControls*> numbering = numbering_fields(f);
    put_field_settings(f, numbering, next_values);
    StoredNumbers stored;
    std::array<FieldGiven, 2> given;
    StorePlan plan;
    bool record_failed = false;
    // Read, decided and put under the file's write lock.
    const auto still_ours = [&] {
        const StoreRead read = read_for_store(f, numbering, given, stored.why);
        record_failed = read == StoreRead::RecordUnread;
        if (read != StoreRead::Ours ||
            !decide_store(f, numbering, next_values, change, given, plan))
            return false;
        put_store(f, plan, given);
        // Given back, the numbers leave the lock file first: a copy that
        // ends between the two writes leaves the settings file's Next Value
        // after them, beside them, never at a number still recorded.
        record_failed = gives_back && !write_lock_record(f, given, stored.why);
        return !record_failed;
    };
    stored.file = f.settings.real_file_path();
    stored.written = f.settings.sync_if(still_ours, durability);
    if (record_failed) {
        stored.written = platform::SettingsStore::Written::Failed;
        stored.file = f.serial_numbers_lock.path();
        return stored;
    }
    const bool written = stored.written == platform::SettingsStore::Written::Yes;
    // A write that failed may have put the file in place all the same (its
    // folder not synced): the file then holds what this copy wrote.
    stored.in_place = note_stored(f, numbering, plan, written) &&
                      stored.written != platform::SettingsStore::Written::Refused;
    if (!written) {
        stored.why = f.settings.error();
        stored.unread = f.settings.read_failed();
        return stored;
    }
    for (const FieldControls* c : {&kCodeField, &kDataField})
        record_of(f, *c).given_known = given[index_of(*c)].record();
    if (!gives_back && !write_lock_record(f, given, stored.why)) {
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
            "the settings file %1 no longer holds the Next Value this copy stored, or "
            "holds a number this copy was about to give as given out (another copy of the "
            "program or an edit has changed it), or this copy no longer holds the serial "
            "numbers: %2")
            .arg(QDir::toNativeSeparators(f.settings.real_file_path()), what);
    append_log(
        f,
        QStringLiteral("Auto increment (%1): %2").arg(QLatin1String(field_of(record).name), why));
    let_go_of_serial_numbers(f);
}

namespace {

// A number of the field as its box would show it. Written in another
// encoding (its format named after it): an ASCII field's digits as they
// were given out; a HEX or Decimal number as it is, since the record keeps
// no width of theirs (a width of the field now ticked would show zeros that
// never were on a chip).
QString shown_number(const AutoIncrease& field, std::int64_t n, Encoding encoding) {
    if (encoding == encoding_of(field))
        return padded_next_value(QString::number(n), field.byte_count, field.format);
    if (encoding.kind == Encoding::Ascii)
        return padded_next_value(QString::number(n), encoding.digits, encoding.kind);
    return QString::number(n);
}

QString shown_number(const AutoIncrease& field, std::int64_t n) {
    return shown_number(field, n, encoding_of(field));
}

QString encoding_words(const AutoIncrease& field, Encoding encoding) {
    if (encoding == encoding_of(field)) return QString();
    switch (encoding.kind) {
        case Encoding::Hex:
            return QStringLiteral(" (HEX)");
        case Encoding::Ascii:
            return QStringLiteral(" (ASCII, %1 digits)").arg(encoding.digits);
        default:
            return QStringLiteral(" (Decimal)");
    }
}

struct ShownRun {
    Encoding encoding;
    NumberRun run;
    bool operator==(const ShownRun& other) const {
        return encoding == other.encoding && run == other.run;
    }
};

std::vector<ShownRun> shown_runs(const GivenRanges& ranges) {
    std::vector<ShownRun> runs;
    runs.reserve(ranges.size());
    for (const auto& [encoding, numbers] : ranges.by_encoding())
        for (const NumberRun& run : numbers.runs()) runs.push_back({encoding, run});
    return runs;
}

QString run_text(const AutoIncrease& field, const ShownRun& shown) {
    const NumberRun& run = shown.run;
    QString text = shown_number(field, run.first, shown.encoding);
    if (run.last != run.first)
        text += QStringLiteral(" to ") + shown_number(field, run.last, shown.encoding);
    if (run.step != 1) text += QStringLiteral(" by ") + QString::number(run.step);
    return text + encoding_words(field, shown.encoding);
}

QString runs_text(const AutoIncrease& field, std::vector<ShownRun>::const_iterator begin,
                  std::vector<ShownRun>::const_iterator end) {
    QStringList runs;
    for (auto run = begin; run != end; ++run) runs << run_text(field, *run);
    const QString last = runs.isEmpty() ? QString() : runs.takeLast();
    return runs.isEmpty() ? last : runs.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// A question names at most this many runs of the numbers given out: those
// around the number asked, and how many more.
constexpr std::ptrdiff_t kRunsNamed = 5;

// The runs of `ranges`; where there are more than a question names, those
// around `around` (one of them) and how many come before and after.
QString ranges_text(const AutoIncrease& field, const GivenRanges& ranges,
                    const std::optional<ShownRun>& around = std::nullopt) {
    const std::vector<ShownRun> runs = shown_runs(ranges);
    const auto count = static_cast<std::ptrdiff_t>(runs.size());
    if (count <= kRunsNamed) return runs_text(field, runs.begin(), runs.end());
    const auto at = around ? std::find(runs.begin(), runs.end(), *around) : runs.begin();
    const std::ptrdiff_t middle = at == runs.end() ? 0 : at - runs.begin();
    const std::ptrdiff_t first =
        std::clamp<std::ptrdiff_t>(middle - kRunsNamed / 2, 0, count - kRunsNamed);
    return QStringLiteral(
               "%1 runs, of which the %2 around it are %3 (%4 runs before those, %5 "
               "after them)")
        .arg(count)
        .arg(kRunsNamed)
        .arg(runs_text(field, runs.begin() + first, runs.begin() + first + kRunsNamed))
        .arg(first)
        .arg(count - first - kRunsNamed);
}

QString direction_word(int direction) {
    return direction > 0 ? QStringLiteral("up") : QStringLiteral("down");
}

// Why which numbers were given out is not known.
QString not_known_why(Form& f, const FieldGiven& given) {
    if (given.settings_damaged)
        return QStringLiteral("its record of them is not one this program wrote");
    if (given.lock_damaged) {
        return QStringLiteral(
                   "the record of them in the lock file %1 is damaged (it is not as "
                   "this program wrote it: a byte changed, or the file cut short)")
            .arg(QDir::toNativeSeparators(f.serial_numbers_lock.path()));
    }
    if (given.no_way) {
        return QStringLiteral(
            "the settings file holds a Next Value, but no record of the numbers given out (the "
            "settings of an older build, or the record removed)");
    }
    return QStringLiteral(
        "its record of them has said so since a copy of that record was found damaged or lost");
}

// The Next Value past every number given out, counting the field's way,
// where the field can hold it.
std::optional<std::int64_t> next_value_past_all(const AutoIncrease& field,
                                                const FieldGiven& given) {
    const std::optional<std::int64_t> past =
        given.ranges.past_all(encoding_of(field), direction_of(field),
                              largest_field_number(field.format, field.byte_count));
    if (!past) return std::nullopt;
    const QString text = padded_next_value(QString::number(*past), field.byte_count, field.format);
    if (encode_auto_increase_value(field, text).refusal) return std::nullopt;
    return past;
}

// The question before numbers given out, or not known to be free, are
// written: `asked` names them.
QString given_out_question(Form& f, const AutoIncrease& field, const FieldGiven& given,
                           const NumberCheck& check, const QString& asked) {
    const QString name = QLatin1String(field_of(field).name);
    const QString settings = QDir::toNativeSeparators(f.settings.real_file_path());
    const QString choose = QStringLiteral(
        " Give these numbers again only where no chip holds them any more; Cancel "
        "numbers no chip.");
    if (check.kind == NumberCheck::Kind::NotKnown) {
        return QStringLiteral(
                   "Which serial numbers of the %1 have been given out from the "
                   "settings file %2 is not known: %3. Chips may hold %4 and the "
                   "numbers after it.")
                   .arg(name, settings, not_known_why(f, given), asked) +
               choose;
    }
    const int direction = direction_of(field);
    const std::optional<std::int64_t> past = next_value_past_all(field, given);
    const QString hint = direction == 0 ? QString()
                         : past
                             ? QStringLiteral(" Counting %1, Next Value %2 is past all of them.")
                                   .arg(direction_word(direction), shown_number(field, *past))
                             : QStringLiteral(
                                   " Counting %1, no Next Value the field can hold is past all of "
                                   "them.")
                                   .arg(direction_word(direction));
    const std::vector<ShownRun> holding = shown_runs(check.holding);
    const std::optional<ShownRun> around =
        holding.empty() ? std::nullopt : std::optional<ShownRun>(holding.front());
    return QStringLiteral(
               "%1 has been given out before, among the numbers %2. The serial "
               "numbers of the %3 given out from the settings file %4 are %5.")
               .arg(asked, ranges_text(field, check.holding), name, settings,
                    ranges_text(field, given.ranges, around)) +
           hint + choose;
}

// `n` and the numbers after it, counting the field's way: what a question
// about a record not known names.
NumberRun from_on(const AutoIncrease& field, std::int64_t n) {
    return direction_of(field) < 0 ? NumberRun{0, n, 1} : NumberRun{n, kLargestNextValue, 1};
}

}  // namespace

GivenAgain given_again_of(const AutoIncrease& field) {
    GivenAgain again = field.given_again;
    again.ranges.join(field.unheard);
    return again;
}

bool give_out_into(const AutoIncrease& field, FieldGiven& given, const NumberRun& numbers) {
    const Encoding encoding = encoding_of(field);
    if (check_numbers(given, encoding, numbers, given_again_of(field)).kind !=
        NumberCheck::Kind::Free)
        return false;
    if (numbers.first == numbers.last) {
        // Counted as the field counts, its numbers make one run.
        given.ranges.add(encoding, numbers.first,
                         std::max<std::int64_t>(std::abs(field.increment), 1));
    } else {
        given.ranges.add(encoding, numbers);
    }
    return true;
}

bool may_give_numbers(Form& f, AutoIncrease& field, const NumberRun& numbers,
                      const QString& asked) {
    const FieldControls& c = field_of(field);
    f.settings.reload();
    GivenNumbers lock;
    QString why;
    if (f.settings.read_failed()) {
        show_refusal(f, unread_numbers(field, f.settings.real_file_path(), f.settings.error()));
        return false;
    }
    if (!read_given(f, lock, why)) {
        show_refusal(f, unread_numbers(field, f.serial_numbers_lock.path(), why));
        return false;
    }
    const FieldGiven given = field_given(f, c, lock);
    // A damaged copy, which the others stand in for, is told and written
    // anew.
    if (given.known && (given.lock_damaged || given.settings_damaged)) keep_records_whole(f);
    const QString named =
        asked.isEmpty() ? QStringLiteral("Next Value %1 of the ") + QLatin1String(c.name) : asked;
    const Encoding encoding = encoding_of(field);
    bool kept_whole = false;
    // Each run of numbers given out that they meet, asked about in turn.
    for (;;) {
        const NumberCheck check = check_numbers(given, encoding, numbers, given_again_of(field));
        if (check.kind == NumberCheck::Kind::Free) return true;
        // A Cancel writes nothing more: the copies of the record hold what
        // this copy read before the question.
        if (!std::exchange(kept_whole, true)) keep_records_whole(f);
        const QString question = given_out_question(f, field, given, check,
                                                    named.arg(shown_number(field, check.number)));
        if (f.dialogs.choice(question, QStringLiteral("Give these numbers again"),
                             auto_increase_title(field)) != platform::Answer::Ok)
            return false;
        if (check.kind == NumberCheck::Kind::NotKnown) {
            field.given_again.not_known.add(encoding, from_on(field, check.number));
        } else {
            field.given_again.ranges.join(check.holding);
        }
    }
}

namespace {

// The number Next Value gives the next chip, asked about: true when it may
// be written.
bool may_give_next_value(Form& f, AutoIncrease& field) {
    const std::optional<std::int64_t> n = next_value_number(read_next_value(field.next_value));
    return !n || !numbered_field_in_use(f, field) || may_give_numbers(f, field, {*n, *n, 1});
}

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
        // Ticked again, its Next Value is judged again and the numbers it
        // would give asked about anew.
        record.next_value_judged = false;
        record.given_again = {};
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
    if (!may_give_next_value(f, record)) {
        record.valid = false;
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

// Judges where the field takes its Next Value from (the box, or the file's
// value another copy or an edit moved on), reading the settings file and
// the record once, and acts on the verdict: goes on, takes the file's value
// over (saying so), or refuses, saying why the file cannot be read. A
// field the model cannot use is never judged.
std::optional<ValueRefusal> judge_stored_next_value(Form& f, AutoIncrease& field) {
    if (!numbered_field_in_use(f, field)) return std::nullopt;
    const FieldControls& c = field_of(field);
    const QString section = QString::fromLatin1(c.section);
    // Inc. as its box holds it now.
    read_auto_increase_controls(f);
    f.settings.reload();
    NextValueFacts facts;
    if (f.settings.read_failed()) facts.file_unread = f.settings.error();
    GivenNumbers lock;
    if (facts.file_unread.isEmpty()) read_given(f, lock, facts.record_unread);
    facts.file = f.settings.stored(section, kStoredNextValue).text();
    if (!facts.file) facts.hidden_by_line = f.settings.line_that_hides(section, kStoredNextValue);
    facts.own = field.stored_next_value;
    platform::Control& next = f.c(c.texts, 2);
    facts.box = next.text();
    facts.box_set = std::exchange(field.next_value_edited, false);
    facts.direction = direction_of(field);
    facts.encoding = encoding_of(field);
    const bool read = facts.file_unread.isEmpty() && facts.record_unread.isEmpty();
    if (read) facts.given = field_given(f, c, lock);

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
        case Kind::GoOn:
        case Kind::TakenOver:
            break;
    }
    // Taken, the numbers' record is whole in both files before anything
    // else: a lock file made anew holds all this copy read.
    keep_records_whole(f);
    // What the file holds now is what this copy last read there.
    field.stored_next_value = facts.file;
    field.stored_increment = f.settings.stored(section, kStoredIncrement).text();
    if (verdict.kind == Kind::GoOn) return std::nullopt;
    next.set_text(verdict.value);
    f.dialogs.message(
        QStringLiteral("Next Value in the settings file %1 has changed since this copy read it "
                       "(an edit, or another copy of the program). Next Value goes on from the "
                       "value the file holds: %2 %3.")
            .arg(QDir::toNativeSeparators(f.settings.real_file_path()), QLatin1String(c.name),
                 verdict.value),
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

// Why a field that was written has no number for the next chip.
QString no_next_number_why(const AutoIncrease& record) {
    const std::optional<std::int64_t> n = next_value_number(read_next_value(record.next_value));
    if (n && record.increment < 0 && *n + record.increment < 0) {
        return QStringLiteral(
                   "Next Value %1 counted down by Inc. %2 gives no next serial number: "
                   "there is none below 0.")
            .arg(record.next_value)
            .arg(record.increment);
    }
    return QStringLiteral("Next Value %1 gives no next serial number.").arg(record.next_value);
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
        record_of(f, *c).stored_increment = f.settings.stored(section, kStoredIncrement).text();
        f.c(c->texts, 3).set_text(f.settings.get(section, kStoredIncrement, "1"));
        const double system = round_half_even(
            leading_number(f.settings.get(section, "numeral_system", "1")).value_or(0));
        f.c(c->options, system >= 0 && system <= 2 ? static_cast<int>(system) : 0).set_value(-1);
        record_of(f, *c).next_value_edited = false;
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
            tell_number_not_written(f, *record);
            return false;
        }
    }
    // A later field's tick that took the numbers anew (their lock file
    // replaced meanwhile) leaves an earlier one to be written again.
    for (AutoIncrease* record : {&f.buffers.code_auto_increase, &f.buffers.data_auto_increase}) {
        if (code_only && !record->is_code()) continue;
        if (f.c(field_of(*record).box).value() == 1 && !record->valid) {
            tell_number_not_written(f, *record);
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
            log_stop(f, *record, step ? step->text : no_next_number_why(*record));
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
