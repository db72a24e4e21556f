#pragma once
// Sending the self-defined program command on the programming port (the
// Step-3 COM port) at a serial format of its own, and the Self-Defined-ISP
// page's Send: the command asks a running user program to restart into the
// boot loader, and the boot-loader download follows at once, so the target
// needs no power cycle.

#include <QString>
#include <cstdint>
#include <optional>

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

// False, after a message box that says why, for a format this serial port
// cannot carry: it has no 1.5 stop bits (the line would silently carry 1).
bool format_supported(Form& f, const SerialFormatControls& format);

// Writes the command, waits until it has left the port and 20 ms more, so
// the user program has it before anything else comes. No answer is awaited.
void send_user_command(Form& f, const Bytes& bytes);

// comSendUserCode Click: the command of txtUserCode at its format, then the
// Download command. Nothing happens while another operation runs; an empty
// or non-hex command, or a format the port cannot carry, is refused before
// anything is sent. The code file is reloaded where the reload box asks, and
// a load that left nothing of it refused, before the command: the download
// programs that image. A Stop while the command goes out ends it there.
void comSendUserCode_click(Form& f);

// What a press of comSendUserCode runs, under a Press that runs already
// (the file watcher's too, after it loaded a changed code file, whose image
// it hands on as `checked_image`: see run_download_command).
void run_send_user_code(Form& f, std::optional<std::uint32_t> checked_image = std::nullopt);

}  // namespace vrq
