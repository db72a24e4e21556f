/*
 * Builds the help guides' texts and shows them from the help buttons. Each guide is lines joined
 * with CR LF by lines(). The LED tables of the off-line board guide are laid out by led_row so
 * their marks stand in columns under a header row. Guides too long for one message box come back
 * as a list and are shown box by box through the form's dialogs, while the COM Tool guide goes
 * into the receive box instead. wire_help_events attaches the handlers to whichever buttons exist,
 * and each handler keeps a reference to the form.
 */
#include "shell/help_texts.h"

#include "platform/control.h"
#include "shell/form.h"

namespace vrq {

namespace {

// Line separator for every guide. lines() puts it only between lines, so a guide ends without one
// unless the caller appends it, as isp_explained_help does.
const QString kNewLine = QStringLiteral("\r\n");

// Joins without a trailing separator: {"a", "b"} gives "a\r\nb". An empty QString in the list
// yields a blank line, because two separators then follow each other.
QString lines(const QStringList& text) {
    return text.join(kNewLine);
}

// One row of an LED table. Every row has the same label width and one cell
// of three characters per LED, so a row's marks stand exactly under the LED
// numbers of the header row (`marks` holds one character per LED 1 to 7).
QString led_row(const QString& label, const QString& marks, const QString& comment) {
    // Wider than the longest label used below ("Erasing the application area", 28 characters), so
    // every row's marks start at the same column. leftJustified does not cut a longer label by
    // default, so such a label would push its marks right.
    constexpr int kLabelWidth = 30;
    QString row = label.leftJustified(kLabelWidth, QLatin1Char(' '));
    // Each cell is the mark followed by two blanks. The header row with marks "1234567" reads "1
    // 2  3 ...", and a row "*     *" puts its stars under LEDs 1 and 7, at columns 30 and 30 + 6 *
    // 3 = 48.
    for (const QChar mark : marks) row += mark + QStringLiteral("  ");
    return row + comment;
}

// Header marks are the LED numbers themselves, so the header row is built by led_row with the same
// cells as the data rows.
const QString kLedNumbers = QStringLiteral("1234567");

}  // namespace

// Four texts, one per message box, shown in list order by com_TJXZ_help_click.
QStringList offline_board_help() {
    const QString box1 = lines({
        QStringLiteral(
            "1   Functions: the off-line program board programs chips without a computer,"),
        QStringLiteral("    for mass production or to update a chip's code anywhere."),
        QStringLiteral(
            "    The code is first programmed into the board, then the board programs it "
            "into the target chips."),
        QStringLiteral("1.1 Application Range: VRQ series MCU, above Ver5.0 firmware."),
        QStringLiteral("    With the board's firmware V2.6 the stored code is at most 43K or 62K;"),
        QStringLiteral("    other board versions state their own limit."),
        QStringLiteral("2   Programming the code into the off-line program board:"),
        QStringLiteral("2.1 Run this tool on the computer."),
        QStringLiteral("2.2 Choose the model of the target chip."),
        QStringLiteral(
            "2.3 Open the code file and the EEPROM file, and set Step 3 and Step 4 correctly."),
        QStringLiteral("2.4 Set the options correctly on the option page at the lower right of the "
                       "window."),
        QStringLiteral(
            "2.5 The two jumpers (JP1, JP2) on the Off-line program board connect to 5V."),
    });
    // Continues the numbering from 2.6, so items 2.1 to 2.9 read as one list across the first two
    // boxes.
    const QString box2 = lines({
        QStringLiteral(
            "2.6 Take off the two jumpers of CN4 at the lower right of the board (not JP1, "
            "JP2),"),
        QStringLiteral(
            "    connect the communication cable to USB2, and do not power the board yet "
            "(do not press SW1)."),
        QStringLiteral(
            "2.7 Open the page \"Off-Line-ISP\" at the lower right of the window and enter "
            "the number of chips."),
        QStringLiteral("2.8 Press \"Programming user code to Off-Line ISP-Programming board\","),
        QStringLiteral("    and power the board when this tool asks for power-up."),
        QStringLiteral("2.9 When the programming has finished, switch the power off, remove the "
                       "communication cable"),
        QStringLiteral("    and put the two jumpers of CN4 back."),
        QStringLiteral("3   Off-line programming:"),
        QStringLiteral("3.1 Set JP1 and JP2 to 5V or 3.3V, as the target chip needs."),
        QStringLiteral("3.2 Insert the target chip into socket U1."),
        QStringLiteral("3.3 When the board is powered from J1 with more than 9V, no other "
                       "communication cable may be connected;"),
        QStringLiteral("    with the board's own communication cable the computer supplies 5V "
                       "directly."),
        QStringLiteral("    Do not insert RS232 into computer's RS232."),
        QStringLiteral("3.4 Press SW1 on the board, program starts"),
    });
    // In the progress table '*' marks a flashing LED. The QString() entry puts an empty line
    // between the introduction and the table title.
    const QString box3 = lines({
        QStringLiteral("4   LED display during off-line program"),
        QStringLiteral("4.1 While programming runs normally, the LEDs are lit. After a successful "
                       "programming,"),
        QStringLiteral("    the two end LEDs flash and the LEDs between them stay lit."),
        QString(),
        QStringLiteral("    LED display of the off-line program board during programming"),
        led_row(QStringLiteral("Phase"), kLedNumbers, QStringLiteral("Comment (* = flashing)")),
        led_row(QStringLiteral("Connecting"), QStringLiteral("*     *"),
                QStringLiteral("waiting for the chip")),
        led_row(QStringLiteral("First reply frame received"), QStringLiteral("*    * "),
                QStringLiteral("the chip answered")),
        led_row(QStringLiteral("Trying the new baud rate"), QStringLiteral(" *  *  "),
                QStringLiteral("baud rate test")),
        led_row(QStringLiteral("Erasing the application area"), QStringLiteral("  **   "),
                QStringLiteral("new baud rate accepted")),
        led_row(QStringLiteral("Programmed successfully"), QStringLiteral("*     *"),
                QStringLiteral("LEDs 2 to 6 stay lit")),
        led_row(QStringLiteral("Programming"), QStringLiteral("*******"),
                QStringLiteral("flashing progress bar, each LED stands for 8K of code")),
    });
    // The fault table gets its own box, with '@' for a steady LED. Each single fault lights one
    // LED, from LED 7 for a verify error down to LED 1 for a wrong chip model, while a refused
    // programming lights all seven.
    const QString box4 = lines({
        led_row(QStringLiteral("Fault"), kLedNumbers,
                QStringLiteral("Comment (@ = lit steadily, not flashing)")),
        led_row(QStringLiteral("Programming refused"), QStringLiteral("@@@@@@@"),
                QStringLiteral("the board's remaining number of chips is 0")),
        led_row(QStringLiteral("Verify error"), QStringLiteral("      @"),
                QStringLiteral("the code read back differs")),
        led_row(QStringLiteral("Connection failed"), QStringLiteral("     @ "),
                QStringLiteral("the chip does not answer")),
        led_row(QStringLiteral("Erasing the flash failed"), QStringLiteral("    @  "),
                QStringLiteral("the chip's flash was not erased")),
        led_row(QStringLiteral("Programming failed"), QStringLiteral("   @   "),
                QStringLiteral("the code was not programmed")),
        led_row(QStringLiteral("Programming options failed"), QStringLiteral("  @    "),
                QStringLiteral("the options were not programmed")),
        led_row(QStringLiteral("Version too low"), QStringLiteral(" @     "),
                QStringLiteral("the chip's firmware is too old")),
        led_row(QStringLiteral("Wrong chip model"), QStringLiteral("@      "),
                QStringLiteral("the chip is not the chosen model")),
    });
    return {box1, box2, box3, box4};
}

// A single box. The step numbers are part of the strings, so inserting a step means renumbering
// the later ones by hand.
QString self_defined_download_help() {
    return lines({
        QStringLiteral("1.  Add to the user program a routine that receives the self-defined "
                       "download command."),
        QStringLiteral(
            "2.  After receiving that command, the user program waits one second and then "
            "resets by software"),
        QStringLiteral("    into the ISP Program (the boot loader)."),
        QStringLiteral(
            "3.  The command to reset by software to ISP Program is  MOV ISP_CONTR, #60H."),
        QStringLiteral(
            "4.  Program the user program that contains this routine the usual way first,"),
        QStringLiteral("    with the options set on the option page."),
        QStringLiteral(
            "5.  If the last programming chose the option \"P1.0/P1.1 are not related to "
            "VRQ ISP Programming\","),
        QStringLiteral("    the value of the power-on flag (POF) does not matter."),
        QStringLiteral("6.  If the last programming chose \"P1.0/P1.1 need = 0/0 when "
                       "Programming\":"),
        QStringLiteral("    a) when the self-defined download does not need P1.0 and P1.1 tied to "
                       "ground,"),
        QStringLiteral("       the user program clears POF to 0 before the software reset;"),
        QStringLiteral("    b) when it does need P1.0 and P1.1 tied to ground,"),
        QStringLiteral("       the user program keeps POF at 1 before the software reset."),
    });
}

// The only guide here that appends kNewLine after the joined lines. It is shown by the comHelp
// button with index 1.
QString isp_explained_help() {
    return lines({
               QStringLiteral("Cold Start: when a MCU has no any electricity properly, powering up "
                              "the MCU is called Cold Start."),
               QStringLiteral("Note: after a short power cut, while the reset capacitor or the MCU "
                              "itself has not fully discharged,"),
               QStringLiteral("powering up again does not meet the cold-start condition."),
               QStringLiteral("ISP (In-System Programming): updating the MCU's user code directly "
                              "in the user's system."),
               QStringLiteral(
                   "Benefits of ISP: the MCU need not be taken out of the user's system,"),
               QStringLiteral("no costly programmer is needed, not even an emulator;"),
               QStringLiteral("the user program is developed directly in the system,"),
               QStringLiteral("and its results are seen at once through ISP."),
               QStringLiteral("IAP (In-Application Programming): while the user program runs, it "
                              "uses part of the flash as EEPROM"),
               QStringLiteral("and keeps data there when the power is off."),
           }) +
           kNewLine;
}

// Returned rather than shown: comDebugHelp_click writes it into the COM Tool's receive box. The
// QString() entries make the blank lines between sections.
QString com_tool_help() {
    return lines({
        QStringLiteral("COM debug Tool guide"),
        QStringLiteral("Simple functions are not explained here."),
        QString(),
        QStringLiteral("1   COM Tool"),
        QStringLiteral("1.1 Port parameters: port COM1 to COM16; baud rate 600 to 256000,"),
        QStringLiteral("    a baud rate above 115200 needs hardware support."),
        QString(),
        QStringLiteral("2   Receive display buffer and keyboard send area"),
        QStringLiteral("2.1 Receiving:"),
        QStringLiteral("    a) Set the port parameters."),
        QStringLiteral("    b) Choose \"HEX display\" to see the data as hex."),
        QStringLiteral("    c) Open the port with \"Open COM\" in the area \"Open/Close COM\"."),
        QStringLiteral(
            "2.2 Length of the received text: the text shown cannot grow without limit."),
        QStringLiteral("    When it nears 62K it is cut back to 32K, which holds 32K characters or "
                       "10K of hex data."),
        QStringLiteral("2.3 Sending keys:"),
        QStringLiteral("    a) Click into the receive box."),
        QStringLiteral("    b) Each key pressed is sent at once. The Enter key cannot be sent this "
                       "way;"),
        QStringLiteral("       send such special characters from the area \"Send a String\"."),
        QString(),
        QStringLiteral(
            "3   Sending data: from the single string, the string list or the keyboard,"),
        QStringLiteral("    as plain text or as hex (for example the hex string 12 34 CD FF)."),
        QStringLiteral("3.1 The single string: the area \"Send a String\"."),
        QStringLiteral(
            "3.1.1 Repeated sending: \"Repeat Send\" sends the input again every period;"),
        QStringLiteral("      the period is at most 65535 ms."),
        QStringLiteral("3.2 The string list \"Send Strings\" sends one string, or all strings one "
                       "after another."),
        QStringLiteral("    Widen the list (drag the border between the receive area and the list) "
                       "to see the interval column."),
        QStringLiteral("3.2.1 Sending one string:"),
        QStringLiteral("    a) Type the string."),
        QStringLiteral("    b) Tick its HEX box for hex data."),
        QStringLiteral("    c) Press its send button. The button's number becomes the current "
                       "string number,"),
        QStringLiteral("       which the automatic sending uses."),
        QStringLiteral("3.2.2 Sending all strings:"),
        QStringLiteral("    a) Type the strings."),
        QStringLiteral("    b) Tick HEX where needed."),
        QStringLiteral("    c) Enter the interval, at most 65535 ms."),
        QStringLiteral("    d) Press \"Round Send\": after each interval the string after the "
                       "current one is sent,"),
        QStringLiteral("       and after the last string the sending starts again from the first."),
        QString(),
        QStringLiteral(
            "4   Open/Close COM: with \"Open COM after ISP-Programming\" ticked, the COM "
            "Tool opens its port"),
        QStringLiteral("    after each programming and receives what the application sends."),
        QStringLiteral("    If the port is reported invalid, choose another port or untick the "
                       "option."),
        QString(),
        QStringLiteral("5   \"Shrink\" makes the main window small and restores it. To use two COM "
                       "Tools,"),
        QStringLiteral("    start a second copy of this program; the button makes the window small "
                       "enough for both."),
    });
}

// A single line, so it needs no joining through lines().
QString monitor_page_help() {
    return QStringLiteral(
        "Click COM Tool please, then click the Help button in the COM Tool area.");
}

// Two texts, shown one after the other by Command1_click. Item 6 starts the second box.
QStringList project_file_help() {
    const QString box1 = lines({
        QStringLiteral("When programming, one may not remember which model, which file or which "
                       "options to use."),
        QStringLiteral("Project files solve this."),
        QString(),
        QStringLiteral("1. Choose the model, open the file, and set the options and the auto "
                       "increment as the chip needs."),
        QStringLiteral("2. \"Save Project File\" writes a project file that keeps all parameters, "
                       "the options and the user code;"),
        QStringLiteral("   its name ends in \".VRQ\"."),
        QStringLiteral("3. To program a chip, find and open its project file with \"Open Project "
                       "File\"."),
        QStringLiteral("4. Check the model, the options and the auto increment; if they are right, "
                       "program at once."),
        QStringLiteral("5. To guard against accidental changes, press \"Lock Parameters and "
                       "Options\" after opening a project;"),
        QStringLiteral("   to change them, first press \"Modify Parameters and Options\"."),
    });
    const QString box2 = lines({
        QStringLiteral("6. With auto increment on, check that the next number is right;"),
        QStringLiteral("   at the end of the work, note the number for the next time the project "
                       "file is opened."),
        QStringLiteral("7. For mass production, use \"Re-Download\" to work faster."),
    });
    return {box1, box2};
}

// Each box opens once the previous one is closed: the dialog call is modal.
static void show_boxes(Form& f, const QStringList& boxes) {
    // An empty list shows nothing. Each box's text is passed whole, line breaks included.
    for (const QString& box : boxes) f.dialogs.message(box);
}

// Shows the four off-line board boxes in order.
void com_TJXZ_help_click(Form& f) {
    show_boxes(f, offline_board_help());
}

// Index 0 shows the self-defined download guide and index 1 the ISP guide. Any other index does
// nothing; wire_help_events connects only 0 and 1.
void comHelp_click(Form& f, int index) {
    if (index == 0) {
        f.dialogs.message(self_defined_download_help());
    } else if (index == 1) {
        f.dialogs.message(isp_explained_help());
    }
}

// Index 1 and above (buttons 1 and 2 as wired) shows the one-line pointer to the COM Tool help.
// Index 0, or any negative index, replaces the receive box's text with the guide.
void comDebugHelp_click(Form& f, int index) {
    if (index >= 1) {
        f.dialogs.message(monitor_page_help());
        return;
    }
    // Only the box's text changes: the port, the counters and the data still
    // waiting to be shown are the COM Tool's and stay as they are.
    if (platform::Control* receive = f.controls.find(QStringLiteral("texReceive"))) {
        receive->set_text(com_tool_help());
    }
}

void Command1_click(Form& f) {
    show_boxes(f, project_file_help());
}

// Only clears textMsg's text; no guide is shown. A window without textMsg is left as it is.
void show_P10_P11_help(Form& f) {
    if (platform::Control* log = f.controls.find(QStringLiteral("textMsg")))
        log->set_text(QString());
}

void wire_help_events(Form& f) {
    // Looks a button up by name and index (-1 for an unindexed control) and attaches the handler
    // to its Click. A missing button is skipped silently. The handlers hold f by reference, so
    // they must not run once the form is destroyed.
    auto wire = [&f](const char* name, int index, std::function<void()> handler) {
        if (platform::Control* button = f.controls.find(QString::fromLatin1(name), index)) {
            button->on(platform::Event::Click, std::move(handler));
        }
    };
    wire("com_TJXZ_help", -1, [&f] { com_TJXZ_help_click(f); });
    // Each lambda captures its own copy of index, so each of the two buttons passes its own number
    // when clicked.
    for (int index = 0; index <= 1; ++index) {
        wire("comHelp", index, [&f, index] { comHelp_click(f, index); });
    }
    // Three buttons: index 0 writes the COM Tool guide, while 1 and 2 show the one-line pointer.
    for (int index = 0; index <= 2; ++index) {
        wire("comDebugHelp", index, [&f, index] { comDebugHelp_click(f, index); });
    }
    // Command1 opens the two project-file boxes.
    wire("Command1", -1, [&f] { Command1_click(f); });
}

}  // namespace vrq
