/*
 * Programs the loaded code image, and the EEPROM image where one is loaded, into the selected
 * chip. program_code logs the start and has program_ranges pick the address ranges from the chip
 * series and the loaded buffers. Each range goes through program_range, which walks it in chip
 * blocks with up to kTries attempts per block and moves the progress bar and the kilobyte label.
 * program_block sends a block as one frame or as PC-sized frames, and send_block sends each frame,
 * waits for the reply or Stop, and checks the echo. Once every range succeeds, newer loaders get a
 * closing command whose confirmed reply sets program_ok.
 */
#include "download/program.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "chipdb/chipdb_form.h"
#include "download/block_frames.h"
#include "download/download_rules.h"
#include "download/link_limits.h"
#include "download/stop.h"
#include "link/firmware_steps.h"
#include "link/port_control.h"
#include "link/senders.h"
#include "options/option_numbers.h"
#include "platform/system.h"
#include "platform/wait.h"
#include "shell/form.h"
#include "shell/layout.h"
#include "shell/log.h"
#include "shell/waits.h"

namespace vrq {

namespace {

constexpr int kTries = 4;
// program_range never ends below this address: a range ending at 100 with 512-byte blocks first
// rounds to 511, then runs on to 639.
constexpr int kMinimumTop = 639;
constexpr int kEndCommand = 0x69;
constexpr int kEndTimeoutMs = 200;
constexpr int kEndConfirmed = 0x8D;
constexpr int kUnloadDelayMs = 500;

// Falls back to 512 when the chip database gives no positive block size.
int chip_block(const Form& f) {
    const int size = f.chipdb.chip_block_size;
    return size > 0 ? size : 512;
}

void set_progress_range(platform::Control& bar, std::int32_t first, std::int32_t top,
                        bool& in_pages) {
    // Once either end passes 0x7FFF, the bar counts 256-byte pages, and in_pages tells the caller
    // to scale its values the same way: a top of 65535 gives the range first/256 .. 256.
    in_pages = first > 0x7FFF || top > 0x7FFF;
    if (in_pages) {
        bar.set_range(first / 256, top / 256 + 1);
    } else {
        bar.set_range(first, top + 1);
    }
}

void log_programming_failed(Form& f) {
    beep_times(3);
    append_log(f, end_time_line(QStringLiteral("Programing failed. (End: ")));
    append_log(f, QStringLiteral("Try to use the lower baud. "));
}

// The code image and the EEPROM image in one, by chip address; 512 further
// bytes let the last range round up to a whole chip block.
Image joined_image(const Form& f, std::int32_t code_last, bool with_EEPROM) {
    const FileBuffer& code = f.buffers.code_file;
    const FileBuffer& data = f.buffers.EEPROM_file;
    const ModelRecord& model = f.chipdb.selected_model;
    // The image must reach the last code address and, with EEPROM, EEPROM_start plus the EEPROM
    // high address; a negative code_last still leaves one byte.
    std::int64_t highest = std::max<std::int64_t>(code_last, 0);
    if (with_EEPROM)
        highest =
            std::max<std::int64_t>(highest, std::int64_t{model.EEPROM_start} + data.high_address);
    // Zero-filled, so any address that neither buffer covers is sent as 0.
    Image image(static_cast<std::size_t>(highest + 1 + 512), 0);
    // Only bytes that exist in the code buffer are copied: a code_last past the buffer's end
    // leaves zeros.
    for (std::int64_t a = 0; a <= code_last && a < static_cast<std::int64_t>(code.data.size()); ++a)
        image[static_cast<std::size_t>(a)] = code.data[static_cast<std::size_t>(a)];
    // A negative EEPROM_start skips the copy, although the size above already counted it.
    if (with_EEPROM && model.EEPROM_start >= 0) {
        for (std::int64_t a = 0;
             a <= data.high_address && a < static_cast<std::int64_t>(data.data.size()); ++a)
            image[static_cast<std::size_t>(model.EEPROM_start + a)] =
                data.data[static_cast<std::size_t>(a)];
    }
    return image;
}

int program_ranges(Form& f) {
    const ModelRecord& model = f.chipdb.selected_model;
    const FileBuffer& code = f.buffers.code_file;
    const FileBuffer& data = f.buffers.EEPROM_file;
    // These series take the raw code buffer from its low to its high address, split into frames
    // only when the chip block is larger than the PC block.
    if (model.series < 3 || is_series_11_to_13(f)) {
        return program_range(f, chip_block(f) > f.download.pc_block_size, code.data,
                             code.low_address, code.high_address, true);
    }
    // With EEPROM data, one joined image is programmed twice: first 0..AP_end, then the EEPROM
    // area. The first failure is returned at once.
    if (data.loaded && data.high_address > 0) {
        const Image image = joined_image(f, model.AP_end, true);
        const int result = program_range(f, true, image, 0, model.AP_end, true);
        if (result != 0) return result;
        return program_range(f, true, image, model.EEPROM_start,
                             model.EEPROM_start + data.high_address, true);
    }
    // EEPROM loaded but empty: the joined image holds only the code up to its high address.
    if (data.loaded) {
        const Image image = joined_image(f, code.high_address, false);
        return program_range(f, true, image, 0, code.high_address, true);
    }
    std::int32_t low = std::max(code.low_address, 0);
    // A short file still runs to at least 1023; a negative code_range_top means no cap.
    std::int32_t high = std::max(code.high_address, 1023);
    const std::int32_t top =
        code_range_top(model.series, f.link.firmware_version, model.extended_AP, model.AP_end);
    if (top >= 0) {
        low = std::min(low, top);
        high = std::min(high, top);
    }
    return program_range(f, true, code.data, low, high, true);
}

}  // namespace

int send_block(Form& f, std::int32_t address, int count, bool is_retry, const Image& image) {
    // The leading number of the port settings is taken as the rate, 0 when there is none; together
    // with MCU_clock it sets the reply timeout.
    const double baud = leading_number(f.port.settings()).value_or(0);
    const int timeout = block_reply_timeout_ms(f.link.MCU_clock, std::round(baud));
    bool taken = false;
    if (!f.link.demo_mode) {
        const BlockFrame block =
            build_block_frame(static_cast<std::uint32_t>(address), count, is_retry ? 0x30 : 0x00,
                              image, f.chipdb.selected_model.checksum16);
        reset_link(f);
        write_frame(f, block.frame);
        // Stop ends the wait early; with no reply flag, the block counts as not taken.
        platform::wait_until([&f] { return f.download.stop_requested || f.link.reply_ready; },
                             timeout);
        if (f.link.reply_ready) {
            int held = 0;
            const Bytes reply = copy_reply_frame(f.link, held);
            taken = block_reply_accepts(reply.data(), held, f.chipdb.selected_model.newer_loader,
                                        block.echo_sum);
        }
    } else {
        const BlockFrame block = build_demo_block_frame(static_cast<std::uint32_t>(address), count,
                                                        is_retry ? 0xB4 : 0xB3, image);
        // Everything is emptied before the frame goes, never after: emptying
        // the port then would cut the frame while it is still on the line,
        // and drop an answer that came quickly.
        reset_link(f);
        // Cleared before sending, so an earlier demo reply is not taken as this frame's.
        f.link.demo_reply_ready = false;
        write_frame(f, block.frame);
        platform::wait_until([&f] { return f.download.stop_requested || f.link.demo_reply_ready; },
                             timeout);
        if (f.link.demo_reply_ready) {
            f.link.reply_ready = true;
            int held = 0;
            const Bytes reply = copy_reply_frame(f.link, held);
            taken = demo_block_reply_accepts(reply.data(), held, block.echo_sum);
        }
    }
    if (taken) return 0;
    // Only on a failure while the window is closing; the timer is armed with kUnloadDelayMs.
    if (f.shell.window_closing) f.timers.Timer4.arm(kUnloadDelayMs);
    return -1;
}

int program_block(Form& f, bool split_blocks, std::int32_t first_address, std::int32_t last_address,
                  bool is_retry, const Image& image) {
    if (!split_blocks) {
        // Without splitting, the whole inclusive range goes out as one frame.
        return send_block(f, first_address, last_address - first_address + 1, is_retry, image) >= 0
                   ? 0
                   : -1;
    }
    const int pc = f.download.pc_block_size > 0 ? f.download.pc_block_size : 128;
    bool retry = is_retry;
    // Each step moves to the next multiple of pc. With first 0, last 300 and pc 128, two frames of
    // 128 go out, then one of 45 at 256.
    for (std::int32_t a = first_address; a <= last_address; a = (a / pc + 1) * pc) {
        const int count = a + pc - 1 >= last_address ? last_address - a + 1 : pc;
        // Stop ends the block even after a frame that was taken.
        if (send_block(f, a, count, retry, image) < 0 || f.download.stop_requested) return -1;
        // Only the first frame of a retried block carries the retry marker.
        retry = false;
    }
    return 0;
}

int program_range(Form& f, bool split_blocks, const Image& image, std::int32_t first_address,
                  std::int32_t last_address, bool check_size_limit) {
    const int block = chip_block(f);
    // Rounds up to the end of last_address's chip block: last 1000 with block 512 gives 1023.
    std::int32_t top = (last_address / block + 1) * block - 1;
    top = std::max(top, kMinimumTop);
    platform::Control& bar = f.c(QStringLiteral("ProgressBar1"));
    bool in_pages = false;
    set_progress_range(bar, first_address, top, in_pages);

    const ModelRecord& model = f.chipdb.selected_model;
    const QString& name = f.link.detected_model_name;
    // The size limit applies only to these two detected names, or to series 2 when the caller asks
    // for it.
    if (name == QLatin1String("VRQ16RJ843KT") || name == QLatin1String("VRQ16RJ843L9") ||
        (model.series == 2 && check_size_limit)) {
        if (model.series != 0 && !f.link.info_flags_valid) get_firmware_size_limit(f);
        const int g = f.link.firmware_size_limit;
        // With g 2048 and EEPROM_end 8191, the limit is 8191+1024-2048 = 7167. A top of 8191 is
        // cut to 7167, and the log names (7167+511)/1024 = 7K. Demo mode and limits of 1024 or
        // less leave top as it is.
        const std::int32_t limit = model.EEPROM_end + 1024 - g;
        if (g > 1024 && !f.link.demo_mode && top > limit) {
            beep_times(2);
            top = limit;
            set_progress_range(bar, first_address, top, in_pages);
            const QString n = QString::number((top + 511) / 1024);
            append_log(f, QStringLiteral("Enable ") + n +
                              QStringLiteral("K file size for this Version firmware."));
            append_log_text(
                f, QStringLiteral("\r\n\r\nEnable ") + n +
                       QStringLiteral("K file size for this Version firmware(program ") + n +
                       QStringLiteral("K only).\r\n"));
        }
    }

    const std::int32_t first_block = first_address / block;
    const std::int32_t last_block = top / block;
    bar.set_visible(true);
    bar.set_value(bar.minimum());
    for (std::int32_t b = first_block; b <= last_block; ++b) {
        // Only the first block starts at first_address; every block ends at its own block
        // boundary.
        const std::int32_t start = b == first_block ? first_address : b * block;
        const std::int32_t end = (b + 1) * block - 1;
        bool done = false;
        // Attempts after the first pass is_retry. Stop is checked after every attempt and returns
        // -1 at once.
        for (int attempt = 0; attempt < kTries && !done; ++attempt) {
            const int result = program_block(f, split_blocks, start, end, attempt > 0, image);
            if (f.download.stop_requested) return -1;
            done = result == 0;
        }
        if (!done) return -1;
        // In pages, the value is (end+1)/256 rounded half to even: an end of 1023 gives 4.
        const int value = in_pages ? static_cast<int>(round_half_even((end + 1) / 256.0)) : end + 1;
        bar.set_value(value);  // beyond the maximum: left as it was
        // The label counts bytes from first_address, not from 0.
        f.c(QStringLiteral("labKbyte")).set_caption(kilobyte_text(end - first_address + 1));
    }
    return 0;
}

void program_code(Form& f) {
    // Measures the programming time. It is restarted after the "Verify OK" line, so later readings
    // count from the closing exchange.
    f.download.start_time = QDateTime::currentDateTime();
    platform::Control& bar = f.c(QStringLiteral("ProgressBar1"));
    bar.set_border_style(1);
    bar.set_value(bar.minimum());
    set_progress_mode(f, QStringLiteral("DOWN LOAD"));
    append_log(f, QStringLiteral("Programming... ( Begin: ") + platform::time_of_day() +
                      QStringLiteral(" )"));

    if (program_ranges(f) != 0) {
        // After Stop, the stop line is logged instead of the failure lines.
        if (check_stopped(f)) return;
        log_programming_failed(f);
        return;
    }
    f.download.program_time_text = elapsed_time_text(f);
    append_log(f, QStringLiteral("Program OK "));
    append_log(f, QStringLiteral("Verify  OK ( Total: ") + f.download.program_time_text +
                      QStringLiteral(" )"));
    f.download.start_time = QDateTime::currentDateTime();

    const ModelRecord& model = f.chipdb.selected_model;
    // Fixed-option chips and older loaders have no closing exchange: reaching here counts as
    // success.
    if (model.fixed_options || !model.newer_loader) {
        if (model.fixed_options) f.link.reply_ready = true;
        f.download.program_ok = true;
        return;
    }
    // Only the chip's confirmation counts: a time-out, a spoiled frame or
    // Stop leaves the programming unconfirmed.
    send_command_frame(f, kEndCommand, kEndTimeoutMs, 0);
    wait_command_reply(f, kEndTimeoutMs);
    if (check_stopped(f)) {
        f.link.reply_ready = false;
        return;
    }
    // Only a reply whose byte 3 is kEndConfirmed sets program_ok.
    if (f.link.reply_ready && f.link.reply_buffer[3] == kEndConfirmed) {
        f.download.program_ok = true;
        return;
    }
    // Any other reply means the code went in but the options were not changed; program_ok stays
    // unset.
    if (f.link.reply_ready) {
        beep_times(2);
        append_log(f,
                   QStringLiteral(
                       "The code has already programed, but the Options haven't been modified."));
        f.link.reply_ready = false;
        return;
    }
    // No reply at all within kEndTimeoutMs.
    log_programming_failed(f);
}

}  // namespace vrq
