#pragma once
// The code and EEPROM buffers as the window uses them: file selection and
// loading, the hex views, Save File and the serial-number fields. The
// buffers and records live in `Form::buffers`.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "buffers/auto_increase.h"
#include "buffers/buffers_state.h"
#include "buffers/image_file.h"
#include "buffers/range_rules.h"
#include "platform/file_write_watch.h"

namespace vrq {

class Form;

// ---- Start-up and events ----

// Connects the buffer controls' events; controls the window does not have
// are skipped, so it may run again once they exist.
void wire_buffers_events(Form& f);

// ---- File buffers and file selection ----

// Clears one buffer and its page: every byte `fill_byte`, addresses 0 and
// 1023, check sum 0, not loaded (the code buffer also clears `file_loaded`),
// no project's image, the view redrawn from 0, the frame caption and
// check-sum box emptied.
void reset_file_buffer(Form& f, int fill_byte, FileBuffer& buffer);
// A project's image has been put into `buffer`: the image belongs to that
// project until a file is loaded into the buffer or it is reset, and the
// page says so with the file name the project recorded for the image:
// "Project: line.VRQ (Program File: D:\work\demo.hex)". Nothing is stored
// as the last file, so a reload never reads the recorded file.
void set_project_image(Form& f, FileBuffer& buffer, ProjectImage image);
// `load_offset` from the page's start-address box, `clear_before_load` from its clear box.
void read_file_load_options(Form& f, FileBuffer& buffer);
// The open dialog for the code file ("AP") or the EEPROM file ("DATA");
// the chosen path, or "" after a cancel. Choosing changes nothing: the page
// caption and the stored path follow a completed load.
QString select_file(Form& f, const QString& which);
void comLoadFile_Click(Form& f);
void comLoadDataFile_Click(Form& f);

enum class LoadResult {
    Loaded,
    NoFile,      // empty path: nothing to do
    Busy,        // another load is running
    Refused,     // the start address lies beyond the model's scope
    Unreadable,  // the file cannot be opened or read
    Malformed,   // a line that is no Intel HEX record, or no data record at all
    Stopped,     // the user would not load a file with a bad checksum
};

// Who asked for a load: the user (an open button) or the program itself,
// reloading the code file before a job or for the file watcher.
enum class LoadOrigin { ByHand, Reload };

// Loads a file into a buffer with the load options, the loader its name or
// content calls for and the model's range rules. `Loaded` makes the file the
// buffer's own: the page caption, "FilePath" or "DataFilePath" and the path
// a reload or the file watcher reads. Anything else changes nothing at all:
// the buffer, its check sum, `file_loaded`, the caption and the paths stay
// as they were.
// A load by hand switches both serial-number fields off until the user ticks
// them again. A reload keeps both boxes as they are: the buffer's field is
// only marked unwritten, so the job writes its next value into the fresh
// image before the chip is programmed, and the other buffer's field (and
// the number it holds) goes on untouched. Either way the number a field
// wrote is no part of the image: a file merged into it (Clear Buffer before
// unticked) gets the bytes the field covered back under its own.
LoadResult load_file_into_buffer(Form& f, const QString& path, FileBuffer& buffer,
                                 LoadOrigin origin = LoadOrigin::ByHand);
// The same with the file's bytes as they were read already (`file`), so
// what was checked of them is what the buffer gets: the file is not read
// again.
LoadResult load_read_file_into_buffer(Form& f, const QString& path, const ImageFile& file,
                                      FileBuffer& buffer, LoadOrigin origin);

// Before a download (the reload box): loads the code file this window has
// open (`code_file_path`, never another window's choice stored under
// "FilePath") into the code buffer as a reload (the serial numbers stay
// switched on), never waiting for another program that holds the file (it
// cannot be read then, and a message says why). The file is looked at and
// read once, on a thread of the reload's own for that file, and that copy
// is loaded: the window waits for it with its events running, as during a
// long load, so a file system that does not answer holds up neither clicks
// nor Stop (after a while the log says it does not answer), and a Stop or a
// close of the window (`stop_requested`, `window_closing`) ends the wait
// with nothing loaded. A read a stopped press left on this file is waited
// for first; one left on another file is not. Part of a press: a Stop
// before it counts.
struct CodeFileReload {
    // Loaded once the buffer holds the file read; anything else after
    // "Can not find the file.", a load that failed or was refused, or a
    // Stop or a close in the wait (the caller stops then).
    LoadResult result = LoadResult::NoFile;
    // The file as it stood when it was read, where it was read, and the
    // bytes read.
    std::optional<FileStamp> stamp;
    QByteArray bytes;
    // What the watch of the file's folder (the file watcher's) counted as
    // the file was read; no watch (number 0) where it was not watched, or a
    // write moved the counts during the read.
    platform::WriteCounts counts;

    // Whether the buffer holds the file read.
    explicit operator bool() const { return result == LoadResult::Loaded; }
};
CodeFileReload reload_code_file(Form& f);

// Merges the last load and the valid serial-number field into the held
// range, sets the scroll range and redraws the view.
void update_buffer_view_range(Form& f, FileBuffer& buffer);
// Refreshes both effective-length labels.
void show_effective_length(Form& f);
// Refuses a job that programs chips (or a board, or a project) from the
// code buffer, with a message, while the buffer holds nothing of the code
// file last loaded: the range rules cut or cleared all of it
// (`file_cleared_whole`), as where it was put wholly past the code area.
// Such a job would program no byte of the file, only what else the buffer
// holds (zeros, an earlier file, a serial number), yet count each chip as a
// success. A press that reloads the file asks after its reload. True when
// refused.
bool refuse_empty_code_buffer(Form& f);

// The model facts the range rules use, from the selected model, the model
// box and the code-range display.
LoadModel current_load_model(const Form& f);

// ---- Hex views ----

// Redraws view 0 (code) or 1 (EEPROM) at its scroll bar's position.
void vscFile_Change(Form& f, int index);
// After the layout: a view whose box now holds more lines than it drew
// draws them, leaving its caret and the focus where they are.
void fit_hex_views(Form& f);
// Paging and line scrolling (PageUp, PageDown, Up, Down).
void hex_view_key_down(Form& f, int key_code, int shift, FileBuffer& buffer);
// The in-place edit of one hex digit. Every character key is swallowed;
// control keys (below 32: Ctrl+C, Ctrl+A ...) are left to the view.
void hex_edit_key_press(Form& f, int& key_ascii, FileBuffer& buffer);
// Moves the caret of a display box on to the next hex digit and selects it.
void hex_view_snap_caret(Form& f, FileBuffer& buffer);
// Timer11: the edit confirmation has run out.
void Timer11_Timer(Form& f);

// ---- Save File ----

void comStoreFile_Click(Form& f);
// Enables Save File while both the start and the length box hold a text.
void txt_Start_Address_Change(Form& f);

// ---- Serial numbers ----

void read_auto_increase_controls(Form& f);
// 0 when the field fits its buffer (then `valid`), -1 after a message.
int check_auto_increase(Form& f, AutoIncrease& record);
// Writes `next_value` into the field's buffer; false after a message (a
// value the field can not hold, or an Inc. of 0).
bool write_auto_increase_value(Form& f, AutoIncrease& record);
// Raises the next-value box by the increment box (when `valid`); false,
// with the box left as it is, when they give no next number.
bool advance_auto_increase(Form& f, AutoIncrease& record);
// Scrolls the field's view so the field comes into sight, and redraws it.
void show_auto_increase_field(Form& f, AutoIncrease& record);
void load_auto_increase_settings(Form& f);
// The serial numbers of the settings file belong to one copy of the program
// at a time: this one takes them unless another copy holds them (then the
// refusal, with `record`'s title), and keeps them while either field is
// ticked. Taking them goes on from the box, or from the file's Next Value
// where another copy or an edit moved it on (counting this copy's way) to a
// number not given out while the box still shows what this copy read, with
// a message that says so. A field the model cannot use is never judged. A
// settings or lock file that cannot be read refuses the take, saying so. A
// lock file removed or replaced while this copy held it is taken anew. The
// tick of either field and the off-line board take them; every other press
// does through the tick, and checks the lock before each chip. Where the
// settings lie on a file system that other machines share or that is seen
// through another view, a box says once that two copies there cannot be
// kept apart.
std::optional<ValueRefusal> take_serial_numbers(Form& f, const AutoIncrease& record);
// The lock file of the serial numbers: beside the file the settings are
// really written to, so that every path to that file (a link, a linked
// folder) meets one lock.
QString serial_numbers_lock_path(const Form& f);
// The one question asked of every number before it is written (the tick,
// each chip, the off-line board): has any of `numbers` been given out from
// these settings, by any copy of the program, whatever set Next Value? The
// record is read anew from both of its copies. Where one has, or where
// which numbers were given out is not known, a box names the first such
// number (`asked`: how the box names it, the field's Next Value when
// empty) and the numbers given out, with the Next Value past all of them
// counting the way Inc. does; only "Give these numbers again" goes on
// (those numbers are not asked about again while the field stays ticked).
// False for Cancel, or after a message where the record cannot be read.
bool may_give_numbers(Form& f, AutoIncrease& field, const NumberRun& numbers,
                      const QString& asked = QString());
// The numbers an off-line board gives its chips (by field: code, EEPROM;
// nothing for a field it does not number) are recorded as given out before
// the board hears them. False after a message and a line in the log when
// the settings file or the lock file cannot keep them.
bool record_board_numbers(Form& f, const std::array<std::optional<NumberRun>, 2>& numbers);

// The serial numbers of one chip's turn. Before the chip is sent anything,
// each ticked field's number is asked about (may_give_numbers), and the
// settings file is given the number after it, lasting (on the disk, its
// name too), with the chip's numbers recorded as given out there and then
// in the lock file, so that no number reaches a chip unless the files keep
// it spent: a restart, or another copy of the program, goes on after it. A
// programmed chip's turn writes nothing more for its numbers (the success
// counter is stored on its own): the file holds the numbers its boxes move
// on to. A chip that does not end programmed (it failed, or was stopped)
// gives its numbers back when the turn ends: they leave the record, and
// the file gets the boxes' Next Value again. Either write goes to the file
// only while it still holds what this copy stored last and this copy holds
// the numbers; otherwise nothing is written, this copy lets go of the
// numbers, and the next tick or press goes on from the file's Next Value
// and says so.
class ChipSerialNumbers {
  public:
    // `code_only` for the ISP DEMO page, which numbers the code field alone.
    explicit ChipSerialNumbers(Form& f, bool code_only = false);
    ~ChipSerialNumbers();
    ChipSerialNumbers(const ChipSerialNumbers&) = delete;
    ChipSerialNumbers& operator=(const ChipSerialNumbers&) = delete;
    // False, after a message or a line in the log, when a number may not be
    // given or the settings file cannot keep it: no chip may be programmed.
    bool kept() const { return kept_; }

  private:
    void reserve(bool code_only);
    void give_back_unless_programmed();

    Form& f_;
    bool kept_ = true;
    // The files hold `after_chip_`, the boxes' Next Values once the chip is
    // programmed, and `numbers_` as given out (`added_` where the record
    // did not hold them yet); `first_` is the first field that numbers.
    bool reserved_ = false;
    std::array<QString, 2> after_chip_;
    std::array<std::optional<std::int64_t>, 2> numbers_;
    std::array<Encoding, 2> encodings_{};
    std::array<bool, 2> added_{};
    const AutoIncrease* first_ = nullptr;
};
// Ticked, they take the serial numbers and check the field (its position,
// value and step) before anything changes, then pad the next-value box to
// the format's width, store the settings and write the number; unticked,
// they put back the bytes the field covered in the buffer's current image,
// and let the numbers go once both fields are off.
void cheAuto_Increase_Click(Form& f);
void cheData_Auto_Increase_Click(Form& f);

// Before a programming job (Download, Re-Download, the self-defined Send;
// the ISP DEMO download passes `code_only`): writes every ticked field that
// is not yet written. False, with a message and a line in the log, when a
// ticked field cannot be written: the job must not start.
bool auto_increase_before_job(Form& f, bool code_only = false);
// The same before each further chip of a job, for the ticked fields alone:
// the boxes of an unticked field stay as the busy window has them.
bool auto_increase_before_chip(Form& f, bool code_only = false);

// After each chip programmed successfully: advances every valid field,
// shows and stores the new number and writes it. The ISP DEMO path passes
// `code_only` (then only while the code box is ticked). False, with a line
// in the log, when a new number cannot be written (it stands in Next Value,
// where the next tick or press refuses it), or not stored (also with a
// message): no further chip may follow.
bool auto_increase_after_chip(Form& f, bool code_only = false);

}  // namespace vrq
