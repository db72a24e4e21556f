#pragma once
// The serial-port control: a port number, a settings text such as
// "9600,e,8,1", an open state, discarding of both buffers, byte writes and a
// receive event on every arrival.
//
// Port numbers name devices: COM1-COM8 are /dev/ttyUSB0-7, COM9-COM12
// /dev/ttyACM0-3 and COM13-COM16 /dev/ttyS0-3, unless the settings store
// names another device under section "Ports", key "COMn" (tests point a port
// at a pseudo-terminal that way). That section is read from the settings
// file as it is at every open, so an entry edited by hand counts at once.
//
// The receive handler must take the bytes and return; it never waits.

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <functional>
#include <vector>

namespace platform {

class SettingsStore;

struct PortSettings {
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits data_bits = QSerialPort::Data8;
    QSerialPort::StopBits stop_bits = QSerialPort::OneStop;
};

// Parses "baud,parity,data,stop" (parity n, e, o, m or s; stop 1 or 2).
// False for a text the port cannot take.
bool parse_port_settings(const QString& text, PortSettings& out);

class SerialPort : public QObject {
  public:
    explicit SerialPort(SettingsStore& settings);
    ~SerialPort() override;

    // The device a port number opens.
    QString device_for(int comm_port) const;

    int comm_port() const { return comm_port_; }
    // The device the port last opened ("/dev/ttyUSB0").
    const QString& device() const { return device_; }
    // Refused while the port is open, as the port control does.
    bool set_comm_port(int comm_port);

    const QString& settings() const { return settings_text_; }
    // Applied at once to an open port; a text the port refuses changes nothing.
    bool set_settings(const QString& text);
    int baud_rate() const { return settings_.baud; }

    bool is_open() const { return port_.isOpen(); }
    // Opens the device of comm_port() with the current settings.
    bool open();
    // Lets what was written leave first (as drain_output, at most
    // kDrainLimitMs), so a close never cuts a frame on the line, then
    // closes; what the limit left is discarded first, so the system's own
    // close does not wait for it either. The wait takes no user input but
    // Stop's (InputGate), and the port takes no writes meanwhile; a close
    // called inside it discards what is left and closes at once.
    void close();
    // True while a close waits for the written bytes to leave: nothing may
    // start on the port then.
    bool closing() const { return closing_; }
    // The program quits: what is queued is dropped, the port closes at once
    // (a close waiting for its queue too) and opens no more, so nothing
    // still on the stack sends a byte after the window has gone.
    void shut_down();
    // Runs `action` at once when no close waits, else from the event loop
    // once the close is over (one after another, in the order asked). What
    // may open a box goes there: a box opened inside the close's wait holds
    // the close, and a quit behind it, until it is answered.
    void when_not_closing(std::function<void()> action);

    // Number of received bytes not yet taken.
    int in_buffer_count() const;
    // Number of bytes queued for sending that have not yet left the PC.
    int out_buffer_count() const;
    // Drops whatever was received and not yet taken.
    void discard_input();
    // Drops whatever is queued for sending.
    void discard_output();
    // Takes every received byte.
    QByteArray take_input();
    // Reads what the device holds by now, without waiting: the receive event
    // runs here for it, before its notice has come round. A time-out that
    // runs late (a busy machine) looks here first, so an answer already in
    // counts.
    void read_arrived();
    // Queues bytes for sending; false when the port is closed.
    bool write(const QByteArray& bytes);
    // Blocks until queued bytes have left the PC (at most timeout_ms).
    void flush_output(int timeout_ms = 200);
    // Waits, with the window running, until every byte written has left
    // the port: handed to the driver, out of its queue, and its time on the
    // line at the port's rate passed. Returns at once when nothing is on its
    // way; gives up after `limit_ms` (a device that takes nothing). Stop's
    // discard ends it.
    void drain_output(int limit_ms = kDrainLimitMs);
    static constexpr int kDrainLimitMs = 3000;

    // The last failure, for a message: "No such file or directory" ...
    QString error_text() const { return error_text_; }
    // When the last open failed (and nothing was set since): the port, the
    // device and the system's reason, "COM2 (/dev/ttyUSB1): No such file or
    // directory"; on a refused access also what the user needs; a device
    // another program holds reads "The device is in use by another
    // program". Else empty.
    const QString& open_failure() const { return open_failure_; }
    // Failure code of the last open: 0 none, else a positive number.
    int error_code() const { return error_code_; }

    void on_receive(std::function<void()> handler) { receive_handler_ = std::move(handler); }
    // Runs when the open port's device fails under it (a USB adapter
    // pulled): the port is already closed then, error_text() says why.
    void on_lost(std::function<void()> handler) { lost_handler_ = std::move(handler); }

  private:
    bool apply(const PortSettings& settings);
    void run_after_close();
    // False when the limit ran out with bytes still on their way.
    bool drain(int limit_ms, bool take_input);
    void note_open_failure(const QString& device, const QString& reason, bool access_refused);
    // Milliseconds until what was written has surely left the port; 0 when
    // nothing is on its way.
    double output_left_ms() const;
    double byte_time_ms() const;

    SettingsStore& store_;
    QSerialPort port_;
    int comm_port_ = 1;
    QString device_;  // the device last opened
    QString settings_text_ = QStringLiteral("9600,n,8,1");
    PortSettings settings_;
    QString error_text_;
    int error_code_ = 0;
    QString open_failure_;
    bool closing_ = false;
    bool shut_down_ = false;
    std::vector<std::function<void()>> after_close_;
    // When the line will have carried the last byte written (steady clock,
    // ms), and how often the port was opened, so a drain notices a close and
    // reopen that happened while it waited.
    double line_free_at_ms_ = 0;
    int opened_count_ = 0;
    std::function<void()> receive_handler_;
    std::function<void()> lost_handler_;
};

}  // namespace platform
