#pragma once
// Sending the self-defined program command on the programming port (the
// Step-3 COM port) at a serial format of its own, and the Self-Defined-ISP
// page's Send: the command asks a running user program to restart into the
// boot loader, and the boot-loader download follows at once, so the target
// needs no power cycle.

#include <QString>
#include <cstddef>

#include "link/bytes.h"

namespace vrq {

class Form;

// The four combos of a serial format: baud rate, parity, data bits, stop bits.
struct SerialFormatControls {
    const char* baud;
    const char* parity;
    const char* data_bits;
    const char* stop_bits;
};

// The Self-Defined-ISP page's format, and the ISP DEMO page's two.
extern const SerialFormatControls kUserCodeFormat;
extern const SerialFormatControls kDemoDownloadFormat;
extern const SerialFormatControls kDemoCommandFormat;

// "38400,N,8,1" from the combos of `format`.
QString format_settings_text(const Form& f, const SerialFormatControls& format);

enum class PortAtFormat { Open, Refused, NotOpened };

// Closes the programming port and opens it on the Step-3 COM port at
// `settings`, shown open. Refused (with `error` for the user) when the COM
// number or the settings are not taken; NotOpened when the device will not
// open. The port is left closed in both cases.
PortAtFormat open_port_at_format(Form& f, const QString& settings, QString& error);

// Waits while `byte_count` bytes just written take their time on the line
// at the port's rate: the port takes them at once, and closing it or
// changing its rate before they are out would spoil their tail.
void wait_for_line(Form& f, std::size_t byte_count);

// Writes the command, waits until it is on the line and 20 ms more, so the
// user program has it before anything else comes. No answer is awaited.
void send_user_command(Form& f, const Bytes& bytes);

// comSendUserCode Click, also run by the file watcher after it reloaded a
// changed code file: the command of txtUserCode at its format, then the
// Download command. Nothing happens while another operation runs; an empty
// or non-hex command is refused before anything is sent.
void comSendUserCode_click(Form& f);

}  // namespace vrq
