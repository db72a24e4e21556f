#include "project/project_commands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <utility>

#include "buffers/auto_increase.h"
#include "buffers/buffers_form.h"
#include "buffers/number_text.h"
#include "options/option_binding.h"
#include "options/option_reader.h"
#include "options/option_states.h"
#include "options/option_tables.h"
#include "platform/system.h"
#include "project/project_file.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/model_selection.h"
#include "shell/press.h"
#include "shell/ui_state.h"

namespace vrq {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kCodeFileNameKey = QStringLiteral("File_Name");
const QString kDataFileNameKey = QStringLiteral("Dtat_File_Name");
const QString kDataSerialBoxKey = QStringLiteral("Data_Increase_Enable");
const QString kFilter = QStringLiteral("*.VRQ |*.VRQ|All Files (*.*)|*.*");
// Far more than the largest project file (two full images as hex).
constexpr qint64 kLargestProjectFile = 4LL * 1024 * 1024;

// The dialog of Open and Save Project File: the project folder, or the
// folder of the project last opened or saved (the folder that holds it,
// where that is gone), offering the project's name.
platform::FileDialogRequest project_dialog(Form& f, const QString& title) {
    platform::FileDialogRequest request;
    request.title = title;
    request.filter = kFilter;
    request.filter_index = 1;
    const QString name = f.c("texBatchFileName").text().trimmed();
    const QFileInfo info(name);
    QString folder = project_folder();
    request.file_name = name;
    if (!name.isEmpty() && info.isAbsolute()) {
        folder = info.absolutePath();
        request.file_name = info.fileName();
    }
    f.dialog_start.point(request, folder, platform::DialogStart::Offer::KeptName);
    return request;
}

// Bytes 0 to the buffer's high address.
std::vector<std::uint8_t> image_of(const FileBuffer& buffer) {
    const std::int32_t high = std::clamp(buffer.high_address, 0, buffer.last_index());
    return std::vector<std::uint8_t>(buffer.data.begin(), buffer.data.begin() + high + 1);
}

// A header line's value. The file name lines keep what the project that
// filled a buffer recorded, as long as the buffer holds that project's
// image; the frames themselves name the project too.
QString header_value(Form& f, const QString& key) {
    const FileBuffer* buffer = key == kCodeFileNameKey   ? &f.buffers.code_file
                               : key == kDataFileNameKey ? &f.buffers.EEPROM_file
                                                         : nullptr;
    if (buffer && buffer->project_image) return buffer->project_image->file_name;
    return get_common_control_value(f, key);
}

ProjectContent project_content(Form& f) {
    ProjectContent content;
    for (int r = 0; r < option_table_span(kGeneralControlsTable); ++r) {
        const OptionRow* row = option_row(f.options, kGeneralControlsTable, r);
        content.header.push_back({row->key, header_value(f, row->key)});
    }
    read_option_controls(f);
    const int series = f.chipdb.selected_model.series;
    const int table = option_table_for_series(series);
    for (const QString& key : project_option_keys()) {
        if (table != kNoOptionTable && has_option_key(f.options, table, key)) {
            content.options.push_back({key, get_option_value(f.options, series, key)});
        }
    }
    content.code = image_of(f.buffers.code_file);
    if (f.buffers.EEPROM_file.loaded) content.eeprom = image_of(f.buffers.EEPROM_file);
    return content;
}

// The whole file, or false after a message (none once the window closed
// during the read).
bool read_whole_file(Form& f, const QString& path, QByteArray& bytes) {
    QElapsedTimer reading;
    reading.start();
    QFile file(path);
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else if (file.size() > kLargestProjectFile) {
        problem = QStringLiteral("The file is too big.");
    } else {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) problem = file.errorString();
    }
    if (window_closed_during_read(f, reading)) return false;
    if (problem.isEmpty()) return true;
    f.dialogs.message(QStringLiteral("Can not read the project file:") + kCrLf + path + kCrLf +
                      problem);
    return false;
}

QString fault_message(const ProjectRead& read) {
    switch (read.fault) {
        case ProjectFault::OldVersion:
            return QStringLiteral(
                "Sorry, the current program does not support Ver1.1 project files.");
        case ProjectFault::NoModel:
            return QStringLiteral("Can not find the MCU type: (the project file names no model)");
        case ProjectFault::UnknownModel:
            return QStringLiteral("Can not find the MCU type: ") + read.model;
        case ProjectFault::NoEnd:
            return QStringLiteral(
                "The project file is not complete: it has no \"END\" line and no code image.");
        case ProjectFault::Incomplete:
            return QStringLiteral(
                "The project file is not complete: it ends before the end of its images.");
        case ProjectFault::CodeImage:
            return QStringLiteral("The check sum of code file is incorrect.");
        case ProjectFault::EEPROMImage:
            return QStringLiteral("The check sum of EEPROM file is incorrect.");
        case ProjectFault::None:
            break;
    }
    return QString();
}

bool is_check_sum_key(const QString& key) {
    return key == QLatin1String("File_Check_Sum") || key == QLatin1String("Dtat_File_CheckSum");
}

// Writes a value from the file into the control its row names, when the
// value is one that control can hold: a check box takes "0" or "1", an
// option button is selected by "True" (the "True" of its partner clears
// it), a list takes an index inside the list, a check-sum box a check sum.
// Captions are the program's own and are never written from a file (the
// file names are kept as data instead, see put_image).
bool apply_stored_value(Form& f, int table, int row_number, const QString& value) {
    const OptionRow* row = option_row(f.options, table, row_number);
    platform::Control* control = row ? find_row_control(f, *row) : nullptr;
    if (!control) return false;
    if (!is_list_index_key(row->key)) {
        if (row->property == QLatin1String("Value")) {
            const bool box = control->kind() == platform::Kind::CheckBox &&
                             (value == QLatin1String("0") || value == QLatin1String("1"));
            const bool button =
                control->kind() == platform::Kind::OptionButton && value == QLatin1String("True");
            if (!box && !button) return false;
        } else if (row->property == QLatin1String("Text")) {
            static const QRegularExpression kCheckSum(QStringLiteral("^([0-9A-Fa-f]+H)?$"));
            if (is_check_sum_key(row->key) && !kCheckSum.match(value).hasMatch()) return false;
        } else {
            return false;
        }
    }
    return restore_row_value(f, table, row_number, value);
}

// Keeps a buffer's check sum in step with its box, so an edit in the hex
// view goes on from the sum the project shows.
void take_check_sum_from_box(Form& f, FileBuffer& buffer, QString& suffix, const char* key) {
    const QString text = get_common_control_value(f, QString::fromLatin1(key));
    buffer.check_sum = static_cast<std::uint32_t>(leading_hex_value(text));
    const qsizetype h = text.indexOf(QLatin1Char('H'));
    if (h >= 0) suffix = text.mid(h);
}

// The value of the last row with `key`: a later line overrules an earlier
// one, as it does when the rows are applied in order.
QString last_value(const std::vector<KeyedLine>& rows, const QString& key) {
    QString value;
    for (const KeyedLine& row : rows) {
        if (row.key == key) value = row.value;
    }
    return value;
}

// Puts a project's image into a buffer, which then names where it came from.
void put_image(Form& f, FileBuffer& buffer, const std::vector<std::uint8_t>& image,
               ProjectImage source) {
    std::copy(image.begin(), image.end(), buffer.data.begin());
    ++buffer.image_number;
    const auto last = static_cast<std::int32_t>(image.size()) - 1;
    buffer.low_address = 0;
    buffer.high_address = last;
    buffer.last_address = last;
    buffer.loaded = true;
    update_buffer_view_range(f, buffer);
    set_project_image(f, buffer, std::move(source));
}

// Applies a project that has passed every check. False only when the model
// cannot be applied after all (its lookup has said so; nothing changed).
bool apply_project(Form& f, const QString& project, const ProjectRead& read) {
    if (!apply_model(f, read.model)) return false;
    // The next Open and Save Project File start from this project.
    f.c("texBatchFileName").set_text(project);
    f.c("Label2", 6).set_caption(QStringLiteral("MCU Type: ") + f.c("txtDevice").text());

    // The serial-number boxes are filled before their check box is ticked,
    // and the images are in place by then, so the check and the number it
    // writes work on the project's own values.
    f.c("cheAuto_Increase").set_value(0);
    f.c("cheData_Auto_Increase").set_value(0);
    // Each check box is ticked once, with the last value the file gives it:
    // a file that ticks and unticks a box line after line checks (and warns
    // about) its serial number once.
    std::map<int, QString> ticks;  // general-table row -> value
    const int series_table = option_table_for_series(f.chipdb.selected_model.series);
    for (const KeyedLine& line : read.rows) {
        const int general = find_option_row(f.options, kGeneralControlsTable, line.key);
        if (general >= 0) {
            const OptionRow* row = option_row(f.options, kGeneralControlsTable, general);
            const platform::Control* control = find_row_control(f, *row);
            if (control && control->kind() == platform::Kind::CheckBox) {
                // A model without an EEPROM buffer has no data serial number:
                // its box stays unticked, as the window keeps it for such a
                // model (a ticked one would refuse every download).
                if (line.key != kDataSerialBoxKey || has_EEPROM_buffer(f))
                    ticks[general] = line.value;
            } else {
                apply_stored_value(f, kGeneralControlsTable, general, line.value);
            }
        }
        const int option = find_option_row(f.options, series_table, line.key);
        if (option >= 0) apply_stored_value(f, series_table, option, line.value);
    }

    put_image(f, f.buffers.code_file, read.code,
              {project, last_value(read.rows, kCodeFileNameKey)});
    take_check_sum_from_box(f, f.buffers.code_file, f.buffers.code_check_sum_suffix,
                            "File_Check_Sum");
    if (read.eeprom) {
        put_image(f, f.buffers.EEPROM_file, *read.eeprom,
                  {project, last_value(read.rows, kDataFileNameKey)});
        take_check_sum_from_box(f, f.buffers.EEPROM_file, f.buffers.data_check_sum_suffix,
                                "Dtat_File_CheckSum");
    }
    for (const auto& [row, value] : ticks) apply_stored_value(f, kGeneralControlsTable, row, value);
    // A project saved with a field on carries that field's number in its
    // image, and a chip may hold it already: switched off, the field leaves
    // the erased state there instead.
    if (f.c("cheAuto_Increase").value() == 1)
        cover_auto_increase_field_as_erased(f.buffers.code_auto_increase, f.buffers.code_file);
    if (read.eeprom && f.c("cheData_Auto_Increase").value() == 1)
        cover_auto_increase_field_as_erased(f.buffers.data_auto_increase, f.buffers.EEPROM_file);
    f.buffers.file_loaded = true;
    show_effective_length(f);

    // Asked while the window is still busy: nothing starts from the box.
    if (f.c("cheAuto_Increase").value() == 1 || f.c("cheData_Auto_Increase").value() == 1) {
        f.dialogs.message(QStringLiteral("The project file has atomatic increment function. ") +
                          kCrLf +
                          QStringLiteral("Please check the next value whether it is correct or "
                                         "not(10 base)."));
    }
    comLockOptions_click(f);
    f.project.project_locked = true;
    return true;
}

bool open_project(Form& f, const QString& path) {
    QByteArray bytes;
    if (!read_whole_file(f, path, bytes)) return false;
    const ProjectRead read =
        read_project_file(bytes, f.chipdb.chip_table, f.buffers.code_file.data.size(),
                          f.buffers.EEPROM_file.data.size());
    if (read.old_format) {
        f.dialogs.message(
            QStringLiteral("What you are using is an old project file, carefully check each "
                           "options please."));
    }
    if (read.fault != ProjectFault::None) {
        f.dialogs.message(fault_message(read));
        return false;
    }
    return apply_project(f, path, read);
}

}  // namespace

QString project_folder() {
    return QDir(platform::program_folder()).filePath(QStringLiteral("VRQ_Project"));
}

void comSaveBatchFile_click(Form& f) {
    if (!press_may_run(f, f.c("comSaveBatchFile"))) return;
    if (!f.buffers.file_loaded) {
        f.dialogs.message(QStringLiteral("Please open code file."));
        return;
    }
    // A project keeps the image, not the load that left nothing of its file
    // in it: opened, it would program what the file did not give.
    if (refuse_empty_code_buffer(f)) return;
    // The project folder is made before the dialog, so it is there even
    // when the user cancels: from a thread of its place's own, as its file
    // system may not answer, and apart from the look at where the dialog
    // starts, which may be another place whose file system does not answer.
    if (!f.dialog_start.make_folder(project_folder())) {
        append_log(f, QStringLiteral("The project folder cannot be made now, its file system does "
                                     "not answer: ") +
                          QDir::toNativeSeparators(project_folder()));
    }
    QString path =
        f.dialogs.save_file(project_dialog(f, QStringLiteral("保存工程文件 *.VRQ"))).trimmed();
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".VRQ");
        // The dialog asked about the name as typed, not about this one.
        if (QFileInfo::exists(path) &&
            f.dialogs.message(path + kCrLf + QStringLiteral("already exists. Replace it?"),
                              platform::Buttons::YesNo) != platform::Answer::Yes) {
            return;
        }
    }
    QString error;
    if (!platform::write_file_atomically(path, project_file_text(project_content(f)), &error)) {
        f.dialogs.message(QStringLiteral("Can not save the project file:") + kCrLf + path + kCrLf +
                          error);
        return;
    }
    // Named only once written: the next Save must not offer a file that is not there.
    f.c("texBatchFileName").set_text(path);
}

void comOpenBatchFile_click(Form& f, int index) {
    if (!press_may_run(f, f.c("comOpenBatchFile", index), BufferUse::Replaces)) return;
    const QString path =
        f.dialogs.open_file(project_dialog(f, QStringLiteral("Open Project File *.VRQ")));
    if (path.trimmed().isEmpty()) return;
    load_project_file(f, path);
}

void load_project_file(Form& f, const QString& path) {
    const WindowActivities now = window_activity(f);
    if (now.blocks_operations() || now.has(WindowActivity::Loading)) return;
    const QString name = path.trimmed();
    // Busy while the project is applied: no download, Test Option or file
    // watcher runs on a half-applied project.
    RunningLoad load(f);
    // The focus goes back where the press found it, as after a job, before a
    // press that waited for the load runs.
    const FocusReturn focus(&f.window);
    {
        const BusyWindow busy(f);
        if (open_project(f, name)) load.loaded();
    }
    if (!f.shell.window_closing) focus.give_back();
}

void comLockOptions_click(Form& f) {
    set_ui_state(f, 2);
}

void comUnlockOptions_click(Form& f) {
    // The idle state enables the model box, the file controls and the
    // serial-number controls as the model allows.
    f.project.project_locked = false;
    set_ui_state(f, 0);
}

void relock_project_options(Form& f) {
    if (f.project.project_locked) comLockOptions_click(f);
}

void wire_project_events(Form& f) {
    using platform::Event;
    for (int i = 0; i <= 1; ++i) {
        f.c("comOpenBatchFile", i).on(Event::Click, [&f, i] { comOpenBatchFile_click(f, i); });
    }
    f.c("comSaveBatchFile").on(Event::Click, [&f] { comSaveBatchFile_click(f); });
    f.c("comLockOptions").on(Event::Click, [&f] { comLockOptions_click(f); });
    f.c("comUnlockOptions").on(Event::Click, [&f] { comUnlockOptions_click(f); });
}

}  // namespace vrq
