#pragma once
// A simulated chip boot loader behind a pseudo-terminal, for the serial tests.
//
// The program under test opens the pty's slave through platform::SerialPort
// (install() maps a COM number to it); the simulator answers on the master
// side from the test's own thread, driven by a QSocketNotifier, so every
// exchange happens while the program waits in the event loop.
//
// What the chip does so far:
//   - at power-up it listens for the synchronisation byte 7Fh and takes the
//     program's line rate as its own (auto-baud); it answers with the
//     information frame (or, for the internal-RC chips, first with a short
//     80h reply and the information frame after the program's 80h
//     confirmation frame);
//   - 50h (read options / link check): version, letter and option bytes;
//   - 80h after connecting, only a chip whose profile says it answers it:
//     a short reply of code 80h;
//   - 8Fh (baud test): answers at the new rate, then goes back;
//   - 8Eh (baud set): moves to the new rate for good and answers there.
// The new rate follows from the reload in the frame and the chip's clock, so
// a wrong reload gives a wrong rate. A pty has no real bit rate, so the rate
// is the simulator's state; when the program's port is set to a rate more
// than 4.5 % away, bytes in either direction arrive as garbage, as on a
// real line.
//
// By default the answers leave as soon as the frame is read off the pty;
// an answer at a new rate (the baud answers) after a fixed delay and, past
// it, once the program's port runs at that rate, or after 1.5 s more as the
// garbage a port left at another rate hears. The paced mode (set_paced)
// times them as a real line would instead.
//
// Everything received is recorded (raw bytes, decoded frames with the line
// settings they came at); replies can be delayed, split into pieces, preceded
// by noise, or spoiled on request (no answer, bad checksum, bad end byte,
// hang). Further commands are added through set_handler: set options and RC
// trimming by OptionCommands (sim/sim_option_commands.h), the erase, the data
// blocks and the end commands by DownloadCommands (sim/sim_download_commands.h).

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "sim/boot_wire.h"
#include "sim/pty_pair.h"

namespace platform {
class SettingsStore;
}

namespace sim {

class OptionCommands;

// Bytes still arrive whole when both ends' rates differ by less than this.
inline constexpr double kLineTolerance = 0.045;

// What the chip is and what it reports.
struct ChipProfile {
    // Identity and firmware, as the information frame carries them.
    Bytes model_code = {0xF4, 0x49};  // bytes 23 (and 24): one byte when below D1h
    std::uint8_t version = 0x58;      // byte 20: 5.8
    char letter = 'H';                // byte 21
    std::uint8_t option_byte = 0xFF;  // byte 22
    std::uint8_t flags = 0x00;        // byte 25
    std::array<std::uint8_t, 16> option_bytes = filled(0xFF);  // bytes 26..41
    std::uint32_t factory_RC_hz = 0;                           // bytes 46..49
    std::uint32_t last_RC_hz = 0;                              // bytes 50..53
    // Bytes 54..60: status (54), extended model code (55..56), and the baud
    // setup bytes of the internal-RC chips (54..60).
    std::array<std::uint8_t, 7> tail{};
    // How many bytes from byte 4 on the information frame carries (57: up to
    // byte 60); fewer make the short frames of the older boot loaders.
    int info_data_bytes = 57;
    std::uint8_t info_code = 0x00;

    bool sum16 = false;        // the chip's frames carry the 16-bit sum
    bool ack80_first = false;  // internal-RC chips: short 80h reply first
    bool four_counts = false;  // clock counts 0..3 only (series 15 to 17)
    bool reload16 = false;     // 16-bit baud reload (series 0-2, 11-13), else 8-bit
    // Answers the 80h frames the program sends after connecting to an older
    // boot loader (a short reply of code 80h); off, they go unanswered.
    bool answers_80 = false;

    double clock_hz = 11059200.0;
    // Fixed counts instead of the ones the clock gives at the synced rate.
    std::optional<std::array<std::uint16_t, 8>> clock_counts;

    // Reply codes.
    std::uint8_t read_options_code = 0x8F;  // 50h
    std::uint8_t baud_test_code = 0x8F;     // 8Fh
    std::uint8_t baud_set_code = 0x84;      // 8Eh: the code an erase expects next

    static std::array<std::uint8_t, 16> filled(std::uint8_t value) {
        std::array<std::uint8_t, 16> bytes{};
        bytes.fill(value);
        return bytes;
    }
};

struct ReceivedFrame {
    std::uint8_t command = 0;
    Bytes data;
    Bytes raw;
    bool good = false;  // end byte and checksum right
    int line_rate = 0;  // the program's rate setting when the frame arrived
    Parity line_parity = Parity::None;
    int chip_rate = 0;  // the chip's rate then
};

// A reply the chip sends for a frame.
struct Reply {
    std::uint8_t code = 0;
    Bytes data;
    int delay_ms = 0;        // sent this much later
    int rate = 0;            // sent at this rate (0: the chip's rate)
    bool keep_rate = false;  // the chip moves to `rate` on receipt and stays
    // In paced mode: leaves once the frame it answers has arrived at line
    // pace, and only while the program's port runs at the reply's rate.
    // Handlers that time their replies themselves leave it off.
    bool paced = false;
};

// One answer the chip sent, with the bytes each way at the rates they went.
struct Exchange {
    int reply_to = 0;           // the command, or BootLoaderSim::kSyncReply
    std::size_t in_bytes = 0;   // the frame answered (the sync bytes taken)
    int in_rate = 0;            // the program's rate when it arrived
    std::size_t out_bytes = 0;  // the reply as sent, noise before it included
    int out_rate = 0;           // the rate it went out at
};

class BootLoaderSim : public QObject {
  public:
    explicit BootLoaderSim(ChipProfile profile = {});
    ~BootLoaderSim() override;

    bool ok() const { return pty_.ok(); }
    const QString& device_path() const { return pty_.slave_path(); }
    // Maps "COMn" to this simulator in the settings store (section "Ports").
    void install(platform::SettingsStore& store, int comm_port) const;

    // The chip's description; changes count from the next reply on.
    ChipProfile& profile() { return profile_; }

    // Power: on listens for synchronisation; off ignores everything and
    // forgets the link. Bytes sent before a power-on are not heard after it.
    void power_on();
    void power_off();
    // The adapter is pulled: the pty goes away under the program's port.
    void unplug();
    bool connected() const { return phase_ == Phase::Connected; }
    int chip_rate() const { return chip_rate_; }

    // Misbehaviour. `reply_to` is a command, kSyncReply for the answer to the
    // synchronisation bytes, or kAnyReply; `times` < 0 means every time.
    static constexpr int kAnyReply = -1;
    static constexpr int kSyncReply = 0x100;
    enum class Fault { NoAnswer, BadChecksum, BadEndByte, Hang };
    void inject(Fault fault, int reply_to = kAnyReply, int times = 1);
    void set_reply_prefix(const Bytes& noise) { reply_prefix_ = noise; }
    // Replies go out in pieces of `size` bytes, `gap_ms` apart (0: whole).
    void set_reply_chunking(int size, int gap_ms);
    // Replies go out in pieces of `size` bytes, each only once `taken` holds
    // for the bytes of the reply written so far: the program has read them
    // all, so none of its reads holds two pieces, however the machine
    // schedules the two sides.
    void set_reply_pieces(int size, std::function<bool(std::size_t written)> taken);
    void set_check_line_rate(bool on) { check_line_rate_ = on; }
    // Delay of the baud-test and baud-set replies; they wait past it for
    // the program's port to run at their rate.
    void set_baud_reply_delay(int ms) { baud_reply_delay_ms_ = ms; }
    // The delay in force: none in paced mode, which waits for the port.
    int baud_reply_delay() const { return paced() ? 0 : baud_reply_delay_ms_; }
    // 7Fh bytes the chip needs before it answers (default 2, one pair).
    void set_sync_bytes_needed(int n) { sync_bytes_needed_ = n; }

    // Paced mode (0: off, the default): the program's bytes reach the chip
    // one after another, `bits_per_byte` bits each (start, data, parity and
    // stop bits) at the program's rate, and the chip's own answers (the
    // information frame, 50h, 80h, 8Fh, 8Eh) leave when the frame they
    // answer has fully arrived and take their own bytes' time. A baud answer
    // leaves as soon as the program's port also runs at the new rate, not
    // after the fixed delay above.
    void set_paced(int bits_per_byte);
    bool paced() const { return paced_bits_ > 0; }

    // Commands: a handler returns the reply, or nothing for no answer. The
    // built-in ones (50h, 8Fh, 8Eh, and 80h while confirming) can be replaced.
    using Handler = std::function<std::optional<Reply>(BootLoaderSim&, const ReceivedFrame&)>;
    void set_handler(std::uint8_t command, Handler handler);
    // The handler in place for a command (empty for none), to build on it.
    Handler handler(std::uint8_t command) const;
    // Sees every byte the connected chip receives outside a frame (sync
    // pairs, 7Fh fillers, FEh wake-up bytes).
    void set_outside_byte_hook(std::function<void(std::uint8_t)> hook) {
        outside_byte_hook_ = std::move(hook);
    }
    // Sees every byte that reaches the chip, with the program's rate then,
    // before the boot loader does (powered off or not): the user program
    // that runs while the boot loader is off listens here.
    void set_receive_tap(std::function<void(std::uint8_t, int line_rate)> tap) {
        receive_tap_ = std::move(tap);
    }

    // The option commands: set options (8Dh) with its read-back, the RC
    // measurements (65h) and the RC setting frame (20-byte 8Eh); see
    // sim_option_commands.h.
    OptionCommands& option_commands() { return *option_commands_; }

    // Sends a reply frame now, at the chip's rate (for handlers that answer
    // on their own schedule).
    void send_reply(int reply_to, std::uint8_t code, const Bytes& data, int rate = 0);

    // What happened.
    const QByteArray& received_bytes() const { return received_; }
    const std::vector<ReceivedFrame>& frames() const { return frames_; }
    std::vector<ReceivedFrame> frames_with(std::uint8_t command) const;
    int sync_bytes() const { return sync_bytes_; }
    int garbled_bytes() const { return garbled_; }
    const std::vector<Bytes>& replies() const { return replies_; }
    // The same answers, with what each one answered.
    const std::vector<Exchange>& exchanges() const { return exchanges_; }
    // Paced answers that found the program's port at another rate than
    // theirs when due, and so wait for it to move.
    int answers_held_for_the_rate() const { return held_for_the_rate_; }

    // The frames as the chip would send them now.
    Bytes info_frame() const;
    Bytes read_options_frame() const;
    Bytes read_options_data() const;
    // The rate a baud frame's reload gives with this chip's clock; 0 for none.
    int rate_for_reload(int newBaud_H, int newBaud_L) const;

  private:
    enum class Phase { Off, Listening, AwaitConfirm, Connected };

    void on_readable();
    void take_byte(std::uint8_t byte, int line_rate, Parity parity);
    void on_sync();
    void dispatch(const ReceivedFrame& frame);
    std::optional<Fault> take_fault(int reply_to);
    void send_frame(Bytes frame, int rate, int delay_ms, Exchange exchange, bool paced);
    // Records the reply and what it answered, and sends it (after the noise
    // set for replies) at `rate` (0: the chip's rate).
    void deliver(const Bytes& frame, Exchange exchange, int rate);
    // The same once the program's port runs at the answer's rate, or at
    // `give_up_ms` regardless (then as garbage).
    void deliver_once_moved(std::shared_ptr<const Bytes> frame, Exchange exchange, int rate,
                            double give_up_ms);
    void transmit(const Bytes& bytes, int rate);
    void write_line(const Bytes& piece, int rate);
    // Writes `bytes` from `first` on, a piece at a time as the program takes them.
    void transmit_in_turn(std::shared_ptr<const Bytes> bytes, std::size_t first, int rate);
    bool line_matches(int rate) const;

    struct PacedReply {
        Bytes frame;
        std::size_t line_bytes = 0;  // with the noise before it
        int rate = 0;
        Exchange exchange;
        double depart_ms = 0;   // the earliest moment it may start
        double give_up_ms = 0;  // goes anyway, even to a port at another rate
        bool waited_for_rate = false;
        bool on_line = false;
        double delivered_ms = 0;  // its last bit has left
    };
    void paced_step(const std::shared_ptr<PacedReply>& reply);
    double now_ms() const;
    double line_ms(std::size_t bytes, int rate) const;

    PtyPair pty_;
    std::unique_ptr<QSocketNotifier> notifier_;
    ChipProfile profile_;
    PcFrameDecoder decoder_;
    Phase phase_ = Phase::Listening;
    int chip_rate_ = 0;
    int pending_sync_ = 0;
    bool hung_ = false;
    bool reading_ = false;  // inside on_readable: what it read goes first

    struct FaultEntry {
        Fault fault;
        int reply_to;
        int times;
    };
    std::vector<FaultEntry> faults_;
    Bytes reply_prefix_;
    int chunk_size_ = 0;
    int chunk_gap_ms_ = 0;
    std::function<bool(std::size_t)> piece_taken_;
    bool check_line_rate_ = true;
    int baud_reply_delay_ms_ = 300;
    int sync_bytes_needed_ = 2;
    int paced_bits_ = 0;
    QElapsedTimer clock_;
    double in_line_free_ms_ = 0;   // the program's last byte so far has arrived
    double out_line_free_ms_ = 0;  // the chip's last reply so far has left
    double arrival_ms_ = 0;        // the byte being taken arrived then
    std::map<std::uint8_t, Handler> handlers_;
    std::function<void(std::uint8_t)> outside_byte_hook_;
    std::function<void(std::uint8_t, int)> receive_tap_;
    std::unique_ptr<OptionCommands> option_commands_;

    QByteArray received_;
    std::vector<ReceivedFrame> frames_;
    int sync_bytes_ = 0;
    int garbled_ = 0;
    std::vector<Bytes> replies_;
    std::vector<Exchange> exchanges_;
    int held_for_the_rate_ = 0;
};

}  // namespace sim
