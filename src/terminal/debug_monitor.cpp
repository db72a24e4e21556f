/*
 * Shows the register monitor's debug frames in four lists and talks back to the target's debug
 * routine. The fill functions first build the address and name rows; take_debug_frame then picks a
 * display by the type at frame[3], and each display rewrites the existing rows in place, so the
 * row formats must match. Every good frame is acknowledged unless the check box
 * che_disable_Debug_SFR_232 is set. TimerDebug drops an unfinished frame and asks for a repeat
 * while f.link.debug_retry_count lasts, and nothing is sent outside terminal mode or without the
 * terminal port.
 */
#include "terminal/debug_monitor.h"

#include <array>

#include "link/receiver.h"
#include "shell/form.h"
#include "terminal/com_tool_port.h"
#include "terminal/sfr_tables.h"
#include "terminal/terminal_send.h"

namespace vrq {

namespace {

constexpr int kHeaderBytes = 16;  // AAh, length, type, address, the seven registers, R1, R0
constexpr int kFrameOverhead = kHeaderBytes + 1;  // and the sum byte
constexpr int kRAMBytes = 256;
constexpr int kEEPROMBlock = 512;
constexpr int kRAMRows = 32;
constexpr int kXRAMRows = 128;
constexpr int kEEPROMRows = 64;
constexpr int kSFRNameWidth = 17;  // address and name, before the value
constexpr int kMemoryRowWidth = 28;
// Lies outside the byte range, so it marks an SFR address the frame did not carry.
constexpr int kNoValue = 256;

QString hex4(int value) {
    return hex_word(value & 0xFFFF);
}

// The data length without header and sum; a 273-byte frame carries 256 data bytes.
int data_bytes(const Bytes& frame) {
    return static_cast<int>(frame.size()) - kFrameOverhead;
}

std::uint8_t data_byte(const Bytes& frame, int index) {
    return frame[static_cast<std::size_t>(kHeaderBytes + index)];
}

// Rewrites rows 0 .. `rows` - 1 of a memory list, cell j of row r from
// `cell(8r + j)` (-1 keeps the cell), in one repaint.
template <typename CellOf>
void rewrite_memory_rows(platform::Control& list, int rows, CellOf cell) {
    // Repaints are held off while rows are rewritten, and no more rows are touched than the list
    // holds.
    list.set_updates_enabled(false);
    for (int r = 0; r < rows && r < list.list_count(); ++r) {
        int cells[8];
        for (int j = 0; j < 8; ++j) cells[j] = cell(8 * r + j);
        list.set_list_item(r, memory_row_with_cells(list.list_item(r), cells));
    }
    list.set_updates_enabled(true);
}

// When checked (value 1), both the acknowledge and the repeat request are withheld.
bool acknowledge_off(const Form& f) {
    return f.c("che_disable_Debug_SFR_232").value() == 1;
}

}  // namespace

void fill_SFR_list(Form& f) {
    const std::vector<SfrRow>& rows = sfr_rows_for_series(f.chipdb.selected_model.series);
    // No table for the series leaves the list as it is.
    if (rows.empty()) return;
    QStringList lines;
    for (const SfrRow& row : rows) {
        lines << hex_byte(row.address) + QStringLiteral("H  ") + QString::fromLatin1(row.name);
    }
    f.c("lst_debug1").set_items(lines);
}

void fill_RAM_address_list(Form& f) {
    QStringList lines;
    for (int r = 0; r < kRAMRows; ++r) lines << hex_byte(8 * r) + QStringLiteral("H ");
    f.c("lst_debug2").set_items(lines);
}

void fill_XRAM_address_list(Form& f) {
    QStringList lines;
    for (int r = 0; r < kXRAMRows; ++r) lines << hex4(8 * r) + QLatin1Char(' ');
    f.c("lst_debug3").set_items(lines);
}

void fill_EEPROM_address_list(Form& f, int& base) {
    // base is rounded down to a multiple of 512, and negative values become 0; 1300 becomes 1024,
    // which the caller then sees.
    base = std::max(base, 0) / kEEPROMBlock * kEEPROMBlock;
    QStringList lines;
    for (int r = 0; r < kEEPROMRows; ++r) lines << hex4(base + 8 * r) + QLatin1Char(' ');
    f.c("lst_debug4").set_items(lines);
}

QString SFR_row_with_value(const QString& row, int value) {
    // Example: value 5Ah appends "5AH   90" after the 17-character name part.
    return row.left(kSFRNameWidth).leftJustified(kSFRNameWidth) + hex_byte(value) +
           QStringLiteral("H  ") + QStringLiteral("%1").arg(value & 0xFF, 3);
}

QString memory_row_with_cells(const QString& row, const int (&cells)[8]) {
    // Zero-based index 3j + 5 holds cell j, so cell 0 takes characters 5 and 6 and cell 7 takes 26
    // and 27.
    QString text = row.leftJustified(kMemoryRowWidth, QLatin1Char(' '), true);
    for (int j = 0; j < 8; ++j) {
        if (cells[j] >= 0) text.replace(3 * j + 5, 2, hex_byte(cells[j]));
    }
    return text;
}

void take_debug_frame(Form& f, const Bytes& frame) {
    // The displays read the frame by its type's length.
    if (!debug_frame_fits(frame)) return;
    // Unknown types are shown nowhere but are still acknowledged.
    switch (frame[3]) {
        case 0:
            show_SFR_frame(f, frame);
            break;
        case 1:
            show_RAM_frame(f, frame);
            break;
        case 2:
            show_XRAM_frame(f, frame);
            break;
        case 3:
            show_EEPROM_frame(f, frame);
            break;
        default:
            break;
    }
    if (!acknowledge_off(f)) send_debug_command(f, kDebugAcknowledge);
}

void show_SFR_frame(Form& f, const Bytes& frame) {
    std::array<int, 256> values;
    values.fill(0);
    // Registers 80h to FFh start as unknown so that rows missing from the frame keep their values;
    // the low addresses start at 0.
    for (int a = 0x80; a <= 0xFF; ++a) values[static_cast<std::size_t>(a)] = kNoValue;
    // frame[6] is the run's first address, and bytes past FFh are dropped.
    const int first = frame[6];
    for (int k = 0; k < data_bytes(frame); ++k) {
        if (first + k <= 0xFF) values[static_cast<std::size_t>(first + k)] = data_byte(frame, k);
    }
    // The seven registers of the header win over the run.
    const std::pair<int, int> header[] = {{0xD0, 7},  {0xE0, 8},  {0x88, 9}, {0xC8, 10},
                                          {0xD8, 11}, {0xA8, 12}, {0x81, 13}};
    for (const auto& [address, offset] : header) {
        values[static_cast<std::size_t>(address)] = frame[static_cast<std::size_t>(offset)];
    }

    platform::Control& list = f.c("lst_debug1");
    const int top = list.top_index();
    list.set_updates_enabled(false);
    for (int r = 0; r < list.list_count(); ++r) {
        const QString row = list.list_item(r);
        bool ok = false;
        const int address = row.left(2).toInt(&ok, 16);
        // The address is the row's first two hex characters; rows that do not parse are left as
        // they are.
        if (!ok || address < 0 || address > 0xFF) continue;
        const int value = values[static_cast<std::size_t>(address)];
        if (value == kNoValue) continue;
        const QString updated = SFR_row_with_value(row, value);
        // Marked: the registers whose value changed since the last frame.
        const bool changed = updated.mid(kSFRNameWidth, 5) != row.mid(kSFRNameWidth, 5);
        list.set_list_item(r, updated);
        list.set_list_selected(r, changed);
    }
    list.set_updates_enabled(true);
    // The scroll position is restored after the rewrite.
    list.set_top_index(top);
}

void show_RAM_frame(Form& f, const Bytes& frame) {
    std::array<int, kRAMBytes> cells;
    for (int i = 0; i < kRAMBytes; ++i) cells[static_cast<std::size_t>(i)] = data_byte(frame, i);
    // R0 and R1 from the header replace cells 0 and 1 of the data.
    cells[0] = frame[15];  // R0
    cells[1] = frame[14];  // R1
    rewrite_memory_rows(f.c("lst_debug2"), kRAMRows,
                        [&](int i) { return cells[static_cast<std::size_t>(i)]; });
}

void show_XRAM_frame(Form& f, const Bytes& frame) {
    const int bytes = data_bytes(frame);
    // A short frame fills part of its last row; the rest keeps its cells.
    rewrite_memory_rows(f.c("lst_debug3"), (bytes + 7) / 8,
                        [&](int i) { return i < bytes ? data_byte(frame, i) : -1; });
}

void show_EEPROM_frame(Form& f, const Bytes& frame) {
    // The block base comes from frame bytes 5 and 6; the address column is rebuilt only when row 0
    // shows another base.
    int base = (frame[5] * 256 + frame[6]) / kEEPROMBlock * kEEPROMBlock;
    platform::Control& list = f.c("lst_debug4");
    if (!list.list_item(0).trimmed().startsWith(hex4(base))) fill_EEPROM_address_list(f, base);
    rewrite_memory_rows(list, kEEPROMRows, [&](int i) { return data_byte(frame, i); });
}

bool send_debug_command(Form& f, int command) {
    if (!f.link.debug_receive_mode || !terminal_port_open(f)) return false;
    // The sum is the low byte of AAh plus the command, so the acknowledge 50h is sent as FE AA 50
    // FA.
    const Bytes bytes = {0xFE, 0xAA, static_cast<std::uint8_t>(command),
                         static_cast<std::uint8_t>((0xAA + command) & 0xFF)};
    return f.port.write(to_qbytes(bytes));
}

void TimerDebug_timer(Form& f) {
    platform::Timer& timer = f.timers.TimerDebug;
    // Off first, and re-enabled only while retries remain; the count is capped at 3, and each
    // repeat uses one.
    timer.set_enabled(false);
    if (!f.link.debug_receive_mode) return;
    int& retries = f.link.debug_retry_count;
    if (retries > 3) retries = 3;
    if (retries < 1) return;
    timer.set_enabled(true);
    // The frame in hand is dropped; the repeat comes from its first byte.
    drop_debug_frame(f.link);
    if (!acknowledge_off(f)) send_debug_command(f, kDebugRepeat);
    --retries;
}

void comDebugContinue_click(Form& f) {
    // The port is opened first if needed; the four command bytes are counted only when the write
    // succeeds.
    imgNotOpen_click(f);
    if (send_debug_command(f, kDebugContinue)) count_sent(f, 4);
}

}  // namespace vrq
