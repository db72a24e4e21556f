/*
 * Simulates a boot loader's option commands on a BootLoaderSim: set options (8Dh), read options
 * (50h), RC oscillator measurement (65h) and RC baud setting (8Eh). Set-options frames are told
 * apart by their data size, recorded in writes, and answered later from a timer, which also stores
 * their bytes in the chip profile at the positions the series' report layout gives them. A
 * measurement is answered only once enough 7Fh filler bytes have arrived outside frames, with
 * counts derived from the oscillator function. The 50h and 8Eh handlers present when the
 * constructor runs are captured and called through, so 50h is only traced here.
 */
#include "sim/sim_option_commands.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/boot_loader_sim.h"

namespace sim {
namespace {

constexpr std::uint8_t kWritten = 0x80;
constexpr std::uint8_t kOptionsReply = 0x50;
constexpr std::uint8_t kSendAgain = 0x81;

// Data sizes of the four set-options frames.
constexpr std::size_t kSizeA = 1;
constexpr std::size_t kSizeB = 4;
constexpr std::size_t kSizeC = 32;
constexpr std::size_t kSizeD = 20;

// Big-endian, four bytes from first; take_apart only calls it on frames whose fixed size holds
// them.
std::uint32_t clock_at(const Bytes& data, std::size_t first) {
    std::uint32_t clock = 0;
    for (std::size_t i = 0; i < 4; ++i) clock = (clock << 8) | data[first + i];
    return clock;
}

// Report position of option byte n in a layout, -1 when it is not reported.
int report_position(OptionReport report, int n) {
    // Pairs of option byte number and report position. Example: byte 8 sits at position 4 in
    // SixBytes and at 10 in SixBytesAtSix.
    static const std::pair<int, int> kSix[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {8, 4}, {9, 5}};
    static const std::pair<int, int> kFive[] = {{2, 0}, {3, 1}, {8, 2}, {10, 3}, {11, 4}};
    switch (report) {
        case OptionReport::SingleByte:
            return n == 0 ? 0 : -1;
        case OptionReport::Byte1:
            return n == 1 ? 0 : -1;
        case OptionReport::SixBytes:
        case OptionReport::SixBytesAtSix:
            for (const auto& [byte, position] : kSix) {
                if (byte == n) return report == OptionReport::SixBytes ? position : position + 6;
            }
            return -1;
        case OptionReport::FiveBytes:
            for (const auto& [byte, position] : kFive)
                if (byte == n) return position;
            return -1;
        case OptionReport::SixteenBytes:
            return n >= 0 && n < 16 ? n : -1;
    }
    return -1;
}

// Entries left at -1 mean the write does not carry that option byte. Size C holds the 16 bytes at
// data 9 to 24 with the clock at 5 and again at 25; size D holds them at 0 to 15 with the clock at
// 16. Any other size leaves the group as OptionWrite initialises it.
OptionWrite take_apart(const Bytes& data) {
    OptionWrite w;
    w.data = data;
    w.bytes.fill(-1);
    switch (data.size()) {
        case kSizeA:
            w.group = 'A';
            w.bytes[0] = data[0];
            break;
        case kSizeB:
            w.group = 'B';
            w.bytes[1] = data[0];
            w.reload_TH = data[1];
            w.reload_TL = data[2];
            w.bytes[8] = data[3];
            break;
        case kSizeC:
            w.group = 'C';
            for (int n = 0; n < 16; ++n) w.bytes[n] = data[9 + n];
            w.clock = clock_at(data, 5);
            w.clock_again = clock_at(data, 25);
            break;
        case kSizeD:
            w.group = 'D';
            for (int n = 0; n < 16; ++n) w.bytes[n] = data[n];
            w.clock = clock_at(data, 16);
            break;
        default:
            break;
    }
    return w;
}

// The firmware version in tenths: the major digit and, when it is a
// decimal digit, the minor one (6.A counts as 6.0).
int version_tenths(std::uint8_t version) {
    // Example: 58h gives 58, 6Ah gives 60.
    const int minor = version & 0x0F;
    return (version >> 4) * 10 + (minor <= 9 ? minor : 0);
}

}  // namespace

OptionReport OptionCommands::report() const {
    // For series 3 to 6 the layout depends on the profile: letters D to F from 5.5 and G or H from
    // 5.8 report six bytes at offset six, e.g. letter G with version 57h gives 57 and so
    // FiveBytes.
    switch (series) {
        case 0:
        case 1:
            return OptionReport::SingleByte;
        case 2:
        case 11:
        case 12:
        case 13:
            return OptionReport::Byte1;
        case 3:
        case 4:
        case 5:
        case 6: {
            const char letter = chip_.profile().letter;
            const int v = version_tenths(chip_.profile().version);
            const bool newer = ((letter == 'D' || letter == 'E' || letter == 'F') && v >= 55) ||
                               ((letter == 'G' || letter == 'H') && v >= 58);
            return newer ? OptionReport::SixBytesAtSix : OptionReport::FiveBytes;
        }
        case 15:
        case 16:
        case 17:
            return OptionReport::SixteenBytes;
        default:
            return OptionReport::SixBytes;
    }
}

// Decides whether a C or D write is answered with 50h and the options (on_set_options).
bool OptionCommands::newer_loader() const {
    return (series >= 5 && series <= 11) || (series >= 15 && series <= 17);
}

double OptionCommands::default_oscillator(int frqs_code, int trim) {
    // Four bands, each about doubling over the trim range and bending a
    // little upwards; the other low bits of series 16 sit 3 % higher.
    static const double kBase[] = {4.1e6, 8.0e6, 15.6e6, 29.0e6};
    // Example: code 40h (band 1) with trim 255 gives t = 1 and 8.0e6*2.05 = 16.4 MHz; code 20h
    // (band 0, low bits 32) with trim 0 gives 4.1e6*1.03 = 4.223 MHz.
    const double t = std::clamp(trim, 0, 255) / 255.0;
    const double shift = (frqs_code & 0x3F) == 32 ? 1.03 : 1.0;
    return kBase[(frqs_code >> 6) & 3] * shift * (1.0 + 0.95 * t + 0.1 * t * t);
}

OptionCommands::OptionCommands(BootLoaderSim& chip) : chip_(chip) {
    oscillator = &OptionCommands::default_oscillator;

    chip_.set_handler(0x8D,
                      [this](BootLoaderSim&, const ReceivedFrame& frame) -> std::optional<Reply> {
                          OptionWrite write = take_apart(frame.data);
                          trace.push_back("8D");
                          // A frame of unknown size is recorded but never answered.
                          if (write.group == '?') {
                              writes.push_back(write);
                              return std::nullopt;  // not a frame this chip knows
                          }
                          on_set_options(write);
                          return std::nullopt;  // answered when the write is done
                      });

    const BootLoaderSim::Handler read_options = chip_.handler(0x50);
    chip_.set_handler(0x50, [this, read_options](BootLoaderSim& c, const ReceivedFrame& frame) {
        trace.push_back("50");
        return read_options ? read_options(c, frame) : std::nullopt;
    });

    chip_.set_handler(
        0x65, [this](BootLoaderSim&, const ReceivedFrame& frame) -> std::optional<Reply> {
            const Bytes& d = frame.data;
            if (d.size() < 11) return std::nullopt;
            // Layout: bytes 0 to 6 baud setup, 8 filler delay, 10 point count n, then n groups of
            // four starting with frqs code and trim; e.g. n = 2 needs exactly 19 bytes. n = 0 or
            // any other size gets no reply.
            const std::size_t n = d[10];
            if (n == 0 || d.size() != 11 + 4 * n) return std::nullopt;
            RCMeasureRequest request;
            for (int i = 0; i < 7; ++i) request.baud_setup[i] = d[i];
            request.filler_delay = d[8];
            for (std::size_t i = 0; i < n; ++i) {
                request.points.push_back({d[11 + 4 * i], d[12 + 4 * i], d[13 + 4 * i]});
            }
            measures.push_back(request);
            measuring_ = true;
            fillers_needed_ = static_cast<int>(n) * std::max(0, fillers_per_point);
            // With no fillers to wait for, the answer is queued so it goes out after this handler
            // has returned.
            if (fillers_needed_ == 0) QTimer::singleShot(0, &chip_, [this] { answer_measure(); });
            return std::nullopt;  // answered once the fillers have timed it
        });
    chip_.set_outside_byte_hook([this](std::uint8_t byte) { on_outside_byte(byte); });

    const BootLoaderSim::Handler baud_set = chip_.handler(0x8E);
    chip_.set_handler(
        0x8E,
        [this, baud_set](BootLoaderSim& c, const ReceivedFrame& frame) -> std::optional<Reply> {
            // Frames of other sizes go to the captured 8Eh handler, if any.
            if (frame.data.size() != 11) return baud_set ? baud_set(c, frame) : std::nullopt;
            RCSetting setting;
            for (int i = 0; i < 7; ++i) setting.b[i] = frame.data[i];
            setting.divider_code = frame.data[7];
            setting.k = frame.data[8];
            setting.oscillator_hz = oscillator(setting.b[0], setting.b[1]);
            // Example: 18.432 MHz with b[2] = 12 and b[3] = 240 gives 12*16 = 192 clocks per bit
            // and a rate of 96000.
            const int clocks_per_bit = std::max(setting.b[2], 1) * (256 - setting.b[3]);
            setting.rate = static_cast<int>(std::lround(setting.oscillator_hz / clocks_per_bit));
            settings.push_back(setting);
            // The setting is recorded even when no rate results, but then nothing is answered.
            if (setting.rate <= 0) return std::nullopt;
            return Reply{setting_reply_code, {}, setting_reply_delay_ms, setting.rate, true};
        });
}

void OptionCommands::on_set_options(const OptionWrite& taken) {
    OptionWrite write = taken;
    // Queued next_codes take precedence and always leave the bytes unstored; otherwise
    // unstored_writes counts down writes that are acknowledged but not kept.
    const bool options_reply = newer_loader() && (write.group == 'C' || write.group == 'D');
    if (!next_codes.empty()) {
        write.reply_code = next_codes.front();
        next_codes.pop_front();
        write.stored = false;
    } else {
        write.reply_code = options_reply ? kOptionsReply : kWritten;
        write.stored = unstored_writes <= 0;
        if (unstored_writes > 0) --unstored_writes;
    }
    writes.push_back(write);
    // The timer keeps an index, not a reference: writes may grow and move its elements before the
    // timer fires.
    const std::size_t index = writes.size() - 1;
    QTimer::singleShot(std::max(0, write_time_ms), &chip_, [this, index] {
        const OptionWrite& w = writes[index];
        if (w.stored) store(w);
        trace.push_back(w.stored ? "8D written" : "8D not written");
        Bytes data;
        if (w.reply_code == kOptionsReply) {
            data = chip_.read_options_data();
            // options_reply_cut drops that many bytes off the end of the reply, at most all of
            // them.
            const auto cut = static_cast<std::size_t>(std::max(0, options_reply_cut));
            data.resize(data.size() - std::min(cut, data.size()));
        }
        chip_.send_reply(0x8D, w.reply_code, data);
    });
}

void OptionCommands::store(const OptionWrite& write) {
    ChipProfile& profile = chip_.profile();
    // A group A write sets both the information frame's single byte and option_bytes[0], whatever
    // the layout.
    if (write.group == 'A') {
        profile.option_byte = static_cast<std::uint8_t>(write.bytes[0]);
        profile.option_bytes[0] = profile.option_byte;
        return;
    }
    // A letter-C boot loader reports byte 1 in the information frame's single
    // option byte as well.
    if (report() == OptionReport::Byte1 && write.bytes[1] >= 0) {
        profile.option_byte = static_cast<std::uint8_t>(write.bytes[1]);
    }
    for (int n = 0; n < 16; ++n) {
        if (write.bytes[n] < 0) continue;
        // Bytes the layout does not report are dropped, as are bytes the write does not carry.
        const int position = report_position(report(), n);
        if (position >= 0)
            profile.option_bytes[position] = static_cast<std::uint8_t>(write.bytes[n]);
    }
}

void OptionCommands::hold(const std::array<int, 16>& bytes) {
    OptionWrite write;
    // Puts the bytes straight into the profile, with no reply and no record in writes; for
    // SingleByte only bytes[0] is taken.
    write.group = report() == OptionReport::SingleByte ? 'A' : 'D';
    write.bytes = bytes;
    store(write);
}

// The inverse of store(): -1 for every option byte the layout does not report.
std::array<int, 16> OptionCommands::reported_bytes() const {
    std::array<int, 16> bytes{};
    bytes.fill(-1);
    for (int n = 0; n < 16; ++n) {
        const int position = report_position(report(), n);
        if (position >= 0) bytes[n] = chip_.profile().option_bytes[position];
    }
    return bytes;
}

void OptionCommands::on_outside_byte(std::uint8_t byte) {
    // Only 7Fh counts, and always on the latest measurement; measuring_ keeps a measurement from
    // being answered twice.
    if (byte != 0x7F || measures.empty()) return;
    ++measures.back().fillers_seen;
    if (measuring_ && measures.back().fillers_seen >= fillers_needed_) answer_measure();
}

void OptionCommands::answer_measure() {
    if (!measuring_ || measures.empty()) return;
    measuring_ = false;
    const RCMeasureRequest& request = measures.back();
    // The chip times the oscillator against the bit time it synchronised on.
    const int rate = chip_.chip_rate() > 0 ? chip_.chip_rate() : 9600;
    const double factor = timing_factor_for_rate(rate);
    // Example: 9600 baud gives k = 8; 600 baud rounds 0.5 to 0, so k is held at 1.
    const double k = std::max(1.0, std::nearbyint(rate / 1200.0));
    // Reply data: ten zero bytes, the point count, then per point frqs code, trim and a big-endian
    // 16-bit count.
    Bytes data(10, 0x00);  // positions 4 to 13: nothing the PC reads
    data.push_back(static_cast<std::uint8_t>(request.points.size()));
    for (const RCMeasureRequest::Point& p : request.points) {
        const double f = oscillator(p.frqs_code, p.trim);
        // Example: at 9600 baud, if f / factor is 806 then k is 8 and the count is (806 - 6) / 8 =
        // 100; results are clamped to 0 to 65535.
        const double count = std::clamp(std::nearbyint((f / factor - 6.0) / k), 0.0, 65535.0);
        const auto c = static_cast<std::uint16_t>(count);
        data.push_back(static_cast<std::uint8_t>(p.frqs_code));
        data.push_back(static_cast<std::uint8_t>(p.trim));
        data.push_back(static_cast<std::uint8_t>(c >> 8));
        data.push_back(static_cast<std::uint8_t>(c & 0xFF));
    }
    // tamper_measure gets the measurement's index and may change the data before it is sent.
    if (tamper_measure) tamper_measure(static_cast<int>(measures.size()) - 1, data);
    chip_.send_reply(0x65, measure_code, data);
}

}  // namespace sim
