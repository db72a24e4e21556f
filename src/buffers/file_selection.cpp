// File buffers, file selection and loading a file into a buffer.

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "buffers/auto_increase.h"
#include "buffers/buffers_form.h"
#include "buffers/buffers_internal.h"
#include "buffers/image_file.h"
#include "buffers/image_loader.h"
#include "buffers/number_text.h"
#include "download/file_look.h"
#include "platform/system.h"
#include "platform/wait.h"
#include "project/project_commands.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/press.h"
#include "shell/tab_pages.h"
#include "shell/ui_state.h"

namespace vrq {

const char* const kSettingsSection = "Settings";

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The reload's look at the code file and its one read, made on the reload's
// own thread (nothing there is the window's) and read back once it has ended.
struct ReloadRead {
    bool is_file = false;
    ImageFile file;
    platform::WriteCounts counts;
};

const BufferControls kCodeControls{0,
                                   "txtBuffer",
                                   "txtBuffer2",
                                   "Frame7",
                                   "Program File: ",
                                   "txtFileCheckSum",
                                   "txtAP_FileStart",
                                   "cheClearAP_Buffer",
                                   "FilePath"};
const BufferControls kDataControls{1,
                                   "txtDataFlash1",
                                   "tetDataFlash2",
                                   "frmDataFlash",
                                   "Data File: ",
                                   "txtDataFileCheckSum",
                                   "txtDataFileStart",
                                   "cheClearDataBuffer",
                                   "DataFilePath"};

QString stored_path(Form& f, const char* key) {
    return f.settings.get(kSettingsSection, key, platform::program_folder());
}

// Brings the project page of the buffer tab strip to the front.
void show_project_page(Form& f) {
    platform::Control& strip = f.c("TabStrip2");
    const int tab = strip.tab_index(QStringLiteral("Batch_quantity"));
    if (QTabBar* tabs = strip.tab_bar(); tabs && tab >= 0) tabs->setCurrentIndex(tab);
    TabStrip2_click(f);
}

void open_button_click(Form& f, bool code) {
    if (!press_may_run(f, f.c(code ? "comLoadFile" : "comLoadDataFile"), BufferUse::Replaces))
        return;
    const QString path = select_file(f, code ? QStringLiteral("AP") : QStringLiteral("DATA"));
    if (path.isEmpty()) return;
    if (is_project_file_name(path)) {
        show_project_page(f);
        load_project_file(f, path);
        return;
    }
    load_file_into_buffer(f, path, code ? f.buffers.code_file : f.buffers.EEPROM_file);
}

void remember_loaded_file(Form& f, FileBuffer& buffer, const QString& path) {
    const BufferControls& c = controls_of(buffer);
    buffer.project_image.reset();
    (buffer.is_code() ? f.buffers.code_file_path : f.buffers.data_file_path) = path;
    f.c(c.frame).set_caption(QString::fromLatin1(c.caption_prefix) + path);
    f.settings.put(kSettingsSection, c.path_key, path);
}

void write_check_sum_box(Form& f, FileBuffer& buffer) {
    f.c(controls_of(buffer).check_sum_box)
        .set_text(check_sum_text(buffer.check_sum, check_sum_suffix_of(f, buffer)));
}

// The bad-checksum question: the record, then whether to load the file all the same.
bool ask_about_bad_checksum(Form& f, const QString& path, const QString& line) {
    f.dialogs.message(QStringLiteral("The checksum is incorrect:") + kCrLf + kCrLf + line,
                      platform::Buttons::Ok, path);
    const platform::Answer answer = f.dialogs.question(
        QStringLiteral("Not test Checksum any more. Continue loading the file, Please input Y.") +
            kCrLf + kCrLf +
            QStringLiteral("Stop loading the file. Return immediately, please input N"),
        platform::Answer::No);
    return answer == platform::Answer::Yes;
}

}  // namespace

const BufferControls& controls_of(const FileBuffer& buffer) {
    return buffer.is_code() ? kCodeControls : kDataControls;
}

FileBuffer& buffer_of_view(Form& f, int view) {
    return view == 0 ? f.buffers.code_file : f.buffers.EEPROM_file;
}

AutoIncrease& record_of(Form& f, const FileBuffer& buffer) {
    return buffer.is_code() ? f.buffers.code_auto_increase : f.buffers.data_auto_increase;
}

FileBuffer& buffer_of(Form& f, const AutoIncrease& record) {
    return record.is_code() ? f.buffers.code_file : f.buffers.EEPROM_file;
}

QString& check_sum_suffix_of(Form& f, const FileBuffer& buffer) {
    return buffer.is_code() ? f.buffers.code_check_sum_suffix : f.buffers.data_check_sum_suffix;
}

LoadModel current_load_model(const Form& f) {
    const ModelRecord& model = f.chipdb.selected_model;
    const platform::Control* box = f.controls.find(QStringLiteral("txtDevice"));
    const QString name = box ? box->text() : model.MCU_type;
    // The loaders read the code range back from its display, which follows
    // the selected model; without the display they work it out alike.
    const platform::Control* shown = f.controls.find(QStringLiteral("LabISP_reange"), 1);
    const std::int32_t range_end =
        shown ? static_cast<std::int32_t>(leading_hex_value(shown->caption()) & 0xFFFF)
              : shown_code_range_end(model, name);
    return make_load_model(model, name, range_end);
}

void reset_file_buffer(Form& f, int fill_byte, FileBuffer& buffer) {
    std::fill(buffer.data.begin(), buffer.data.end(), static_cast<std::uint8_t>(fill_byte));
    buffer.high_address = 1023;
    buffer.last_address = 1023;
    buffer.low_address = 0;
    buffer.first_address = 0;
    buffer.check_sum = 0;
    buffer.loaded = false;
    buffer.file_cleared_whole = false;
    buffer.project_image.reset();
    ++buffer.image_number;
    if (buffer.is_code()) f.buffers.file_loaded = false;
    const BufferControls& c = controls_of(buffer);
    // The view shows the buffer from its first address on, and its bar
    // stands there too, so the next arrow moves on from what is shown.
    render_hex_view(f, buffer, 0, 991, record_of(f, buffer));
    platform::Control& bar = f.c("vscFile", c.view);
    bar.set_range(0, 64);
    bar.set_value_quietly(0);
    f.c(c.frame).set_caption(QString::fromLatin1(c.caption_prefix));
    f.c(c.check_sum_box).set_text(QString());
}

void set_project_image(Form& f, FileBuffer& buffer, ProjectImage image) {
    QString caption = QStringLiteral("Project: ") + QFileInfo(image.project).fileName();
    if (!image.file_name.isEmpty()) caption += QStringLiteral(" (") + image.file_name + ')';
    f.c(controls_of(buffer).frame).set_caption(caption);
    buffer.project_image = std::move(image);
}

void read_file_load_options(Form& f, FileBuffer& buffer) {
    const BufferControls& c = controls_of(buffer);
    const std::int64_t offset = leading_hex_value(f.c(c.start_box).text());
    buffer.load_offset = static_cast<std::int32_t>(std::min<std::int64_t>(offset, 0x7FFFFFFF));
    buffer.clear_before_load = f.c(c.clear_box).value() != 0;
}

QString select_file(Form& f, const QString& which) {
    const bool code = which == QLatin1String("AP");
    const BufferControls& c = code ? kCodeControls : kDataControls;
    const QString stored = stored_path(f, c.path_key).trimmed();

    platform::FileDialogRequest request;
    request.title = code ? QStringLiteral("Open file ( *.hex or *.bin )")
                         : QStringLiteral("Open Data file ( *.hex or *.bin )");
    request.filter = QStringLiteral(
        "(*.hex, *.bin)|*.hex;*.bin|(*.bin)|*.bin|(*.hex)|*.hex|All Files (*.*)|*.*");
    request.filter_index = 1;
    // The last file preselected in its folder.
    f.dialog_start.point(request, stored, platform::DialogStart::Offer::NameOfPath);
    // The page names the chosen file, and a reload reads it, only once it
    // has loaded (load_file_into_buffer): a refused file changes nothing.
    return f.dialogs.open_file(request);
}

void comLoadFile_Click(Form& f) {
    open_button_click(f, true);
}

void comLoadDataFile_Click(Form& f) {
    open_button_click(f, false);
}

CodeFileReload reload_code_file(Form& f) {
    // The file this window has open. "FilePath" is shared with every other
    // copy of the program, and may name the file another window opened.
    const QString path = f.buffers.code_file_path;
    const auto read = std::make_shared<ReloadRead>();
    CodeFileReload reload;
    {
        // The file system may not answer (an sshfs whose server went away):
        // the file is looked at and read on a thread of its own while the
        // window runs as during a long load, so Stop and a close of the
        // window end the press here. A read of this file that a stopped
        // press left waiting is waited for first: this press reads the file
        // anew. Those stopped presses left on other files, however many, are
        // no concern of this one: each file has a thread of its own.
        const RunningLoad running(f);
        const platform::PointerOverride hourglass(Qt::WaitCursor);
        // Told once no answer has come for a while: a read that goes on
        // piece by piece is no silence.
        auto& reads = f.file_watcher_threads;
        QTimer silence;
        bool silence_told = false;
        QObject::connect(&silence, &QTimer::timeout, [&f, &path, &reads, &silence_told] {
            if (silence_told || reads.silent_ms(path) < platform::kSilenceMsBeforeTelling) return;
            silence_told = true;
            append_log(f, QStringLiteral("The file system of the code file does not answer; the "
                                         "reload waits for it (Stop ends the wait): ") +
                              QDir::toNativeSeparators(path));
        });
        silence.start(platform::kSilenceMsBeforeTelling / 4);
        const auto stopped = [&f] { return f.download.stop_requested || f.shell.window_closing; };
        if (!reads.wait_serving_events(path, stopped)) return reload;
        // Read so that it never waits for a program that holds the file (a
        // file server's lease that is not given back at once), as the file
        // watcher reads it: where this thread watches the file's folder (the
        // watcher's), the path is followed first and the counts kept where
        // they held through the read of that very file, so that a write
        // after the read is another build, whatever its time and size.
        const bool started = reads.start(path, [path, read, how = f.download.watcher.reload_file](
                                                   platform::FileWriteWatch& watch) {
            const auto read_file = [&read, &how](const QString& name) {
                read->is_file = true;
                return how(name);
            };
            BuildRead done = read_as_watched(watch, path, read_file);
            read->file = std::move(done.copy);
            read->counts = done.file.counts;
        });
        if (!started || !reads.wait_serving_events(path, stopped)) return reload;
    }
    if (!read->is_file) {
        f.dialogs.message(QStringLiteral("Can not find the file."));
        return reload;
    }
    reload.stamp = read->file.stamp;
    reload.bytes = read->file.content;
    reload.counts = read->counts;
    reload.result =
        load_read_file_into_buffer(f, path, read->file, f.buffers.code_file, LoadOrigin::Reload);
    return reload;
}

namespace {

// A load of the file at `path`, read here, or as `read` holds it already.
LoadResult load_into_buffer(Form& f, const QString& path, const ImageFile* read, FileBuffer& buffer,
                            LoadOrigin origin) {
    if (path.trimmed().isEmpty()) return LoadResult::NoFile;
    if (window_activity(f).has(WindowActivity::Loading)) return LoadResult::Busy;
    read_file_load_options(f, buffer);

    const ModelRecord& model = f.chipdb.selected_model;
    const std::int64_t scope =
        buffer.is_code() ? model.EEPROM_end
                         : static_cast<std::int64_t>(model.EEPROM_end) - model.EEPROM_start;
    if (buffer.load_offset > scope) {
        f.dialogs.message(QStringLiteral("Start Buffer Address exceeded the valid scope. ") +
                          kCrLf);
        return LoadResult::Refused;
    }

    RunningLoad running(f);
    const platform::PointerOverride hourglass(Qt::WaitCursor);  // while the file loads

    // The whole file is read before anything changes: a file that cannot be
    // read leaves the buffer, its check sum and `file_loaded` as they were.
    QElapsedTimer reading;
    reading.start();
    const ImageFile file = read ? *read : read_image_file(path.trimmed());
    if (window_closed_during_read(f, reading)) return LoadResult::Stopped;
    if (file.status != ImageFile::Read) {
        const QString why =
            file.status == ImageFile::TooBig ? QStringLiteral("The file is too big.") : file.error;
        f.dialogs.message(QStringLiteral("Can not read the file:") + kCrLf + path.trimmed() +
                          kCrLf + why);
        return LoadResult::Unreadable;
    }
    const QByteArray& content = file.content;
    const bool hex = reads_as_hex(path, content);

    // The load works on a copy that replaces the buffer only when it is complete.
    FileBuffer loading = buffer;
    // A file merged into the image keeps no number the field wrote there.
    put_back_covered_bytes(record_of(f, buffer), loading);
    ++loading.image_number;
    if (!f.buffers.file_loaded || loading.clear_before_load) {
        std::fill(loading.data.begin(), loading.data.end(), 0);
        // Sentinels, so the next merge takes the new load's bounds.
        loading.low_address = 0x10FFFF;
        loading.high_address = 0;
        loading.first_address = 0x10FFFF;
        loading.last_address = 0;
    } else {
        loading.low_address = std::min(loading.low_address, loading.first_address);
        loading.high_address = std::max(loading.high_address, loading.last_address);
    }

    RangeOutcome outcome;
    // Where the file's bytes went, before the range rules cut or clear them.
    std::vector<AddressRange> written;
    if (hex) {
        QElapsedTimer since_yield;
        since_yield.start();
        const auto yield = [&since_yield] { let_window_run_if_due(since_yield); };
        const QString title = path.trimmed();
        const HexLoadResult read = load_HEX_image(
            content, loading, model.ISP_end,
            [&f, &title](int, const QString& line) {
                // Nobody is left to answer once the window has gone.
                return !f.shell.window_closing && ask_about_bad_checksum(f, title, line);
            },
            yield);
        // The window closed while the load yielded: it takes nothing, and
        // tells nothing after the window has gone.
        if (read.status == HexLoadResult::Stopped || f.shell.window_closing) {
            return LoadResult::Stopped;
        }
        if (read.status == HexLoadResult::Malformed || read.status == HexLoadResult::NoData) {
            const QString why =
                read.status == HexLoadResult::NoData
                    ? QStringLiteral("It holds no data record.")
                    : QStringLiteral("Line %1: %2").arg(read.line_number).arg(read.reason) + kCrLf +
                          read.line;
            f.dialogs.message(
                QStringLiteral("The file is not a valid Intel HEX file.") + kCrLf + kCrLf + why,
                platform::Buttons::Ok, title);
            return LoadResult::Malformed;
        }
        written = read.stored;
        outcome = apply_range_rules(loading, current_load_model(f), LoaderKind::Hex);
    } else {
        written.push_back(load_BIN_image(content, loading));
        outcome = apply_range_rules(loading, current_load_model(f), LoaderKind::Binary);
    }
    loading.check_sum = held_bytes_sum(loading);
    loading.file_cleared_whole = !holds_any_of(written, outcome, loading.last_address);

    // Complete: the load takes the buffer's place, and the page, the stored
    // path and a later reload name its file.
    buffer = std::move(loading);
    f.buffers.file_loaded = true;
    remember_loaded_file(f, buffer, path.trimmed());
    if (buffer.is_code()) {
        f.buffers.code_file_stamp = file.stamp;
        f.buffers.code_file_bytes = file.content;
    }
    check_sum_suffix_of(f, buffer) = outcome.check_sum_suffix;
    write_check_sum_box(f, buffer);
    const BufferControls& c = controls_of(buffer);
    // The view shows the buffer from its first line: the end of the held
    // range would leave only its last four lines at the top of the box.
    f.c("vscFile", c.view).set_value(0);
    vscFile_Change(f, c.view);

    if (origin == LoadOrigin::ByHand) {
        f.buffers.code_auto_increase.valid = false;
        f.buffers.data_auto_increase.valid = false;
        // A file the user opens switches serial-number writing off until the
        // user ticks it again.
        f.c("cheAuto_Increase").set_value(0);
        f.c("cheData_Auto_Increase").set_value(0);
        read_auto_increase_controls(f);
        update_buffer_view_range(f, buffer);
        cheAuto_Increase_Click(f);
    } else {
        // Switching the fields off here would program the file's own bytes,
        // or the number the other buffer kept, into every further chip. The
        // fresh image lacks only its own field: the job writes it (and
        // stops if it cannot) before the chip is programmed.
        record_of(f, buffer).valid = false;
        update_buffer_view_range(f, buffer);
    }
    buffer.loaded = true;
    show_effective_length(f);

    // What the range rules cut, told once the buffer is complete.
    for (const QString& text : outcome.messages) {
        f.dialogs.message(text, platform::Buttons::Ok, outcome.title);
    }
    running.loaded();
    return LoadResult::Loaded;
}

}  // namespace

LoadResult load_file_into_buffer(Form& f, const QString& path, FileBuffer& buffer,
                                 LoadOrigin origin) {
    return load_into_buffer(f, path, nullptr, buffer, origin);
}

LoadResult load_read_file_into_buffer(Form& f, const QString& path, const ImageFile& file,
                                      FileBuffer& buffer, LoadOrigin origin) {
    return load_into_buffer(f, path, &file, buffer, origin);
}

void update_buffer_view_range(Form& f, FileBuffer& buffer) {
    const AutoIncrease& record = record_of(f, buffer);
    buffer.low_address = std::min(buffer.low_address, buffer.first_address);
    buffer.high_address = std::max(buffer.high_address, buffer.last_address);
    if (record.valid) {
        buffer.high_address = std::max(buffer.high_address, record.address);
        // The byte before the field is its anchor in the view; a field at
        // address 0 has none, and the range never goes below 0.
        const std::int32_t anchor = std::max<std::int32_t>(record.address - record.byte_count, 0);
        buffer.low_address = std::min(buffer.low_address, anchor);
    }
    const int view = controls_of(buffer).view;
    const std::int64_t maximum =
        (static_cast<std::int64_t>(buffer.high_address) - buffer.low_address) / 16 - 3;
    if (maximum >= -32768 && maximum <= 32767) {
        f.c("vscFile", view).set_range(0, static_cast<int>(maximum));
    }
    vscFile_Change(f, view);
}

bool refuse_empty_code_buffer(Form& f) {
    // Asked of the load itself: the range the buffer holds also takes in
    // an earlier file's bytes (Clear Buffer before unticked) and a ticked
    // serial-number field, and would let such a job program them alone.
    if (!f.buffers.code_file.file_cleared_whole) return false;
    f.dialogs.message(
        QStringLiteral("Nothing of the code file lies in the code area, so nothing "
                       "would be programmed. Check Start(HEX) and the model, then "
                       "open the file again."));
    return true;
}

void show_effective_length(Form& f) {
    const auto label = [](const FileBuffer& b, const char* text) {
        QString caption = QString::fromLatin1(text);
        if (b.loaded) caption += QLatin1Char(' ') + QString::number(b.last_address + 1LL);
        return caption;
    };
    f.c("Label7", 1).set_caption(label(f.buffers.code_file, "AP File effective length: "));
    f.c("Label7", 2).set_caption(label(f.buffers.EEPROM_file, "Data File effective length: "));
}

}  // namespace vrq
