#include "demo/self_defined_command.h"

#include "buffers/buffers_form.h"
#include "demo/user_command.h"
#include "download/download_command.h"
#include "download/stop.h"
#include "link/port_control.h"
#include "options/rc_pin_controls.h"
#include "shell/form.h"
#include "shell/press.h"
#include "shell/waits.h"
#include "terminal/com_tool_port.h"

namespace vrq {

namespace {

// Time after the command for the user program to take it and restart.
constexpr int kAfterCommandMs = 20;

}  // namespace

const SerialFormatControls kUserCodeFormat = {"cobUserCodeBaud", "cobUserCodeParity",
                                              "cobUserCodeDataBits", "cobUserCodeStopBits"};
const SerialFormatControls kDemoDownloadFormat = {
    "cob_DEMO_DownLoad_Baud", "cob_DEMO_DownLoad_Parity", "cob_DEMO_DownLoad_DataBits",
    "cob_DEMO_DownLoad_StopBits"};
const SerialFormatControls kDemoCommandFormat = {
    "cob_DEMO_UserCode_Baud", "cob_DEMO_UserCode_Parity", "cob_DEMO_UserCode_DataBits",
    "cob_DEMO_UserCode_StopBits"};

QString format_settings_text(const Form& f, const SerialFormatControls& format) {
    return port_settings_text(f.c(format.baud).text(), f.c(format.parity).text(),
                              f.c(format.data_bits).text(), f.c(format.stop_bits).text());
}

PortAtFormat open_port_at_format(Form& f, const QString& settings, QString& error) {
    close_ISP_port(f);
    if (!f.port.set_comm_port(chosen_comm_port(f))) {
        error = QStringLiteral("Invalid port number: choose the COM port in Step 3.");
        return PortAtFormat::Refused;
    }
    if (!f.port.set_settings(settings)) {
        error = QStringLiteral("Invalid port settings: \"%1\".").arg(settings);
        return PortAtFormat::Refused;
    }
    if (!f.port.open()) return PortAtFormat::NotOpened;
    f.port.discard_input();
    f.port.discard_output();
    show_port_open(f);
    return PortAtFormat::Open;
}

bool format_supported(Form& f, const SerialFormatControls& format) {
    if (f.c(format.stop_bits).text().trimmed() != QLatin1String("1.5")) return true;
    f.dialogs.message(
        QStringLiteral(
            "This serial port cannot send 1.5 stop bits. Please choose 1 or 2 stop bits."),
        platform::Buttons::Ok, QString(), platform::Icon::Exclamation);
    return false;
}

void send_user_command(Form& f, const Bytes& bytes) {
    write_frame(f, bytes);
    f.port.drain_output();
    delay_ms(kAfterCommandMs);
}

void comSendUserCode_click(Form& f) {
    const Press press(f, f.c(QStringLiteral("comSendUserCode")), PressJob::ProgramsAChip);
    if (press.runs()) run_send_user_code(f);
}

void run_send_user_code(Form& f, std::optional<std::uint32_t> checked_image) {
    release_terminal_port(f);
    if (end_if_press_stopped(f)) return;
    if (!f.buffers.file_loaded) {
        f.dialogs.message(QStringLiteral("Please open code file."));
        return;
    }
    // The file is reloaded (where asked) and judged before the running
    // program hears the command: the download programs that image.
    if (!code_file_for_job(f, checked_image)) return;
    const std::uint32_t image = f.buffers.code_file.image_number;
    const UserCommand command = parse_user_command(f.c(QStringLiteral("txtUserCode")).text());
    if (!command.accepted) {
        f.dialogs.message(user_command_refusal(), platform::Buttons::Ok, QString(),
                          platform::Icon::Exclamation);
        return;
    }
    if (!format_supported(f, kUserCodeFormat)) return;
    // A serial number the download would refuse stops the command too:
    // the running program is not sent into its boot loader for nothing.
    if (!auto_increase_before_job(f)) return;
    f.c(QStringLiteral("textMsg")).set_text(QString());
    // The download trims the chip to the RC target: the box's check comes
    // before the command, since a message answered after it would keep the
    // restarted chip waiting in its boot loader.
    if (f.shell.series_15_or_16) check_RC_target_frequency(f);
    // Their boxes ran the window.
    if (end_if_press_stopped(f)) return;
    QString error;
    switch (open_port_at_format(f, format_settings_text(f, kUserCodeFormat), error)) {
        case PortAtFormat::Refused:
            f.dialogs.message(error, platform::Buttons::Ok, QString(), platform::Icon::Exclamation);
            return;
        case PortAtFormat::NotOpened:
            beep_times(3);
            log_open_port_failed(f);
            return;
        case PortAtFormat::Open:
            break;
    }
    send_user_command(f, command.bytes);
    // Stop meanwhile (closing the window presses it too): no download then.
    if (end_if_press_stopped(f)) return;
    // The download closes the port and opens it anew for the boot loader.
    run_download_command(f, 0, image);
}

}  // namespace vrq
