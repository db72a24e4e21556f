/*
 * Gets a freshly powered boot loader to answer. It sends 7Fh pairs until the receive event sets
 * reply_ready or Stop sets stop_requested, and it can send a frame followed by 7Fh and AAh filler
 * before waiting for the reply. The pair period, the reply wait and the filler chunk size all come
 * from the lowest rate read from cobBaudMin. Every wait goes through platform::wait_until, so the
 * receiver and the timers run during it. reset_link comes before a wait, so a reply held from
 * earlier cannot end that wait.
 */
#include "link/sync.h"

#include <QStringList>
#include <algorithm>

#include "link/boot_frame.h"
#include "link/port_control.h"
#include "platform/system.h"
#include "platform/wait.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell/waits.h"

namespace vrq {

namespace {

constexpr int kSyncPairPeriodMs = 10;
constexpr int kFillerPeriodMs = 10;
const Bytes kSyncPair = {0x7F, 0x7F};

// The cobBaudMin text is parsed as a double and truncated to int. Text that does not parse gives
// 0, which falls to the default cases of both tables and gives a filler chunk of one byte.
int lowest_rate(const Form& f) {
    return static_cast<int>(f.c(QStringLiteral("cobBaudMin")).text().trimmed().toDouble());
}

bool replied_or_stopped(const Form& f) {
    return f.link.reply_ready || f.download.stop_requested;
}

// Sends 7Fh pairs every `period_ms` until a reply or Stop.
void send_sync_pairs(Form& f, int period_ms) {
    // Set before the first pair, because the receiver keeps boot-loader replies only while this is
    // set; a reply to the very first pair would otherwise be lost.
    f.link.ISP_receive_enabled = true;
    // There is no deadline: only reply_ready or stop_requested ends the loop. Each wait_until
    // returns as soon as either turns true, so a reply is noticed within one period.
    while (!replied_or_stopped(f)) {
        f.port.write(to_qbytes(kSyncPair));
        platform::wait_until([&f] { return replied_or_stopped(f); }, period_ms);
    }
}

void send_filler(Form& f, std::uint8_t byte, int n) {
    if (n <= 0) return;
    // Chunk size is the rate divided by 1200, at least 1. At 9600 that is 8 bytes every 10 ms; at
    // 1200 or an unreadable rate it is 1 byte.
    const int chunk = std::max(1, lowest_rate(f) / 1200);
    // Example at 9600 with n = 20: two chunks of 8 bytes, then a rest of 4. Each is followed by 10
    // ms, so about 30 ms in all.
    for (int whole = n / chunk; whole > 0; --whole) {
        f.port.write(to_qbytes(Bytes(static_cast<std::size_t>(chunk), byte)));
        delay_ms(kFillerPeriodMs);
    }
    if (const int rest = n % chunk; rest > 0) {
        f.port.write(to_qbytes(Bytes(static_cast<std::size_t>(rest), byte)));
        delay_ms(kFillerPeriodMs);
    }
}

}  // namespace

void sync_boot_loader(Form& f) {
    send_sync_pairs(f, kSyncPairPeriodMs);
}

void sync_boot_loader_ack80(Form& f) {
    send_sync_pairs(f, get_sync_period(f));
    // Stop, or a loop that ended without a complete reply, returns here with nothing confirmed.
    if (!f.link.reply_ready) return;
    // reply_buffer is stored from 68h on. Only a first reply whose byte at index 3 is 80h is
    // confirmed; any other reply is left for the caller as it is.
    if (f.link.reply_buffer[3] != 0x80) return;
    // Drops the 80h reply, so the wait that follows can only be ended by the chip's next reply.
    reset_link(f);
    // The confirmation always carries the 16-bit sum.
    send_frame_with_filler(f, build_boot_frame(0x80, {}, ChecksumKind::Sum16), 6,
                           get_sync_reply_timeout(f), 0);
}

// Rates are matched exactly after truncation. A rate such as 19200 gets the default 140 ms period
// and 500 ms wait.
int get_sync_period(const Form& f) {
    switch (lowest_rate(f)) {
        case 1200:
            return 180;
        case 2400:
            return 90;
        case 4800:
            return 40;
        case 9600:
            return 20;
        case 14400:
            return 10;
        default:
            return 140;
    }
}

int get_sync_reply_timeout(const Form& f) {
    switch (lowest_rate(f)) {
        case 1200:
            return 1500;
        case 2400:
            return 1250;
        case 4800:
            return 680;
        case 9600:
            return 70;
        case 14400:
            return 40;
        default:
            return 500;
    }
}

bool wait_reply(Form& f, int timeout_ms) {
    // Clears any reply already held, so an earlier reply cannot make this wait return true at
    // once.
    reset_link(f);
    platform::wait_until([&f] { return replied_or_stopped(f); }, timeout_ms);
    return f.link.reply_ready;
}

void report_connection_failed(Form& f) {
    if (f.link.reply_ready || f.download.stop_requested) return;
    f.link.silence_told = true;
    beep_times(2);
    append_log(f, end_time_line(QStringLiteral("Connection failed.(End: ")));
}

void send_7F_filler(Form& f, int n) {
    send_filler(f, 0x7F, n);
}

void send_AA_filler(Form& f, int n) {
    send_filler(f, 0xAA, n);
}

void send_frame_with_filler(Form& f, const Bytes& frame, int n7F, int timeout_ms, int nAA) {
    // Empties the link before writing, so only a reply to this frame can set reply_ready.
    reset_link(f);
    write_frame(f, frame);
    delay_ms(20);
    send_7F_filler(f, n7F);
    send_AA_filler(f, nAA);
    // Replies are kept only from here on. timeout_ms starts after the last filler chunk, so the
    // filler time is not counted in it.
    f.link.ISP_receive_enabled = true;
    platform::wait_until([&f] { return replied_or_stopped(f); }, timeout_ms);
    if (!f.link.reply_ready) report_connection_failed(f);
}

void Timer9_timer(Form& f) {
    beep_times(2);
    // Switched off before logging, so one arming of Timer9 logs the hints once.
    f.timers.Timer9.set_enabled(false);
    static const QStringList kHints = {
        QStringLiteral("Connection is failed. Please try:"),
        QStringLiteral(" 1. Click ISP-Programmig button in Power-Down mode, "),
        QStringLiteral("    then Power-Up"),
        QStringLiteral(" 2. Stop programming, choose another RS-232 port,"),
        QStringLiteral("    check the connection line"),
        QStringLiteral(" 3. Connect P1.0/P1.1 to ground, then supply target"),
        QStringLiteral("    MCU power."),
        QStringLiteral(" 4. Check external clock connection."),
        QStringLiteral(" 5. Update VRQ-ISP.exe software"),
        QStringLiteral(" 6. MCU might not have ISP code inside, "),
        QStringLiteral("    or the MCU has been damaged."),
        QStringLiteral(" 7. If using USB-to-RS232 line, it might not"),
        QStringLiteral("    be compatible. We can help you buy a compatible"),
        QStringLiteral("    USB-to-RS232 line."),
        QStringLiteral("        It is still in connection state,"),
        QStringLiteral("        please supply target MCU power..."),
    };
    for (const QString& line : kHints) append_log(f, line);
}

}  // namespace vrq
