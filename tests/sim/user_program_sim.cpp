/*
 * Simulates two user programs for the serial tests. DemoLoaderSim reads its pseudo-terminal
 * whenever it becomes readable and passes each byte to take_byte, either at once or after the
 * byte's computed time on the line. take_byte waits for an optional entry command, then hunts for
 * 5Ah A5h and gathers a length-framed packet. It checks the packet's sum and trailer, logs it, and
 * lets handle answer it through answer. The block, erase and finish commands share the flash, its
 * written marks and the dirty flag. BootEntryProgram taps the boot loader's receive path and
 * powers the loader on once its command arrives at its rate.
 */
#include "sim/user_program_sim.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "sim/boot_loader_sim.h"

namespace sim {

namespace {

// Lengths count the whole frame, so 8 is a frame without data: 5A A5, two length bytes, code, two
// sum bytes, 16h.
constexpr int kMinFrame = 8;
constexpr int kMaxFrame = 4096;

// Stops early at the end of the vector; callers keep only the low 16 bits.
std::uint32_t byte_sum(const Bytes& bytes, std::size_t count) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i) sum += bytes[i];
    return sum;
}

// The length includes the 8 framing bytes, so 2 data bytes give 10 (00 0A). The sum covers the
// header, code and data, and the 16h trailer follows it.
Bytes demo_frame(std::uint8_t code, const Bytes& data) {
    const std::size_t length = data.size() + 8;
    Bytes frame = {0x5A, 0xA5, static_cast<std::uint8_t>(length >> 8),
                   static_cast<std::uint8_t>(length & 0xFF), code};
    frame.insert(frame.end(), data.begin(), data.end());
    const std::uint32_t sum = byte_sum(frame, frame.size());
    frame.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    frame.push_back(0x16);
    return frame;
}

// Keeps the last bytes heard, as long as the command; true once they are it.
bool command_heard(Bytes& seen, const Bytes& command, std::uint8_t byte) {
    // An empty command is never heard.
    if (command.empty()) return false;
    seen.push_back(byte);
    // A sliding window: the oldest byte drops once the window outgrows the command, so a match is
    // found wherever it ends, e.g. command 12 34 after 99 12 34.
    if (seen.size() > command.size()) seen.erase(seen.begin());
    return seen == command;
}

// A new Arrival starts whenever the rate or stop bits differ from the last one, so bytes under the
// same settings group together.
void record(std::vector<Arrival>& arrivals, std::uint8_t byte, int line_rate, int stop_bits) {
    if (arrivals.empty() || arrivals.back().line_rate != line_rate ||
        arrivals.back().stop_bits != stop_bits) {
        arrivals.push_back(Arrival{{}, line_rate, stop_bits});
    }
    arrivals.back().bytes.push_back(byte);
}

}  // namespace

bool rates_match(int line_rate, int rate) {
    // A non-positive rate on either side counts as a match; otherwise the gap may be up to
    // kLineTolerance times the expected rate.
    if (line_rate <= 0 || rate <= 0) return true;
    return std::abs(line_rate - rate) <= kLineTolerance * rate;
}

// ---- DemoLoaderSim ----------------------------------------------------------

DemoLoaderSim::DemoLoaderSim(int line_rate)
    : rate(line_rate), flash_(kFlashSize, 0xFF), written_(kFlashSize, false) {
    // take_paced measures line time on this clock.
    clock_.start();
    // Both the notifier and the pty's taken-ahead callback lead to on_readable; without a working
    // pty nothing is ever read.
    if (pty_.ok()) {
        notifier_ = std::make_unique<QSocketNotifier>(pty_.master_fd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { on_readable(); });
        pty_.on_taken_ahead(this, [this] { on_readable(); });
    }
}

DemoLoaderSim::~DemoLoaderSim() = default;

void DemoLoaderSim::install(platform::SettingsStore& store, int comm_port) const {
    pty_.install(store, comm_port);
}

void DemoLoaderSim::require_entry_command(const Bytes& command, int command_rate) {
    entry_command_ = command;
    entry_rate_ = command_rate;
    entry_seen_.clear();
    // With no command the loader runs at once; otherwise it waits, matching from an empty window.
    loader_running_ = command.empty();
}

bool DemoLoaderSim::written(std::uint32_t address) const {
    // Addresses past the flash count as unwritten.
    return address < written_.size() && written_[address];
}

std::vector<DemoFrameIn> DemoLoaderSim::frames_with(std::uint8_t command) const {
    std::vector<DemoFrameIn> found;
    for (const DemoFrameIn& frame : frames_)
        if (frame.command == command) found.push_back(frame);
    return found;
}

void DemoLoaderSim::unplug() {
    // The notifier goes first, so the hung-up device is not read again.
    notifier_.reset();
    pty_.hang_up();
}

void DemoLoaderSim::on_readable() {
    for (const LineChunk& chunk : pty_.read_chunks()) {
        for (const char byte : chunk.bytes) {
            // Checked per byte, so a change takes effect from the next byte read.
            if (paced_line) {
                take_paced(static_cast<std::uint8_t>(byte), chunk.line);
            } else {
                take_byte(static_cast<std::uint8_t>(byte), chunk.line.rate, chunk.line.stop_bits);
            }
        }
    }
}

void DemoLoaderSim::take_paced(std::uint8_t byte, const LineSettings& sent) {
    // A start bit, 8 data bits (a pseudo-terminal keeps no parity) and the stop bits.
    const int rate = std::max(sent.rate, 1);
    // At 9600 with 1 stop bit, 10 bits take 10 × 1000000 / 9600 = 1041 µs.
    const qint64 byte_us = (1 + 8 + sent.stop_bits) * 1000000LL / rate;
    const qint64 now_us = clock_.nsecsElapsed() / 1000;
    // Each byte ends after the previous one, or after now if the line is idle, so three bytes read
    // together at 9600 end at 1041, 2082 and 3123 µs.
    line_busy_until_us_ = std::max(line_busy_until_us_, now_us) + byte_us;
    // Rounded up to whole milliseconds: 1041 µs waits 2 ms.
    const int due_ms = static_cast<int>((line_busy_until_us_ - now_us + 999) / 1000);
    QTimer::singleShot(due_ms, Qt::PreciseTimer, this,
                       [this, byte] { take_byte(byte, pty_.line_rate(), pty_.line_stop_bits()); });
}

void DemoLoaderSim::take_byte(std::uint8_t byte, int line_rate, int stop_bits) {
    // Every byte is logged, including garbled ones and those heard before entry.
    record(arrivals_, byte, line_rate, stop_bits);
    if (!loader_running_) {
        // Before entry, a byte at the wrong rate also restarts the command match.
        if (!rates_match(line_rate, entry_rate_)) {
            ++garbled_;
            entry_seen_.clear();
            return;
        }
        if (command_heard(entry_seen_, entry_command_, byte)) loader_running_ = true;
        return;
    }
    // A garbled byte abandons any frame in progress.
    if (!rates_match(line_rate, rate)) {
        ++garbled_;
        pending_.clear();
        return;
    }
    // The hunt: 5Ah, then A5h, then the frame.
    if (pending_.empty()) {
        if (byte == 0x5A) pending_.push_back(byte);
        return;
    }
    // If the second byte is not A5h, the hunt restarts, and a 5Ah there can itself begin a new
    // header.
    if (pending_.size() == 1) {
        if (byte == 0xA5) {
            pending_.push_back(byte);
        } else {
            pending_.clear();
            if (byte == 0x5A) pending_.push_back(byte);
        }
        return;
    }
    pending_.push_back(byte);
    if (pending_.size() < 4) return;
    // The length counts the whole frame: 00 0A completes it at 10 bytes.
    const int length = pending_[2] * 256 + pending_[3];
    // The header is dropped and the hunt resumes at the next byte.
    if (length < kMinFrame || length > kMaxFrame) {
        ++bad_frames_;
        pending_.clear();
        return;
    }
    if (static_cast<int>(pending_.size()) < length) return;
    const Bytes raw = pending_;
    pending_.clear();
    // Sums all bytes but the last three and compares the low 16 bits with the two sum bytes before
    // the 16h trailer.
    const std::uint32_t sum = byte_sum(raw, raw.size() - 3) & 0xFFFF;
    const bool good = raw.back() == 0x16 && raw[raw.size() - 3] == (sum >> 8) &&
                      raw[raw.size() - 2] == (sum & 0xFF);
    if (!good) {
        ++bad_frames_;
        return;
    }
    DemoFrameIn frame;
    frame.command = raw[4];
    // The data lies between the code at index 4 and the three trailing bytes.
    frame.data = Bytes(raw.begin() + 5, raw.end() - 3);
    frame.raw = raw;
    frame.line_rate = line_rate;
    frame.stop_bits = stop_bits;
    frames_.push_back(frame);
    // handle has sent or scheduled its answer before on_frame runs.
    handle(frame);
    if (on_frame) on_frame(frame);
}

bool DemoLoaderSim::take_ignore(std::uint8_t command) {
    const auto found = ignored_.find(command);
    // A command that is not listed, or whose count has reached 0, is handled. A negative count
    // ignores it forever without counting down.
    if (found == ignored_.end() || found->second == 0) return false;
    if (found->second > 0) --found->second;
    return true;
}

void DemoLoaderSim::handle(const DemoFrameIn& frame) {
    const std::uint8_t command = frame.command;
    if (take_ignore(command)) return;
    switch (command) {
        case 0xB0:
            answer(0xB0, {});
            return;
        case 0xB5: {
            Bytes data = {0x00, static_cast<std::uint8_t>(model_code >> 8),
                          static_cast<std::uint8_t>(model_code & 0xFF), option_byte_0};
            // Cuts from the end, so 3 drops only the option byte.
            data.resize(std::min(model_reply_bytes, data.size()));
            answer(0xB5, data);
            return;
        }
        case 0xB2:
            // The written marks and dirty_ clear too, so a finish right after an erase keeps
            // nothing.
            std::fill(flash_.begin(), flash_.end(), 0xFF);
            std::fill(written_.begin(), written_.end(), false);
            dirty_ = false;
            answer(0xB2, {});
            return;
        case 0xB3:
        case 0xB4: {
            // Frames shorter than the six header bytes, or whose count disagrees with their size,
            // get no answer.
            if (frame.data.size() < 6) return;
            const Bytes& d = frame.data;
            const std::uint32_t address =
                (std::uint32_t{d[0]} << 24) | (d[1] << 16) | (d[2] << 8) | d[3];
            const std::size_t count = (d[4] << 8) | d[5];
            if (d.size() != 6 + count) return;
            std::uint32_t sum = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t value = d[6 + i];
                sum += value;
                // Bytes beyond the flash still count in the sum but are not stored.
                if (address + i < flash_.size()) {
                    flash_[address + i] = value;
                    written_[address + i] = true;
                }
            }
            dirty_ = true;
            if (spoiled_echoes_ > 0) {
                --spoiled_echoes_;
                // A data sum of 0x0123 with error 1 answers 01 24.
                sum += echo_error_;
            }
            answer(0xB3, {static_cast<std::uint8_t>((sum >> 8) & 0xFF),
                          static_cast<std::uint8_t>(sum & 0xFF)});
            return;
        }
        case 0xB1:
            // Only the first finish after a block keeps a copy; clearing dirty_ makes a repeated
            // finish add nothing.
            if (dirty_) finished_.push_back(flash_);
            dirty_ = false;
            return;
        default:
            return;
    }
}

void DemoLoaderSim::answer(std::uint8_t code, const Bytes& data) {
    Bytes frame = demo_frame(code, data);
    if (spoiled_frame_sums_ > 0) {
        --spoiled_frame_sums_;
        // Flips the low bit of the sum's high byte, the third byte from the end.
        frame[frame.size() - 3] ^= 0x01;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(frame.data()),
                           static_cast<int>(frame.size()));
    if (reply_delay_ms > 0) {
        // The frame's bytes are captured, so the delayed reply is the one built now.
        QTimer::singleShot(reply_delay_ms, this, [this, bytes] { pty_.write(bytes); });
    } else {
        pty_.write(bytes);
    }
}

// ---- BootEntryProgram -------------------------------------------------------

BootEntryProgram::BootEntryProgram(BootLoaderSim& chip, Bytes command, int rate)
    : chip_(chip), command_(std::move(command)), rate_(rate) {
    // The boot loader starts off, and the tap hands this program every byte the chip receives.
    chip_.power_off();
    chip_.set_receive_tap([this](std::uint8_t byte, int line_rate) { take_byte(byte, line_rate); });
}

void BootEntryProgram::restart() {
    running_ = true;
    seen_.clear();
    chip_.power_off();
}

void BootEntryProgram::take_byte(std::uint8_t byte, int line_rate) {
    // After an entry, the program hears nothing until restart.
    if (!running_) return;
    // The tap passes no stop bits, so 1 is recorded.
    record(arrivals_, byte, line_rate, 1);
    if (!rates_match(line_rate, rate_)) {
        seen_.clear();
        return;
    }
    if (!command_heard(seen_, command_, byte)) return;
    running_ = false;
    ++entries_;
    chip_.power_on();
}

}  // namespace sim
