/*
 * Builds the erase frame from the chosen model, the boot loader's letter and version, the device
 * name in txtDevice, the code file's top address, the plan and the option bytes, sends it, and
 * waits for the chip. Newer loaders only go on if the handshake reply showed them ready, get one
 * frame and check the reply's status byte. Older loaders get the same frame up to three times on
 * the ISP port. Either way the result is left in reply_ready for the caller.
 */
#include "download/erase.h"

#include <QDateTime>

#include "chipdb/chipdb_form.h"
#include "download/erase_frames.h"
#include "download/link_limits.h"
#include "link/firmware_steps.h"
#include "link/port_control.h"
#include "options/rc_report.h"
#include "platform/wait.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/waits.h"

namespace vrq {

namespace {

constexpr int kNewerEraseMs = 10000;
constexpr int kOlderEraseMs = 5000;
constexpr int kOlderEraseTries = 3;
constexpr int kEraseReadyCode = 0x84;

// The sector count goes by the name typed in txtDevice, not by the model record, while the series
// and checksum width come from the selected model.
Bytes erase_frame(Form& f) {
    const ModelRecord& model = f.chipdb.selected_model;
    const QString& letter = f.link.firmware_letter;
    const QString& version = f.link.firmware_version;
    const int count = erase_sector_count(letter, version, f.c(QStringLiteral("txtDevice")).text(),
                                         f.buffers.code_file.high_address);
    EraseRangeInputs in;
    in.firmware_letter = letter;
    in.series_11_to_13 = is_series_11_to_13(f);
    in.extended_AP = model.extended_AP;
    in.AP_end = model.AP_end;
    in.chip_option_bytes = f.options.chip_option_bytes;
    const EraseRange range = erase_range(f.download.download_job, in);
    return build_erase_frame(letter, version, model.series, model.checksum16, count, range);
}

}  // namespace

// reply_ready is cleared first, so a reply left over from an earlier frame is not counted; a Stop
// or a timeout returns false.
bool wait_erase_reply(Form& f, int ms) {
    f.link.reply_ready = false;
    platform::wait_until([&f] { return f.download.stop_requested || f.link.reply_ready; }, ms);
    return f.link.reply_ready;
}

void erase_MCU(Form& f) {
    const QString erasing = QStringLiteral("We are erasing MCU flash...");
    f.download.start_time = QDateTime::currentDateTime();

    if (f.chipdb.selected_model.newer_loader) {
        // If the loader is not ready, only the log line is written and no frame is sent;
        // reply_ready false makes the caller report the failure.
        if (f.download.connection_reply_code != kEraseReadyCode) {
            append_log(f, erasing);
            f.link.reply_ready = false;
            return;
        }
        reset_link(f);
        tell_with_next_frame(f, erasing);
        write_frame(f, erase_frame(f));
        if (!wait_erase_reply(f, kNewerEraseMs)) return;
        // A reply whose byte at index 3 is not 00h counts as a failed erase.
        if (f.link.reply_buffer[3] != 0x00) {
            f.link.reply_ready = false;
            return;
        }
        f.download.erase_time_text = elapsed_time_text(f);
        append_log_text(f,
                        QStringLiteral(" ( ") + f.download.erase_time_text + QStringLiteral(" )"));
        // A reply_count beyond the buffer is cut to kReplyBufferSize, so the RC check reads only
        // bytes the buffer holds.
        const int held = std::min(f.link.reply_count, kReplyBufferSize);
        if (enable_disp_RC_frequency(1, f.link.firmware_version, f.link.reply_buffer.data(), held))
            show_factory_serial_number(f);
        f.link.reply_ready = true;
        return;
    }

    open_ISP_port(f);
    reset_link(f);
    // Built once before the loop, so every try sends the same bytes.
    const Bytes frame = erase_frame(f);
    tell_with_next_frame(f, erasing);
    for (int attempt = 0; attempt < kOlderEraseTries && !f.download.stop_requested; ++attempt) {
        f.link.ISP_receive_enabled = true;
        delay_ms(5);
        write_frame(f, frame);
        delay_ms(3);
        platform::wait_until([&f] { return f.download.stop_requested || f.link.reply_ready; },
                             kOlderEraseMs);
        // Unlike the newer path, the duration goes only to the log and not into erase_time_text.
        if (f.link.reply_ready) {
            append_log_text(f, QStringLiteral(" ( ") + elapsed_time_text(f) + QStringLiteral(" )"));
            delay_ms(100);
            return;
        }
    }
    // Reached after three unanswered tries or a Stop.
    delay_ms(100);
    f.link.reply_ready = false;
}

}  // namespace vrq
