/*
 * Erases the off-line board and writes the image in `f.offline.board_image` to it, stage by stage.
 * Command 84h erases the board, then the code part goes from 4000h up to an end set by the board's
 * version byte. Some boards then need a second part: command 86h opens it, the board is
 * resynchronised, and either the upper code or the data part is written. Every stage checks
 * `stop_requested` before judging its own result. A failure either stops the download or closes
 * the ISP port.
 */
#include "offline/board_programming.h"

#include <algorithm>

#include "download/download_rules.h"
#include "download/stop.h"
#include "link/port_control.h"
#include "link/senders.h"
#include "offline/board_link.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/waits.h"

namespace vrq {

namespace {

// The range is written in 512-byte steps. A step is retried up to six times, and its bytes go out
// as blocks of `pc_block_size`.
constexpr int kStep = 512;
constexpr int kStepTries = 6;
constexpr int kTailTries = 3;
constexpr int kCommandTries = 6;
constexpr int kBlockReplyMs = 600;
constexpr int kEraseReplyMs = 4000;
constexpr int kSyncCycles = 6;
constexpr int kSyncTries = 6;
constexpr int kSyncReplyMs = 50;
constexpr int kSyncParameter = 0xF1;
// Reply code 80h means the board took a block. Any other code, or no good reply, counts as a
// failed block.
constexpr int kBlockTaken = 0x80;

// Boards with version byte 17h or above take the first part up to F7FFh. All others stop at F3FFh.
constexpr std::int32_t kFirstPartEndOld = 0xF3FF;
constexpr std::int32_t kFirstPartEndNew = 0xF7FF;
constexpr std::int32_t kDataPartFirst = 0x2000;
constexpr std::int32_t kDataPartLast = 0x3FFF;
constexpr std::int32_t kUpperCodeLast = 0x8BFF;

// After command 86h the board is synchronised again: six cycles, each
// answered within six tries. A Stop lets the cycle's remaining tries go out
// unanswered.
bool resynchronise_board(Form& f) {
    for (int cycle = 0; cycle < kSyncCycles; ++cycle) {
        bool answered = false;
        for (int i = 0; i < kSyncTries && !answered; ++i)
            answered = board_exchange(f, 0x80, kSyncReplyMs, kSyncParameter);
        if (!answered) return false;
    }
    return true;
}

void fail_stage(Form& f, const QString& line) {
    append_log(f, line);
    comStop_Download_click(f);
}

void report_write_failure(Form& f) {
    beep_times(3);
    append_log(f, QStringLiteral("Program failure!"));
}

}  // namespace

// The version text is read as hex, so "17" gives 17h. Text that is not hex, or is above FFh, gives
// 0, which selects the older end and a second part.
int board_version_byte(const QString& board_version) {
    bool ok = false;
    const int value = board_version.trimmed().toInt(&ok, 16);
    return ok && value >= 0 && value <= 0xFF ? value : 0;
}

std::int32_t board_first_part_end(int version_byte) {
    return version_byte >= 0x17 ? kFirstPartEndNew : kFirstPartEndOld;
}

// Example: version 16h needs a second part, but 15h or 18h do not, unless `board_info_flag` is
// set.
bool board_needs_second_part(int version_byte, bool board_info_flag) {
    return board_info_flag || !(version_byte >= 0x17 || version_byte == 0x15);
}

// Without a second part the source reaches ABFFh. With `board_info_flag` set it reaches F7FFh
// (upper code); otherwise it reaches CBFFh (data part).
std::int32_t board_source_reach(int version_byte, bool board_info_flag) {
    if (!board_needs_second_part(version_byte, board_info_flag)) return kSourceUpperCode - 1;
    return board_info_flag ? kSourceUpperCodeLast : kSourceDataPartLast;
}

// Each stage's Stop check comes before its result is judged, so a Stop is never reported as an
// erase or write failure.
void program_offline_board(Form& f, const FileBuffer& board_source) {
    BoardImage& image = f.offline.board_image;
    tell_with_next_frame(f, QStringLiteral("We are erasing MCU flash ..."));
    const int erased = erase_offline_board(f);
    if (end_if_stopped(f)) return;
    if (erased != 0) return fail_stage(f, QStringLiteral("Erasing MCU failed."));

    append_log(f, QStringLiteral("We are programming ..."));
    const int version = board_version_byte(f.offline.board_version);
    const int first_part =
        write_board_range(f, image, kBoardCodePart, board_first_part_end(version));
    if (end_if_stopped(f)) return;
    if (first_part != 0) {
        report_write_failure(f);
        close_ISP_port(f);
        return;
    }
    if (!board_needs_second_part(version, f.offline.board_info_flag)) {
        append_log(f, QStringLiteral("Download OK. / 下载成功。"));
        return;
    }

    const int opened = prepare_board_second_part(f);
    if (end_if_stopped(f)) return;
    if (opened != 0) return fail_stage(f, QStringLiteral("Opening the second part failed."));
    const bool synchronised = resynchronise_board(f);
    if (end_if_stopped(f)) return;
    if (!synchronised) return fail_stage(f, QStringLiteral("Program failed."));

    int second_part = 0;
    // With the flag, source AC00h-F7FFh is copied over image 4000h-8BFFh and that range is written
    // again. Otherwise image 2000h-3FFFh, the data part, is written.
    if (f.offline.board_info_flag) {
        place_board_upper_code(image, board_source);
        second_part = write_board_range(f, image, kBoardCodePart, kUpperCodeLast);
    } else {
        second_part = write_board_range(f, image, kDataPartFirst, kDataPartLast);
    }
    // The port is closed here before the Stop check, so it closes whether or not Stop was pressed.
    close_ISP_port(f);
    if (end_if_stopped(f)) return;
    if (second_part != 0) {
        report_write_failure(f);
        return;
    }
    append_log(f, QStringLiteral("Program OK."));
}

int erase_offline_board(Form& f) {
    return exchange_until_answered(f, kCommandTries, 0x84, kEraseReplyMs, 0) ? 0 : -1;
}

int prepare_board_second_part(Form& f) {
    return exchange_until_answered(f, kCommandTries, 0x86, kBlockReplyMs, 0) ? 0 : -1;
}

int write_board_range(Form& f, const BoardImage& image, std::int32_t first, std::int32_t last) {
    // Example: 4000h-F7FFh aligns to 4000h and gives 123 - 32 = 91 whole steps. The tail then
    // covers F600h-F7FFh. At least one step is always sent; if that step already passes `last`,
    // the tail sends nothing and succeeds.
    const std::int32_t aligned = std::max(first, 0) / kStep * kStep;
    const std::int32_t steps = std::max(last / kStep - aligned / kStep, 1);
    platform::Control& bar = f.c(QStringLiteral("ProgressBar1"));
    platform::Control& kilobytes = f.c(QStringLiteral("labKbyte"));
    bar.set_range(aligned, last);
    bar.set_value(aligned);
    bar.set_visible(true);
    kilobytes.set_visible(true);

    for (std::int32_t s = 0; s < steps; ++s) {
        const std::int32_t a = aligned + s * kStep;
        bool written = false;
        // Repeated attempts pass `retry`, so their first block frame carries 30h.
        for (int attempt = 0; attempt < kStepTries && !written; ++attempt) {
            written = write_board_blocks(f, image, a, a + kStep - 1, attempt > 0) == 0;
            if (f.download.stop_requested) return -1;
        }
        if (!written) return -1;
        bar.set_value(a + kStep);
        kilobytes.set_caption(kilobyte_text(a + kStep - aligned));
    }

    // The bytes after the last whole step get three tries, and only their success hides the
    // progress controls.
    const std::int32_t tail = aligned + steps * kStep;
    for (int attempt = 0; attempt < kTailTries; ++attempt) {
        if (f.download.stop_requested) return -1;
        if (write_board_blocks(f, image, tail, last, attempt > 0) != 0) continue;
        kilobytes.set_caption(kilobyte_text(last - aligned + 1));
        bar.set_visible(false);
        kilobytes.set_visible(false);
        return 0;
    }
    return -1;
}

int write_board_blocks(Form& f, const BoardImage& image, std::int32_t first, std::int32_t last,
                       bool retry) {
    // Blocks default to 128 bytes when `pc_block_size` is not positive.
    const int block = f.download.pc_block_size > 0 ? f.download.pc_block_size : 128;
    // Only the first block of a repeated step is marked as a retry.
    bool mark = retry;
    for (std::int32_t a = first; a <= last; a += block) {
        const int count = std::min<std::int32_t>(block, last - a + 1);
        if (send_board_block(f, image, a, count, mark) != 0 || f.download.stop_requested) return -1;
        mark = false;
    }
    return 0;
}

int send_board_block(Form& f, const BoardImage& image, std::int32_t address, int count,
                     bool retry) {
    send_timed_frame(f, build_board_block_frame(image, address, count, retry), kBlockReplyMs);
    // A missing or other reply fails the block. If the window is closing, Timer4 is armed as well.
    if (wait_command_reply(f, kBlockReplyMs) && board_reply(f).code == kBlockTaken) return 0;
    if (f.shell.window_closing) f.timers.Timer4.arm();
    return -1;
}

}  // namespace vrq
