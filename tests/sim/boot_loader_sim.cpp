/*
 * Simulates a chip boot loader on a pty's master side. Bytes the program writes are read in chunks
 * with the line settings they came at. They are optionally time-stamped at line pace and run
 * through a phase machine (Off, Listening, AwaitConfirm, Connected) and a frame decoder, and every
 * byte and frame is recorded. Good frames go to per-command handlers, and each reply passes
 * take_fault, which may suppress it, spoil it or hang the chip. send_frame then paces the reply,
 * waits for the program's port to reach the reply's rate, or sends it now or after a delay.
 * deliver records it and transmit writes it whole or in pieces, as zeros when the rates disagree.
 */
#include "sim/boot_loader_sim.h"

#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "sim/sim_option_commands.h"

namespace sim {
namespace {

// How often a baud answer looks whether the program's port has moved to the
// new rate, and how long it waits for that at most (longer than the program
// listens there) before it goes out regardless.
constexpr int kRatePollMs = 1;
constexpr double kRateWaitLimitMs = 1500;

// Frames under two bytes are left alone. BadChecksum inverts every bit of the byte before the last
// one, and BadEndByte overwrites the last byte; the other faults change nothing here.
void spoil(Bytes& frame, BootLoaderSim::Fault fault) {
    if (frame.size() < 2) return;
    if (fault == BootLoaderSim::Fault::BadChecksum) frame[frame.size() - 2] ^= 0xFF;
    if (fault == BootLoaderSim::Fault::BadEndByte) frame.back() = 0x17;
}

}  // namespace

// The clock starts first, so now_ms and every time stamp count from construction. Without a
// working pty no notifier exists and nothing is ever read. on_taken_ahead is a second route into
// on_readable besides the notifier.
BootLoaderSim::BootLoaderSim(ChipProfile profile)
    : profile_(std::move(profile)), decoder_(profile_.sum16) {
    clock_.start();
    if (pty_.ok()) {
        notifier_ = std::make_unique<QSocketNotifier>(pty_.master_fd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { on_readable(); });
        pty_.on_taken_ahead(this, [this] { on_readable(); });
    }

    // Reply fields in order are code, data, delay, rate, keep_rate and paced. 50h answers any
    // frame at the chip's rate, with no delay and at line pace.
    set_handler(0x50, [](BootLoaderSim& chip, const ReceivedFrame&) -> std::optional<Reply> {
        return Reply{chip.profile().read_options_code, chip.read_options_data(), 0, 0, false, true};
    });
    // Returning nothing means no reply and, in dispatch, no fault consumed.
    set_handler(0x80, [](BootLoaderSim& chip, const ReceivedFrame&) -> std::optional<Reply> {
        if (!chip.profile().answers_80) return std::nullopt;
        return Reply{0x80, {}, 0, 0, false, true};
    });
    // Only a 6-byte body is accepted, and its first two bytes are the reload. keep_rate is false,
    // so chip_rate_ stays put while this one reply goes out at the new rate.
    set_handler(0x8F, [](BootLoaderSim& chip, const ReceivedFrame& frame) -> std::optional<Reply> {
        if (frame.data.size() != 6) return std::nullopt;
        const int rate = chip.rate_for_reload(frame.data[0], frame.data[1]);
        if (rate <= 0) return std::nullopt;
        // Answer at the new rate and stay at the old one.
        return Reply{chip.profile().baud_test_code, {}, chip.baud_reply_delay(), rate, false, true};
    });
    // Like 8Fh but with a 5-byte body.
    set_handler(0x8E, [](BootLoaderSim& chip, const ReceivedFrame& frame) -> std::optional<Reply> {
        // The internal-RC chips send a 20-byte setting frame under the same
        // command; it gets its own handler when the trimming is simulated.
        if (frame.data.size() != 5) return std::nullopt;
        const int rate = chip.rate_for_reload(frame.data[0], frame.data[1]);
        if (rate <= 0) return std::nullopt;
        // keep_rate is true, so dispatch moves chip_rate_ to the new rate before sending, and the
        // reply then goes out at that rate.
        return Reply{chip.profile().baud_set_code, {}, chip.baud_reply_delay(), rate, true, true};
    });
    // Set options and RC trimming answer from here; the download's commands
    // (84h erase, 00h/30h data blocks, 69h, 82h) come with DownloadCommands.
    option_commands_ = std::make_unique<OptionCommands>(*this);
}

BootLoaderSim::~BootLoaderSim() = default;

void BootLoaderSim::install(platform::SettingsStore& store, int comm_port) const {
    pty_.install(store, comm_port);
}

// If on_readable is already running, its caller takes its bytes first. Otherwise pending bytes are
// drained here under the old phase, so with the chip Off they are dropped. The decoder is rebuilt
// so that a half-read frame is forgotten. The recorded frames and sync_bytes_ are kept across
// power cycles.
void BootLoaderSim::power_on() {
    // What reached the line before is taken in the state the chip was in:
    // a chip switched on later never hears the bytes of a job that ended
    // before, however late the pty hands them over.
    if (!reading_) on_readable();
    phase_ = Phase::Listening;
    chip_rate_ = 0;
    pending_sync_ = 0;
    hung_ = false;
    decoder_ = PcFrameDecoder(profile_.sum16);
}

// hung_ and the decoder keep their state until the next power_on.
void BootLoaderSim::power_off() {
    phase_ = Phase::Off;
    chip_rate_ = 0;
}

// A negative count is clamped to 0, which turns pacing off.
void BootLoaderSim::set_paced(int bits_per_byte) {
    paced_bits_ = std::max(0, bits_per_byte);
}

double BootLoaderSim::now_ms() const {
    return static_cast<double>(clock_.nsecsElapsed()) / 1e6;
}

// Time the bytes take on the line; with pacing off paced_bits_ is 0, so this gives 0. Example: 10
// bits, 12 bytes at 9600 give 1000*10*12/9600 = 12.5 ms.
double BootLoaderSim::line_ms(std::size_t bytes, int rate) const {
    if (rate <= 0) return 0;
    return 1000.0 * paced_bits_ * static_cast<double>(bytes) / rate;
}

// Entries are kept in order, and take_fault uses the first one that matches. A negative count
// never runs out.
void BootLoaderSim::inject(Fault fault, int reply_to, int times) {
    if (times == 0) return;
    faults_.push_back(FaultEntry{fault, reply_to, times});
}

// Clearing piece_taken_ makes transmit use timed pieces instead of the read-driven ones.
void BootLoaderSim::set_reply_chunking(int size, int gap_ms) {
    chunk_size_ = std::max(0, size);
    chunk_gap_ms_ = std::max(0, gap_ms);
    piece_taken_ = nullptr;
}

void BootLoaderSim::set_reply_pieces(int size, std::function<bool(std::size_t)> taken) {
    chunk_size_ = std::max(0, size);
    chunk_gap_ms_ = 0;
    piece_taken_ = std::move(taken);
}

void BootLoaderSim::set_handler(std::uint8_t command, Handler handler) {
    handlers_[command] = std::move(handler);
}

// Returns a copy, or an empty Handler when the command has none.
BootLoaderSim::Handler BootLoaderSim::handler(std::uint8_t command) const {
    const auto found = handlers_.find(command);
    return found == handlers_.end() ? Handler() : found->second;
}

std::vector<ReceivedFrame> BootLoaderSim::frames_with(std::uint8_t command) const {
    std::vector<ReceivedFrame> found;
    for (const ReceivedFrame& frame : frames_)
        if (frame.command == command) found.push_back(frame);
    return found;
}

// payload[k] holds frame byte k+4, which the at() helper below maps. Before sync the counts are
// computed for 9600. The eight counts are stored big-endian in bytes 4..19.
Bytes BootLoaderSim::info_frame() const {
    Bytes payload(57, 0);  // bytes 4..60
    const int synced = chip_rate_ > 0 ? chip_rate_ : 9600;
    std::array<std::uint16_t, 8> counts{};
    if (profile_.clock_counts) {
        counts = *profile_.clock_counts;
    } else {
        const auto measured = clock_counts_for(profile_.clock_hz, synced, profile_.four_counts);
        std::copy_n(measured.begin(), 8, counts.begin());
    }
    for (int i = 0; i < 8; ++i) {
        payload[2 * i] = static_cast<std::uint8_t>(counts[i] >> 8);
        payload[2 * i + 1] = static_cast<std::uint8_t>(counts[i] & 0xFF);
    }
    auto at = [&payload](int index) -> std::uint8_t& { return payload[index - 4]; };
    at(20) = profile_.version;
    at(21) = static_cast<std::uint8_t>(profile_.letter);
    at(22) = profile_.option_byte;
    // An empty model code gives 0xFF here, and a one-byte code gives 0xFF in byte 24.
    at(23) = profile_.model_code.empty() ? 0xFF : profile_.model_code[0];
    at(24) = profile_.model_code.size() > 1 ? profile_.model_code[1] : 0xFF;
    at(25) = profile_.flags;
    for (int i = 0; i < 16; ++i) at(26 + i) = profile_.option_bytes[i];
    // Both RC frequencies are stored big-endian, most significant byte first.
    for (int i = 0; i < 4; ++i) {
        at(46 + i) = static_cast<std::uint8_t>(profile_.factory_RC_hz >> (24 - 8 * i));
        at(50 + i) = static_cast<std::uint8_t>(profile_.last_RC_hz >> (24 - 8 * i));
    }
    for (int i = 0; i < 7; ++i) at(54 + i) = profile_.tail[i];
    // Only the first info_data_bytes of the payload are sent. Example: 30 carries bytes 4..33, and
    // values outside 0..57 are clamped.
    const int carried = std::clamp(profile_.info_data_bytes, 0, 57);
    return chip_frame(profile_.info_code, Bytes(payload.begin(), payload.begin() + carried),
                      profile_.sum16);
}

Bytes BootLoaderSim::read_options_frame() const {
    return chip_frame(profile_.read_options_code, read_options_data(), profile_.sum16);
}

// The result is 25 bytes: 7 zeros, version, letter and the 16 option bytes.
Bytes BootLoaderSim::read_options_data() const {
    // Reply bytes 4..10 carry nothing the program reads; 11 version, 12
    // letter, 13..28 the option bytes.
    Bytes data(7, 0);
    data.push_back(profile_.version);
    data.push_back(static_cast<std::uint8_t>(profile_.letter));
    data.insert(data.end(), profile_.option_bytes.begin(), profile_.option_bytes.end());
    return data;
}

// The chip's clock is divided by a divider taken from the reload and the result is rounded to the
// nearest integer; 0 means no usable rate.
int BootLoaderSim::rate_for_reload(int newBaud_H, int newBaud_L) const {
    double divider = 0;
    if (profile_.reload16) {
        // Example: an 11059200 Hz clock and reload FFF7h give n = 9, a divider of 288 and 38400.
        const int n = 65536 - (newBaud_H * 256 + newBaud_L);
        if (n <= 0) return 0;
        divider = 32.0 * n;
    } else {
        int D = 0;
        // The high byte selects the multiplier. Example: 40h with low byte FDh gives 32 * 3 = 96
        // and 11059200 / 96 = 115200. Any other high byte gives 0.
        switch (newBaud_H) {
            case 0xC0:
                D = 16;
                break;
            case 0x40:
                D = 32;
                break;
            case 0x80:
                D = 192;
                break;
            case 0x00:
                D = 384;
                break;
            default:
                return 0;
        }
        const int n = 256 - newBaud_L;
        if (n <= 0) return 0;
        divider = static_cast<double>(D) * n;
    }
    return static_cast<int>(std::lround(profile_.clock_hz / divider));
}

// The notifier is destroyed before the hang-up, so no read event fires on a master the pty has
// dropped.
void BootLoaderSim::unplug() {
    notifier_.reset();
    pty_.hang_up();
    phase_ = Phase::Off;
}

void BootLoaderSim::on_readable() {
    // reading_ is true only for this call and is restored on every exit. power_on checks it so it
    // never re-enters the read.
    const QScopedValueRollback<bool> reading(reading_, true);
    for (const LineChunk& chunk : pty_.read_chunks()) {
        received_.append(chunk.bytes);
        const int rate = chunk.line.rate;
        const double now = now_ms();
        for (const char byte : chunk.bytes) {
            arrival_ms_ = now;
            // Example: at 10 bits and 9600, three bytes read together are stamped about 1.04, 2.08
            // and 3.13 ms after the later of now and the previous byte's end.
            if (paced_bits_ > 0) {
                // The bytes were read at once; on the line each one takes its
                // bits' time after the one before.
                const int at = rate > 0 ? rate : (chip_rate_ > 0 ? chip_rate_ : 9600);
                in_line_free_ms_ = std::max(now, in_line_free_ms_) + line_ms(1, at);
                arrival_ms_ = in_line_free_ms_;
            }
            // The tap sees each byte even while the chip is Off or hung.
            if (receive_tap_) receive_tap_(static_cast<std::uint8_t>(byte), rate);
            take_byte(static_cast<std::uint8_t>(byte), rate, chunk.line.parity);
        }
    }
}

// A rate is taken to match when checking is off, the rate is unknown, or the pty reports none.
// Example: for 115200 the tolerance is 5184, so a port at 110000, 5200 away, does not match.
bool BootLoaderSim::line_matches(int rate) const {
    if (!check_line_rate_ || rate <= 0) return true;
    const int line = pty_.line_rate();
    if (line <= 0) return true;
    return std::abs(line - rate) <= kLineTolerance * rate;
}

void BootLoaderSim::take_byte(std::uint8_t byte, int line_rate, Parity parity) {
    switch (phase_) {
        case Phase::Off:
            return;
        case Phase::Listening:
            // Until synchronised the boot loader only times 7Fh bytes, at
            // whatever rate they come.
            if (byte != 0x7F) return;
            ++sync_bytes_;
            // Non-7Fh bytes do not reset the count, so the needed 7Fh bytes may come with other
            // bytes between them. The chip takes the rate of the last one.
            if (++pending_sync_ < sync_bytes_needed_) return;
            pending_sync_ = 0;
            chip_rate_ = line_rate > 0 ? line_rate : 9600;
            on_sync();
            return;
        case Phase::AwaitConfirm:
        case Phase::Connected:
            break;
    }
    // Once synced, a byte sent at a rate more than 4.5 % from the chip's own is counted as garbled
    // and never reaches the decoder.
    if (check_line_rate_ && line_rate > 0 &&
        std::abs(line_rate - chip_rate_) > kLineTolerance * chip_rate_) {
        ++garbled_;
        return;
    }
    // The checksum width is re-read only between frames, so a frame already begun keeps the width
    // it started with.
    if (!decoder_.in_frame()) decoder_.set_sum16(profile_.sum16);  // the profile may have changed
    const PcFrameDecoder::Outcome outcome = decoder_.feed(byte);
    if (outcome == PcFrameDecoder::Outcome::None) return;
    if (outcome == PcFrameDecoder::Outcome::OutsideByte) {
        if (byte == 0x7F) ++sync_bytes_;  // fillers and late sync pairs
        if (outside_byte_hook_ && !hung_) outside_byte_hook_(byte);
        return;
    }
    const PcFrame& decoded = decoder_.last_frame();
    ReceivedFrame frame;
    frame.command = decoded.command;
    frame.data = decoded.data;
    frame.raw = decoded.raw;
    // Frames with a bad checksum or end byte are recorded but never answered.
    frame.good = outcome == PcFrameDecoder::Outcome::Frame;
    frame.line_rate = line_rate;
    frame.line_parity = parity;
    frame.chip_rate = chip_rate_;
    frames_.push_back(frame);
    if (frame.good) dispatch(frame);
}

void BootLoaderSim::on_sync() {
    // The fault is consumed even when the chip is already hung. NoAnswer leaves the phase at
    // Listening with pending_sync_ already cleared, so a further full set of 7Fh bytes is needed.
    const std::optional<Fault> fault = take_fault(kSyncReply);
    if (hung_) return;
    if (fault == Fault::Hang) {
        hung_ = true;
        return;
    }
    if (fault == Fault::NoAnswer) return;  // still listening: a later pair may be answered
    Bytes frame;
    if (profile_.ack80_first) {
        phase_ = Phase::AwaitConfirm;
        frame = chip_frame(0x80, {}, profile_.sum16);
    } else {
        phase_ = Phase::Connected;
        frame = info_frame();
    }
    if (fault) spoil(frame, *fault);
    // in_rate is the chip's own rate, so this reply never takes the path that waits for the port
    // to change rate.
    send_frame(std::move(frame), 0, 0,
               Exchange{kSyncReply, std::size_t(sync_bytes_needed_), chip_rate_}, true);
}

// No fault is consumed when the handler gives no reply. An unknown command gets no answer and
// consumes nothing.
void BootLoaderSim::dispatch(const ReceivedFrame& frame) {
    if (hung_) return;
    std::optional<Reply> reply;
    if (phase_ == Phase::AwaitConfirm) {
        // Only the program's 80h confirmation moves on to the information frame.
        if (frame.command != 0x80) return;
        const std::optional<Fault> fault = take_fault(0x80);
        if (fault == Fault::Hang) hung_ = true;
        if (fault == Fault::Hang || fault == Fault::NoAnswer) return;
        phase_ = Phase::Connected;
        Bytes info = info_frame();
        if (fault) spoil(info, *fault);
        send_frame(std::move(info), 0, 0, Exchange{0x80, frame.raw.size(), frame.line_rate}, true);
        return;
    }
    const auto handler = handlers_.find(frame.command);
    if (handler == handlers_.end()) return;
    reply = handler->second(*this, frame);
    if (!reply) return;
    const std::optional<Fault> fault = take_fault(frame.command);
    if (fault == Fault::Hang) hung_ = true;
    if (fault == Fault::Hang || fault == Fault::NoAnswer) return;
    // For 8Eh chip_rate_ moves first and send_frame gets rate 0, so it sends at the new chip rate.
    // For 8Fh the rate is passed explicitly and chip_rate_ stays as it was.
    if (reply->keep_rate && reply->rate > 0) chip_rate_ = reply->rate;
    Bytes bytes = chip_frame(reply->code, reply->data, profile_.sum16);
    if (fault) spoil(bytes, *fault);
    send_frame(std::move(bytes), reply->keep_rate ? 0 : reply->rate, reply->delay_ms,
               Exchange{frame.command, frame.raw.size(), frame.line_rate}, reply->paced);
}

// The reply is never paced and has no delay. in_rate is 0, so it skips the wait for a rate change.
void BootLoaderSim::send_reply(int reply_to, std::uint8_t code, const Bytes& data, int rate) {
    Bytes bytes = chip_frame(code, data, profile_.sum16);
    const std::optional<Fault> fault = take_fault(reply_to);
    if (fault == Fault::Hang) hung_ = true;
    if (hung_ || fault == Fault::NoAnswer) return;
    if (fault) spoil(bytes, *fault);
    send_frame(std::move(bytes), rate, 0, Exchange{reply_to}, false);
}

// The first entry for this command or for kAnyReply wins. A positive count is decremented and the
// entry is erased at zero; the function returns straight after the erase, so the dead iterator is
// never used.
std::optional<BootLoaderSim::Fault> BootLoaderSim::take_fault(int reply_to) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->reply_to != kAnyReply && it->reply_to != reply_to) continue;
        const Fault fault = it->fault;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

// A paced reply may depart at the arrival time of the last byte taken, which is the end of the
// frame it answers, plus any delay. Rate 0 is resolved to the chip's rate at this moment.
void BootLoaderSim::send_frame(Bytes frame, int rate, int delay_ms, Exchange exchange, bool paced) {
    if (paced && paced_bits_ > 0) {
        auto reply = std::make_shared<PacedReply>();
        reply->rate = rate > 0 ? rate : chip_rate_;
        reply->line_bytes = reply_prefix_.size() + frame.size();
        reply->frame = std::move(frame);
        reply->exchange = exchange;
        reply->depart_ms = arrival_ms_ + delay_ms;
        reply->give_up_ms = reply->depart_ms + kRateWaitLimitMs;
        paced_step(reply);
        return;
    }
    // An answer at another rate than its frame came at (a baud test or set)
    // is for a port that has moved there: after its delay it waits for that
    // move, however late a loaded machine lets the program make it.
    const int at = rate > 0 ? rate : chip_rate_;
    // Example: an 8Fh arriving at 9600 and answered at 115200 waits its delay, then checks every 1
    // ms for up to 1.5 s more. An 8Eh lands here too, because chip_rate_ has already moved away
    // from in_rate.
    if (exchange.in_rate > 0 && std::abs(at - exchange.in_rate) > kLineTolerance * at) {
        auto moved = std::make_shared<const Bytes>(std::move(frame));
        const double give_up_ms = now_ms() + delay_ms + kRateWaitLimitMs;
        QTimer::singleShot(std::max(delay_ms, 0), this, [this, moved, exchange, rate, give_up_ms] {
            deliver_once_moved(moved, exchange, rate, give_up_ms);
        });
        return;
    }
    auto go = [this, frame = std::move(frame), rate, exchange]() {
        deliver(frame, exchange, rate);
    };
    if (delay_ms > 0) {
        QTimer::singleShot(delay_ms, this, go);
    } else {
        go();
    }
}

// Each call does one of three things and re-arms a timer when it must wait: wait for the departure
// time, poll until the port reaches the rate or the limit passes, or claim the output line and
// then wait for the last bit. Timer waits are rounded up to at least 1 ms.
void BootLoaderSim::paced_step(const std::shared_ptr<PacedReply>& reply) {
    const double now = now_ms();
    auto again_in = [this, reply](double ms) {
        const int whole = std::max(1, static_cast<int>(std::ceil(ms)));
        QTimer::singleShot(whole, Qt::PreciseTimer, this, [this, reply] { paced_step(reply); });
    };
    if (!reply->on_line) {
        if (now < reply->depart_ms) return again_in(reply->depart_ms - now);
        if (!line_matches(reply->rate) && now < reply->give_up_ms) {
            // A pty gives no sign when the program changes its settings, so
            // the chip looks again shortly.
            if (!reply->waited_for_rate) ++held_for_the_rate_;
            reply->waited_for_rate = true;
            return again_in(kRatePollMs);
        }
        // The reply starts no earlier than the end of the previous reply, so replies never overlap
        // on the line. After waiting for the rate, it starts when the rate matched rather than at
        // the earlier departure time.
        const double start =
            std::max(reply->waited_for_rate ? now : reply->depart_ms, out_line_free_ms_);
        reply->on_line = true;
        // Example: 20 bytes at 10 bits and 9600 occupy the line for about 20.8 ms.
        reply->delivered_ms = start + line_ms(reply->line_bytes, reply->rate);
        out_line_free_ms_ = reply->delivered_ms;
    }
    // The program's receiver acts on the whole frame only, so the bytes go
    // to the pty together once the last of them would have arrived.
    if (now < reply->delivered_ms) return again_in(reply->delivered_ms - now);
    deliver(reply->frame, reply->exchange, reply->rate);
}

void BootLoaderSim::deliver_once_moved(std::shared_ptr<const Bytes> frame, Exchange exchange,
                                       int rate, double give_up_ms) {
    // Once give_up_ms has passed the reply is delivered anyway, and write_line then sends zeros if
    // the rates still disagree.
    if (!line_matches(rate > 0 ? rate : chip_rate_) && now_ms() < give_up_ms) {
        // A pty gives no sign when the program changes its settings.
        QTimer::singleShot(kRatePollMs, this, [this, frame, exchange, rate, give_up_ms] {
            deliver_once_moved(frame, exchange, rate, give_up_ms);
        });
        return;
    }
    deliver(*frame, exchange, rate);
}

void BootLoaderSim::deliver(const Bytes& frame, Exchange exchange, int rate) {
    // replies_ keeps the frame without the noise prefix, while out_bytes counts the prefix.
    // Example: 3 noise bytes and a 10-byte frame give 13.
    replies_.push_back(frame);
    Bytes bytes = reply_prefix_;
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    exchange.out_bytes = bytes.size();
    exchange.out_rate = rate > 0 ? rate : chip_rate_;
    exchanges_.push_back(exchange);
    transmit(bytes, rate);
}

// On a mismatch as many zero bytes as the piece holds are written, so the program still sees the
// byte count.
void BootLoaderSim::write_line(const Bytes& piece, int rate) {
    const int at = rate > 0 ? rate : chip_rate_;
    if (line_matches(at)) {
        pty_.write(piece);
    } else {
        // Sent at another rate than the program listens at: garbage.
        pty_.write(QByteArray(static_cast<int>(piece.size()), '\0'));
    }
}

void BootLoaderSim::transmit(const Bytes& bytes, int rate) {
    // Replies go whole when chunking is off or the reply fits in one piece.
    if (chunk_size_ <= 0 || static_cast<int>(bytes.size()) <= chunk_size_) {
        write_line(bytes, rate);
        return;
    }
    if (piece_taken_) {
        transmit_in_turn(std::make_shared<const Bytes>(bytes), 0, rate);
        return;
    }
    // Piece k is scheduled k * gap ms from now. Example: 25 bytes in pieces of 10 with a 5 ms gap
    // go as 10 now, 10 at 5 ms and 5 at 10 ms.
    int piece_index = 0;
    for (std::size_t first = 0; first < bytes.size(); first += chunk_size_, ++piece_index) {
        const std::size_t last = std::min(bytes.size(), first + chunk_size_);
        Bytes piece(bytes.begin() + first, bytes.begin() + last);
        if (piece_index == 0) {
            write_line(piece, rate);
        } else {
            QTimer::singleShot(chunk_gap_ms_ * piece_index, this,
                               [this, piece, rate] { write_line(piece, rate); });
        }
    }
}

// The first piece is written at once. Each later piece waits, polled every 1 ms, until
// piece_taken_ holds for the count written so far, and is then written and followed directly by
// the check for the next.
void BootLoaderSim::transmit_in_turn(std::shared_ptr<const Bytes> bytes, std::size_t first,
                                     int rate) {
    if (first > 0 && piece_taken_ && !piece_taken_(first)) {
        // The program's port reads on its own schedule: look again shortly.
        QTimer::singleShot(1, this, [this, bytes, first, rate] {
            transmit_in_turn(bytes, first, rate);
        });
        return;
    }
    const std::size_t last = std::min(bytes->size(), first + static_cast<std::size_t>(chunk_size_));
    write_line(Bytes(bytes->begin() + first, bytes->begin() + last), rate);
    if (last < bytes->size()) transmit_in_turn(std::move(bytes), last, rate);
}

}  // namespace sim
