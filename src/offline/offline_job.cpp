#include "offline/offline_job.h"

#include "buffers/buffers_form.h"
#include "download/stop.h"
#include "link/bytes.h"
#include "link/port_control.h"
#include "offline/board_image.h"
#include "offline/board_link.h"
#include "offline/board_programming.h"
#include "offline/offline_image.h"
#include "options/option_exchange.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/press.h"
#include "shell/waits.h"
#include "terminal/com_tool_port.h"

namespace vrq {

namespace {

constexpr int kBoardBlockSize = 128;
const QString kBoardRate = QStringLiteral("115200");
// The sorter needs this long before the board frames follow without parity.
constexpr int kSorterWaitMs = 1000;
constexpr int kReopenWaitMs = 200;

constexpr int kPowerOnTimeoutMs = 200;
constexpr int kPowerOnParameter = 0xF3;
constexpr int kPowerOnTries = 20001;
constexpr int kConfirmPasses = 11;
constexpr int kConfirmTries = 201;
constexpr int kVersionTries = 4;
constexpr int kVersionTimeoutMs = 3000;
constexpr int kQueryTries = 4;
constexpr int kQueryTimeoutMs = 300;

constexpr int kPowerOn = 0x80;
constexpr int kVersion = 0x0C;
constexpr int kBoardInfo = 0x0E;

// The port at the board's rate, with the parity the flags give. One that
// will not open is logged, and the flags are back to no parity.
bool open_board_port(Form& f) {
    if (setMSCommSettings(f, kBoardRate) && open_ISP_port(f)) return true;
    log_open_port_failed(f);
    f.link.serial_parity_on = false;
    return false;
}

// The common ending of the power-on wait and the two queries: the Stop
// ending, or the failure lines with the port closed.
bool query_answered(Form& f, bool answered) {
    if (end_if_stopped(f)) return false;
    if (!answered) {
        report_failure_and_close_port(f);
        return false;
    }
    return true;
}

// The version byte's two hex digits as the board's version ("17": 1.7).
QString board_version_text(const QString& digits) {
    return digits.left(1) + QLatin1Char('.') + digits.mid(1, 1);
}

QString hex_address(std::int32_t address) {
    return hex_word(address) + QLatin1Char('h');
}

// A board that would not receive all of the source it is given gets none of
// it: the job ends before the erase, so the board keeps what it held. What
// lies beyond the board's capacity is not given to it (the header cuts it
// off with only the size warning), so it is no reason to refuse.
bool board_takes_source(Form& f, const FileBuffer& board_source) {
    const std::int32_t reach =
        board_source_reach(board_version_byte(f.offline.board_version), f.offline.board_info_flag);
    const std::int32_t given =
        board_code_last(board_source.high_address,
                        board_capacity_for(f.chipdb.selected_model, f.offline.board_capacity));
    if (given <= reach) return true;
    const QString text =
        QStringLiteral(
            "The off-line board (version %1) takes code and data up to %2 only; the code and "
            "data to download reach %3. Nothing was written to the board.")
            .arg(board_version_text(f.offline.board_version), hex_address(reach),
                 hex_address(given));
    beep_times(3);
    append_log(f, text);
    f.dialogs.message(text);
    return false;
}

// From the count limit to the programming; every way out goes on to the
// job's end.
void board_exchanges(Form& f, FileBuffer& board_source) {
    const std::optional<int> count = write_count_limit(f);
    if (!count) return;
    const std::optional<BoardFields> fields = check_board_fields(f, *count);
    if (!fields) return;
    // The options the header carries must be ones the chip can take.
    if (!encode_options(f)) {
        report_options_refused(f);
        return;
    }
    f.link.CRC_mode = true;

    if (!connect_offline_board(f)) return;
    if (!query_board_info(f)) return;
    if (!query_board_version(f)) return;
    append_log(f, QStringLiteral("Connect OK."));
    if (!board_takes_source(f, board_source)) return;
    append_log_text(f, QStringLiteral("\r\n"));

    // The image is built without a Stop in between.
    platform::Control& stop = f.c(QStringLiteral("comStop_Download"));
    stop.set_enabled(false);
    write_board_auto_increment(f, board_source, *fields, *count);
    if (check_stopped(f)) return;
    build_board_header(f, board_source);
    build_page_CRC_table(f, board_source);
    copy_board_image(f, board_source);
    stop.set_enabled(true);

    if (!record_board_serial_numbers(f, *fields, *count)) return;
    program_offline_board(f, board_source);
}

}  // namespace

int wait_board_power_on(Form& f, int timeout_ms, int parameter) {
    // The board answers once it is switched on; each frame is followed by
    // one AAh byte.
    if (!exchange_until_answered(f, kPowerOnTries, kPowerOn, timeout_ms, parameter, true))
        return -1;
    for (int pass = 0; pass < kConfirmPasses; ++pass) {
        if (!exchange_until_answered(f, kConfirmTries, kPowerOn, timeout_ms, parameter)) return -1;
    }

    f.offline.board_version = QStringLiteral("0");
    BoardReply version;
    for (int i = 0; i < kVersionTries && !f.download.stop_requested; ++i) {
        if (!board_exchange(f, kVersion, kVersionTimeoutMs, 0)) continue;
        version = board_reply(f);
        if (version.code == kVersion) break;
    }
    // A stopped wait reports no version, whatever came last.
    if (f.download.stop_requested || version.code != kVersion || version.data.empty()) return -1;
    f.offline.board_version = hex_byte(version.data[0]);
    append_log(f, QStringLiteral("Version: ") + board_version_text(f.offline.board_version));
    return 0;
}

bool connect_offline_board(Form& f) {
    f.c(QStringLiteral("comStop_Download")).set_enabled(true);
    close_ISP_port(f);
    // The count's and the options' boxes ran the window: a Stop (kept since
    // the press) or a close meanwhile ends the job before the first frame.
    if (end_if_press_stopped(f)) return false;
    f.link.reply_ready = false;

    // The sorter start frame goes at 115200 baud with even parity.
    f.link.serial_parity_on = true;
    f.link.serial_even_parity = true;
    if (!open_board_port(f)) return false;
    reset_MSComm(f);
    reset_link(f);
    write_frame(f, sorter_start_frame());
    delay_ms(kSorterWaitMs);
    reset_MSComm(f);
    close_ISP_port(f);

    // The board talks without parity.
    f.link.serial_parity_on = false;
    if (!open_board_port(f)) return false;
    delay_ms(kReopenWaitMs);
    show_port_open(f);
    reset_MSComm(f);

    f.c(QStringLiteral("textMsg"))
        .set_text(QStringLiteral("We are trying to connect to target MCU ... "));
    append_log(f, QStringLiteral("Please turn power on."));
    f.link.ISP_receive_enabled = true;
    const int answered = wait_board_power_on(f, kPowerOnTimeoutMs, kPowerOnParameter);
    return query_answered(f, answered == 0);
}

bool query_board_info(Form& f) {
    const bool answered = exchange_until_answered(f, kQueryTries, kBoardInfo, kQueryTimeoutMs, 0);
    if (!query_answered(f, answered)) return false;
    // A reply of another kind, or a board without memory, is no board to
    // program.
    const BoardReply info = board_reply(f);
    if (info.code != kBoardInfo || info.data.size() < 2 || info.data[1] == 0) {
        report_failure_and_close_port(f);
        return false;
    }
    f.offline.board_info_flag = info.data[0] != 0;
    f.offline.board_capacity = info.data[1] * 1024;
    return true;
}

bool query_board_version(Form& f) {
    return query_answered(f, exchange_until_answered(f, kQueryTries, kVersion, kQueryTimeoutMs, 0));
}

void run_offline_board(Form& f) {
    // The board stores the code buffer; no chip is programmed by this press.
    const Press press(f, f.c(QStringLiteral("comTJXZ")), PressJob::ProgramsNoChip);
    if (!press.runs()) return;
    f.link.serial_parity_on = false;
    release_terminal_port(f);
    if (end_if_press_stopped(f)) return;
    f.download.pc_block_size = kBoardBlockSize;
    f.c(QStringLiteral("textMsg")).set_text(QString());
    if (!f.buffers.file_loaded) {
        f.dialogs.message(QStringLiteral("Please open code file."));
        return;
    }
    if (refuse_empty_code_buffer(f)) return;
    // Each job builds its image afresh, from the buffers as the port's
    // release left them.
    f.offline.board_image = blank_board_image();
    FileBuffer board_source = blank_board_source();
    fill_board_source(f, board_source);
    board_exchanges(f, board_source);
    f.link.CRC_mode = false;
    comStop_Download_click(f);
}

void wire_offline_events(Form& f) {
    f.c(QStringLiteral("comTJXZ")).on(platform::Event::Click, [&f] { run_offline_board(f); });
}

}  // namespace vrq
