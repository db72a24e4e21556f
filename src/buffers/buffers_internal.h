#pragma once
// What the buffer procedures share among themselves: which controls belong
// to which buffer, and the log line.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "buffers/buffers_state.h"
#include "platform/settings_store.h"

namespace platform {
class Control;
}

namespace vrq {

class Form;

// The controls of one buffer's page and view.
struct BufferControls {
    int view;                    // 0 code, 1 EEPROM: the index of vscFile
    const char* drawing;         // hidden drawing box
    const char* display;         // the hex view the user sees
    const char* frame;           // the page frame
    const char* caption_prefix;  // its caption before the file's path
    const char* check_sum_box;
    const char* start_box;  // load offset
    const char* clear_box;  // "Clear Buffer before"
    const char* path_key;   // settings key of the last path
};

const BufferControls& controls_of(const FileBuffer& buffer);
FileBuffer& buffer_of_view(Form& f, int view);
AutoIncrease& record_of(Form& f, const FileBuffer& buffer);
FileBuffer& buffer_of(Form& f, const AutoIncrease& record);
QString& check_sum_suffix_of(Form& f, const FileBuffer& buffer);

// Draws the window `from` to `to` of the buffer into its drawing box,
// records where the field stands and copies the text into the display box.
void render_hex_view(Form& f, const FileBuffer& buffer, std::int64_t from, std::int64_t to,
                     AutoIncrease& record);

extern const char* const kSettingsSection;

// ---- Serial numbers (auto_increase_form.cpp) ----

// The texts of both next-value boxes, the code field's first.
std::array<QString, 2> next_value_boxes(Form& f);
// What a store of the serial numbers came to, and why it failed.
struct StoredNumbers {
    platform::SettingsStore::Written written = platform::SettingsStore::Written::Yes;
    QString file;  // the file it failed at
    QString why;
    bool unread = false;  // reading it failed (else writing)
    // Not written as asked, yet the settings file holds the Next Values of
    // the numbering fields as put (its folder not synced, say).
    bool in_place = false;
};
// How a store changes a numbering field's record of the numbers given out,
// as every copy of it holds it under the settings file's write lock; false
// where it finds a number it would give out given out meanwhile: nothing is
// written then.
using RecordChange = std::function<bool(const AutoIncrease& field, FieldGiven& given)>;
// Gives out `numbers` of `field` into its record: true unless one of them
// is given out and not among those the field may give again.
bool give_out_into(const AutoIncrease& field, FieldGiven& given, const NumberRun& numbers);
// How the field writes its numbers into a chip.
Encoding encoding_of(const AutoIncrease& field);
// The numbers the field may write though given out: those the user chose
// to give again, and those no chip took that this copy could not give back.
GivenAgain given_again_of(const AutoIncrease& field);
// Stores the settings of the fields the model can use (the EEPROM field
// only where it has an EEPROM buffer) as their boxes hold them, while this
// copy holds the serial numbers: for the fields that number chips,
// `next_values` (code field, EEPROM field) for Next Value, where the file
// still holds the Next Value this copy last read or wrote (compared under
// the file's write lock); for the others, Next Value and Inc. where the
// file still holds what this copy last read or wrote. Lasting for a number
// a chip is about to hear. The record of the numbers given out, as every
// copy of it holds it and changed by `change`, goes with them into the
// settings file and then into the lock file; numbers given back
// (`gives_back`) leave the lock file first.
StoredNumbers store_auto_increase_settings(Form& f, const std::array<QString, 2>& next_values,
                                           platform::Durability durability,
                                           const RecordChange& change = {},
                                           bool gives_back = false);
// Whether the model can use the field: the code field always, the EEPROM
// field where the model has an EEPROM buffer.
bool numbered_field_in_use(const Form& f, const AutoIncrease& record);
// Whether the field numbers chips under this copy's hold of the serial
// numbers: of use to the model, ticked, and its Next Value judged since the
// numbers were taken. Only such a field's Next Value is stored and recorded.
bool field_numbers_chips(Form& f, const AutoIncrease& record);
// Lets go of the serial numbers: both fields are judged and written anew
// before any chip.
void let_go_of_serial_numbers(Form& f);
// The box and the log line of numbers the settings file cannot keep, or
// cannot be read for; `stop` for a job, which this ends.
void refuse_unstored_numbers(Form& f, const AutoIncrease& record, bool stop,
                             const StoredNumbers& stored);
// The log line of a job that stops before the field's number is written.
void tell_number_not_written(Form& f, const AutoIncrease& record);
// A give-back of a chip's numbers that the files did not take: the log
// names the file and why. The numbers stay this copy's, and the file keeps
// the later ones, so a restart leaves them out.
void tell_numbers_not_given_back(Form& f, const AutoIncrease& record, const StoredNumbers& stored);
// The file no longer holds what this copy stored, or holds a number it was
// about to give as given out, or the numbers are no longer this copy's:
// the log says so and `what` follows, the numbers are
// let go and both fields are written anew before any chip, from the file's
// Next Value once this copy takes the numbers again.
void let_go_of_changed_numbers(Form& f, const AutoIncrease& record, const QString& what);
// After a programmed chip whose fields have moved on (`record` the first):
// the file holds the new Next Values since the chip's turn began; they are
// written only where the boxes went elsewhere. False after a message and a
// line in the log when they could not be.
bool keep_advanced_numbers(Form& f, const AutoIncrease& record);

}  // namespace vrq
