/*
 * Gives the window its English captions, widths, heights and tool tips, one named control at a
 * time, and names tabs by key through set_tab. Some texts come from the COM Tool toggle texts
 * stored on the form. A few lines copy a caption or height from another control, so they must
 * follow the line that sets it. A tab key the strip lacks stops the program through qFatal.
 */
#include "shell/captions.h"

#include <QtGlobal>

#include "shell/form.h"

namespace vrq {

namespace {

// set_tab_caption returns false when the strip has no tab with that key; qFatal then ends the
// process.
void set_tab(Form& f, const char* strip, const char* key, const QString& caption) {
    if (!f.c(strip).set_tab_caption(key, caption)) {
        qFatal("tab strip %s has no tab with the key %s", strip, key);
    }
}

}  // namespace

void apply_english_captions(Form& f) {
    // Read once here. The toggle buttons below take these texts as they stand now.
    const ComToolTexts& texts = f.terminal.com_tool_texts;
    // The code and EEPROM hex views share one tool tip.
    const QString edit_tip =
        QStringLiteral("You can modify any single highlight character in this buffer.");

    // Step frames.
    f.c("FrameX", 0).set_caption("Step1: Select MCU Type");
    f.c("FrameX", 1).set_caption("Step2: Open code file and EEPROM file");
    f.c("FrameX", 2).set_caption("Step3: Select Serial Port and Max and Min Baud Rate");
    f.c("FrameX", 3).set_caption("Step4: Set Options");
    f.c("FrameX", 4).set_caption("Step5: Click the Programming button then supply MCU power.");

    // Step 2.
    f.c("Label2", 0).set_caption("Start(HEX)");
    f.c("Label2", 0).set_width(1000);
    f.c("LabFileCheckSum").set_caption("Check Sum");
    // Puts Check Sum at 1200 twips to fit the widened Start(HEX) label.
    f.c("LabFileCheckSum").set_left(1200);
    f.c("cheClearAP_Buffer").set_caption("Clear Buffer before");
    // The EEPROM box repeats whatever the code box now says.
    f.c("cheClearDataBuffer").set_caption(f.c("cheClearAP_Buffer").caption());
    f.c("comLoadFile").set_caption("Open-Code-File");
    f.c("comLoadDataFile").set_caption("Open-EEPROM-File");
    // Index 1 is the button on Step 2; index 0 is on the project page, with the same text.
    f.c("comOpenBatchFile", 1).set_caption("Open Project File");

    // Step 3.
    f.c("LabMaxBaud", 0).set_caption("  Max Baud:");
    f.c("LabMaxBaud", 1).set_caption("   If Connection failed, try Max Baud = Min Baud:");

    // Tabs, by key.
    set_tab(f, "TabStrip2", "tab_file", "Code File Buffer");
    set_tab(f, "TabStrip2", "EEPROM_File", "EEPROM File Buffer");
    set_tab(f, "TabStrip2", "Debug_COM", "COM Tool");
    set_tab(f, "TabStrip2", "Batch_quantity", "Project File");
    set_tab(f, "TabStrip2", "Debug_SFR", "SFR");
    set_tab(f, "TabStrip2", "Debug_XRAM", "XRAM");
    set_tab(f, "TabStrip1", "options", "options");
    set_tab(f, "TabStrip1", "user_code", "Self-Defined-ISP");
    set_tab(f, "TabStrip1", "TJXZ", "Off-Line-ISP");
    set_tab(f, "TabStrip1", "CheckMCUoption", "Check MCU Option");
    set_tab(f, "TabStrip1", "AUTO_INCREASE", "Auto Increment");
    set_tab(f, "TabStrip1", "ISP_DEMO", "ISP DEMO");
    set_tab(f, "TabStrip1", "store_buffer", "Store Buffer");
    set_tab(f, "TabStrip1", "Hardware_Help", "Hardware Help");

    // Code and EEPROM buffer pages.
    f.c("Label7", 1).set_caption("AP File effective length: ");
    f.c("txtBuffer2").set_tool_tip(edit_tip);
    f.c("Label7", 2).set_caption("Data File effective length: ");
    f.c("tetDataFlash2").set_tool_tip(edit_tip);

    // Project page.
    f.c("labBatchFileName").set_caption("Project Name");
    f.c("comOpenBatchFile", 0).set_caption("Open Project File");
    f.c("comSaveBatchFile").set_caption("Save Project File");
    f.c("comLockOptions").set_caption("Lock Parameters and Options");
    f.c("comUnlockOptions").set_caption("Modify Parameters and Options");
    // Empty captions blank these two labels.
    f.c("Label16").set_caption("");
    f.c("Label17").set_caption("");
    f.c("Command1").set_caption("User Help");
    // The other four buttons follow the first one's height as it is now.
    f.c("comOpenBatchFile", 0).set_height(400);
    f.c("comSaveBatchFile").set_height(f.c("comOpenBatchFile", 0).height());
    f.c("comLockOptions").set_height(f.c("comOpenBatchFile", 0).height());
    f.c("comUnlockOptions").set_height(f.c("comOpenBatchFile", 0).height());
    f.c("Command1").set_height(f.c("comOpenBatchFile", 0).height());

    // COM Tool page: preset strings.
    f.c("Frame24").set_caption("Send Strings");
    f.c("Label18").set_caption("Send");
    f.c("Label13").set_caption("Strings");
    // The toggle buttons take their captions from the COM Tool texts, not from literals.
    f.c("comSpreadAutoSend").set_caption(texts.round_send);
    f.c("Label22").set_caption("Interval");
    // Receive area.
    f.c("frmReceive").set_caption("Receive display buffer/keyboard send area");
    f.c("optReceiveHex", 1).set_caption("HEX display");
    f.c("optReceiveHex", 0).set_caption("ASCII display");
    f.c("comDebugClear", 0).set_caption("Clear Receive buffer");
    // Send area.
    f.c("frmSend").set_caption("Send a String");
    f.c("optHexSend", 1).set_caption("HEX send");
    f.c("optHexSend", 0).set_caption("ASCII send");
    f.c("comClearSend").set_caption("Clear Send Buffer");
    f.c("comDebugSend").set_caption("Send");
    f.c("Label21").set_caption("mS");
    f.c("comAutoSend").set_caption(texts.repeat_send);
    f.c("Label19").set_caption("   Interval");
    f.c("frmSend").set_caption("Send a String");
    // Port.
    f.c("frmOpenCloseCOM").set_caption("Open/Close COM");
    f.c("labReceiveCount").set_caption("Receive counter:0");
    f.c("labSendCount").set_caption("Send counter:0");
    f.c("comClearCount").set_caption("Clear Counter");
    f.c("che_AutoOpenPort").set_caption("Open COM after ISP-Programming");
    // All three comOpenCOM buttons (0, 1, 2) show the same open_COM text.
    f.c("comOpenCOM", 0).set_caption(texts.open_COM);
    // Port settings.
    f.c("LabMaxBaud", 3).set_caption(" Baud");
    f.c("LabMaxBaud", 4).set_caption("Verify");
    f.c("LabMaxBaud", 2).set_caption(" Data");
    f.c("LabMaxBaud", 5).set_caption(" Stop");
    // Window buttons.
    f.c("comDebugHelp", 0).set_caption("Help");
    f.c("comMastWindow").set_caption(texts.shrink);
    // Register monitor pages.
    f.c("comOpenCOM", 2).set_caption(texts.open_COM);
    f.c("comOpenCOM", 1).set_caption(texts.open_COM);
    f.c("Label11").set_caption("SFR");
    f.c("Label12").set_caption("RAM (R0, R1 from the header)");
    f.c("Label14").set_caption("XRAM 0000-03FF");
    f.c("Label15").set_caption("EEPROM, one 512-byte block");
    // Indices 1 and 2 are the register monitor pages; index 0 of comDebugClear and comDebugHelp
    // got its own captions above.
    for (int k = 1; k <= 2; ++k) {
        f.c("comDebugContinue", k).set_caption("Continue");
        f.c("comDebugClear", k).set_caption("Clear");
        f.c("comDebugHelp", k).set_caption("Help");
    }

    // Options page.
    f.c("Frame12").set_caption("enable During Next Power-Up");
    f.c("Label20").set_caption("Prescalar value of WatchDog Timer");

    // Self-defined download page.
    f.c("Frame8").set_caption("Self-defined program command, not need a cold start reset.");
    // The Label2 array spans several pages; the index decides the page: 0 on Step 2; 7, 10..12, 16
    // and 20 here; 5, 22..24 and 31..34 on ISP DEMO; 1 and 4 on Store Buffer.
    f.c("Label2", 16).set_caption("Command");
    f.c("Label2", 20).set_caption("(HEX)");
    f.c("Label2", 7).set_caption("  Baud");
    f.c("Label2", 10).set_caption("Verify");
    f.c("Label2", 11).set_caption("  Data");
    f.c("Label2", 12).set_caption("  Stop");
    f.c("comSendUserCode").set_caption("Send");
    f.c("cekReloadFileWhileFileChange1")
        .set_caption(
            "Reload the file automaticlly if the file is changed and send the Command "
            "automaticlly.");
    // comHelp 0 is this page's button; comHelp 1 is on the hardware page.
    f.c("comHelp", 0).set_caption("Help");

    // Off-line board page.
    f.c("Frame18").set_caption("Off-Line ISP-Programming board is used to replace the PC.");
    f.c("comTJXZ").set_caption("Programming user code to Off-Line ISP-Programming board");
    f.c("com_TJXZ_help").set_caption("Help");
    f.c("labTJXZ", 2).set_caption("Limit the number of programmed MCU");
    f.c("labTJXZ", 0)
        .set_caption(
            "It's used in mass production or to update user-code. not need PC, not need giving "
            "source code to anybody.");
    f.c("labTJXZ", 1)
        .set_caption(
            "Firstly, program user code and options into the board, then program the code into "
            "target MCU from this board.");

    // Option check page.
    f.c("comReadChipLock").set_caption("Test Option");
    // Only the captions are blanked here; test_option_page shows and hides labels 15 and 16.
    f.c("LabLock", 15).set_caption("");
    f.c("LabLock", 16).set_caption("");

    // Auto increment page.
    f.c("Label4", 0).set_caption("Re-open the file after changed the following parameters");
    f.c("frmAP_FileIncrease").set_caption("Automatic increment in user code file");
    f.c("frmDtat_FileIncrease").set_caption("Automatic increment in EEPROM data file");
    f.c("Label4", 8).set_caption("Address(HEX) ");
    f.c("Label4", 1).set_caption("Bytes");
    f.c("Label4", 3).set_caption("Inc.");
    f.c("Label4", 2).set_caption("Next Value(10 base)");
    f.c("cheAuto_Increase").set_caption("Enable");
    f.c("Label4", 7).set_caption("The format of next value: ");
    f.c("optAuto_Increase", 0).set_caption("HEX");
    f.c("optAuto_Increase", 1).set_caption("Decimal");
    f.c("optAuto_Increase", 2).set_caption("ASCII");
    f.c("Label4", 12).set_caption("Address(HEX)");
    f.c("Label4", 6).set_caption("Bytes");
    f.c("Label4", 5).set_caption("Inc.");
    f.c("Label4", 9).set_caption("Next Value(10 base)");
    f.c("cheData_Auto_Increase").set_caption("Enable");
    f.c("Label4", 4).set_caption("The format of next value: ");
    f.c("optData_Auto_Increase", 0).set_caption("HEX");
    f.c("optData_Auto_Increase", 1).set_caption("Decimal");
    f.c("optData_Auto_Increase", 2).set_caption("ASCII");

    // ISP DEMO page.
    f.c("Label2", 22).set_caption("   ISP Demo COM setings:");
    f.c("Label2", 5).set_caption(" setings:");
    f.c("Label2", 31).set_caption("  Baud");
    f.c("Label2", 32).set_caption("Verify");
    f.c("Label2", 33).set_caption("  Data");
    f.c("Label2", 34).set_caption(" Stop");
    f.c("Label2", 24).set_caption("    ---- Self-defined program command ----");
    f.c("che_Demo_DownLoad").set_caption("Send self-defined program command");
    f.c("Label2", 23).set_caption("   command:");
    f.c("com_Demo_DownLoad").set_caption("Program");
    f.c("com_Demo_Re_DownLoad").set_caption("Re-Program");
    f.c("com_Demo_Stop").set_caption("Stop");

    // Store buffer page.
    f.c("Label2", 1).set_caption("        Start Address");
    f.c("Label2", 4).set_caption("    length(HEX)");
    f.c("comStoreFile").set_caption("Save File");

    // Hardware help page.
    f.c("Label1", 6).set_caption(" About ISP Hardware      Not occupy any resource");
    f.c("comHelp", 1).set_caption("Help");
}

}  // namespace vrq
