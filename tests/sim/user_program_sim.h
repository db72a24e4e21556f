#pragma once
// User programs running in the chip, for the serial tests.
//
// DemoLoaderSim: a user program that carries a loader of its own and speaks
// the ISP DEMO protocol behind a pseudo-terminal. Its frames, both ways:
//   5A A5, length of the whole frame (2 bytes, high first), command or reply
//   code, data, 16-bit sum of every byte before it (high first), 16.
// What its loader does:
//   B0h connect: answers B0h without data.
//   B5h model code: answers B5h with 00h, the model code (2 bytes) and option
//       byte 0, so the code sits in reply bytes 6 and 7, the option byte in 8.
//       (Its author may leave bytes off the end of that answer.)
//   B2h erase: blanks the flash (FFh) and answers B2h.
//   B3h / B4h data block (first try / retry): address (4 bytes, high first),
//       count (2 bytes), the bytes; written into the flash and answered B3h
//       with the 16-bit sum of the data bytes (reply bytes 5 and 6).
//   B1h finish: no answer; the first one after a block keeps the flash as a
//       finished chip.
// The loader listens at one line rate; bytes at another arrive garbled and
// are dropped. It can be made to wait for an entry command first (the
// self-defined command, at a rate of its own). It can also take the bytes
// at the pace of a real line: a byte counts once its time on the line has
// passed, at the rate set then, so a port closed or moved to another rate
// before that has cut it.
//
// BootEntryProgram: a user program that restarts the chip into its boot
// loader (a BootLoaderSim) when the self-defined command arrives at its rate;
// until then the boot loader is off and hears nothing.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "sim/boot_wire.h"
#include "sim/pty_pair.h"

namespace platform {
class SettingsStore;
}

namespace sim {

class BootLoaderSim;

struct DemoFrameIn {
    std::uint8_t command = 0;
    Bytes data;
    Bytes raw;
    int line_rate = 0;
    int stop_bits = 1;
};

// Bytes as they reached the user program, with the program's line settings then.
struct Arrival {
    Bytes bytes;
    int line_rate = 0;
    int stop_bits = 1;
};

class DemoLoaderSim : public QObject {
  public:
    static constexpr std::size_t kFlashSize = 0x10000;

    explicit DemoLoaderSim(int rate = 38400);
    ~DemoLoaderSim() override;

    bool ok() const { return pty_.ok(); }
    const QString& device_path() const { return pty_.slave_path(); }
    // Maps "COMn" to this program in the settings store (section "Ports").
    void install(platform::SettingsStore& store, int comm_port) const;

    // ---- What the program is ----------------------------------------------
    std::uint16_t model_code = 0x4002;
    std::uint8_t option_byte_0 = 0x5A;
    // The loader's line rate.
    int rate;
    // The loader starts only once these bytes arrived at `command_rate`.
    void require_entry_command(const Bytes& command, int command_rate);
    bool loader_running() const { return loader_running_; }

    // Bytes are taken at the line's pace (from now on).
    bool paced_line = false;

    // ---- Misbehaviour -------------------------------------------------------
    // The next `times` frames with `command` get no answer (< 0: never).
    void ignore(std::uint8_t command, int times = -1) { ignored_[command] = times; }
    // The next `times` block answers carry the data sum plus `error`.
    void spoil_echoes(int times, std::uint16_t error = 1) {
        spoiled_echoes_ = times;
        echo_error_ = error;
    }
    // The next `times` answers carry a frame sum whose high byte is wrong.
    void spoil_frame_sums(int times) { spoiled_frame_sums_ = times; }
    // How many of its four data bytes (00h, the model code, option byte 0)
    // the B5h answer carries: 0 a bare frame, 3 no option byte.
    std::size_t model_reply_bytes = 4;
    // The device vanishes, as a USB adapter pulled from its socket.
    void unplug();
    // Answers leave this long after the frame they answer (0: at once).
    int reply_delay_ms = 0;
    // Runs after every good frame has been handled (and answered).
    std::function<void(const DemoFrameIn&)> on_frame;

    // ---- What happened -------------------------------------------------------
    const std::vector<std::uint8_t>& flash() const { return flash_; }
    bool written(std::uint32_t address) const;
    const std::vector<DemoFrameIn>& frames() const { return frames_; }
    std::vector<DemoFrameIn> frames_with(std::uint8_t command) const;
    // Every read of the line, in order.
    const std::vector<Arrival>& arrivals() const { return arrivals_; }
    int bad_frames() const { return bad_frames_; }
    int garbled_bytes() const { return garbled_; }
    // The flash of every chip the finish command closed, in order.
    const std::vector<std::vector<std::uint8_t>>& finished_chips() const { return finished_; }

  private:
    void on_readable();
    // Takes `byte`, sent under `sent`, once its time on the line, after the
    // bytes before it, has passed.
    void take_paced(std::uint8_t byte, const LineSettings& sent);
    void take_byte(std::uint8_t byte, int line_rate, int stop_bits);
    void handle(const DemoFrameIn& frame);
    void answer(std::uint8_t code, const Bytes& data);
    bool take_ignore(std::uint8_t command);

    PtyPair pty_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool loader_running_ = true;
    Bytes entry_command_;
    int entry_rate_ = 0;
    Bytes entry_seen_;
    Bytes pending_;  // the frame being received, from 5Ah
    std::map<std::uint8_t, int> ignored_;
    int spoiled_echoes_ = 0;
    std::uint16_t echo_error_ = 1;
    int spoiled_frame_sums_ = 0;
    QElapsedTimer clock_;
    qint64 line_busy_until_us_ = 0;  // when the line has carried the last byte read

    std::vector<std::uint8_t> flash_;
    std::vector<bool> written_;
    bool dirty_ = false;
    std::vector<DemoFrameIn> frames_;
    std::vector<Arrival> arrivals_;
    std::vector<std::vector<std::uint8_t>> finished_;
    int bad_frames_ = 0;
    int garbled_ = 0;
};

class BootEntryProgram {
  public:
    // Switches the chip's boot loader off: the user program runs.
    BootEntryProgram(BootLoaderSim& chip, Bytes command, int rate);

    // The user program starts again (after a download): the boot loader is
    // off until the command comes once more.
    void restart();
    int entries() const { return entries_; }
    // What the user program heard while it ran, with the line rate then
    // (the boot loader's tap does not pass the stop bits on).
    const std::vector<Arrival>& arrivals() const { return arrivals_; }

  private:
    void take_byte(std::uint8_t byte, int line_rate);

    BootLoaderSim& chip_;
    Bytes command_;
    int rate_;
    bool running_ = true;
    Bytes seen_;
    int entries_ = 0;
    std::vector<Arrival> arrivals_;
};

// Whether a line at `line_rate` carries bytes sent for `rate` intact.
bool rates_match(int line_rate, int rate);

}  // namespace sim
