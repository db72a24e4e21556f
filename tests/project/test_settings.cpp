// The settings store across restarts of the window.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "project/settings.h"
#include "shell/device_tree.h"
#include "shell/lifecycle.h"
#include "support/event_pump.h"
#include "support/form_fixture.h"
#include "support/qt_printers.h"
#include "support/unwritable_file.h"

using testsupport::FormHarness;

namespace {

QString stored(FormHarness& h, const char* key) {
    return h.settings.get("Settings", key, "<none>");
}

// Closes the window and opens a new one on the same store, as a restart does.
void restart(FormHarness& h) {
    h.form.reset();
    h.create();
}

}  // namespace

TEST(Settings, EmptyStoreGivesTheDefaults) {
    FormHarness h;
    h.create();
    vrq::Form& f = *h.form;
    EXPECT_EQ(f.chipdb.selected_model.MCU_type, "VRQ49M8974");
    EXPECT_EQ(f.c("combCommPort").text(), "COM1");
    EXPECT_EQ(f.c("cobBaudMin").text(), "2400");
    EXPECT_EQ(f.c("optBeepYes").value(), -1);
    EXPECT_EQ(f.c("comDalay_ReDownLoad").text(), "5");
    EXPECT_EQ(f.c("txtWrite_OK_Count").text(), "0");
    EXPECT_EQ(f.c("opt_485_pin", 0).value(), -1);
    EXPECT_EQ(f.c("comb_485_pin").text(), "P1.0");
    EXPECT_EQ(f.c("opt_485_logic", 0).value(), -1);
    EXPECT_EQ(f.c("opt_External_WDT", 0).value(), -1);
    EXPECT_EQ(f.c("comb_External_WDT").text(), "P1.1");
    EXPECT_EQ(f.c("com_RC_frequency", 0).text(), "18.432");
    EXPECT_EQ(f.c("com_RC_frequency", 5).text(), "11.059");
    EXPECT_EQ(f.c("txt_RC_frequency").text(), "128");
    EXPECT_EQ(f.c("cobUserCodeBaud").text(), "38400");
    EXPECT_EQ(f.c("cobUserCodeParity").text(), "None");
    EXPECT_EQ(f.c("cob_DEMO_DownLoad_Parity").text(), "Even");
    EXPECT_EQ(f.c("com_Debug_Baud").text(), "115200");
    EXPECT_EQ(f.c("com_Debug_ParityCheck").text(), "None");
    EXPECT_EQ(f.c("texSendCycle").text(), "1000");
    EXPECT_EQ(f.c("texSpreadSend", 0).text(), "");
    EXPECT_EQ(f.c("cheSpreadHex", 24).value(), 0);

    // About 500 ms after start-up everything is written once.
    EXPECT_TRUE(f.timers.Timer3.enabled());
    f.timers.Timer3.fire();
    EXPECT_EQ(stored(h, "DeviceProducts"), "VRQ49M8974");
    EXPECT_EQ(stored(h, "fillbyte"), "00");
    EXPECT_EQ(stored(h, "COM_port"), "0");
    EXPECT_EQ(stored(h, "BeepYesNo"), "True");
    EXPECT_EQ(stored(h, "ISP_DEMO_UserCodeBaud"), "2");
    EXPECT_EQ(stored(h, "texSpreadSend_24"), "");
    EXPECT_EQ(stored(h, "MainWidth"), "<none>") << "the window placement is never written";
}

TEST(Settings, EveryStoredChoiceSurvivesARestart) {
    FormHarness h;
    h.create();
    {
        vrq::Form& f = *h.form;
        ASSERT_TRUE(vrq::select_tree_node(f, "VRQ48N974K"));
        ASSERT_TRUE(vrq::TreeViewDevice_click(f));
        f.c("combCommPort").set_list_index(3);
        f.c("optBeepNo").set_value(-1);
        f.c("comDalay_ReDownLoad").set_list_index(8);
        f.c("txtWrite_OK_Count").set_text(" 12 ");
        f.c("opt_485_pin", 1).set_value(-1);
        f.c("comb_485_pin").set_list_index(14);
        f.c("opt_485_logic", 1).set_value(-1);
        f.c("opt_External_WDT", 1).set_value(-1);
        f.c("comb_External_WDT").set_list_index(5);
        f.c("com_RC_frequency", 0).set_text("20.5");
        f.c("com_RC_frequency", 5).set_text("12.000");
        f.c("txt_RC_frequency").set_text("77");
        f.c("cobUserCodeBaud").set_list_index(11);
        f.c("cob_DEMO_UserCode_StopBits").set_list_index(2);
        f.c("com_Debug_COM").set_list_index(15);
        f.c("texSendCycle").set_text("250");
        f.c("texSpreadSend", 7).set_text("AT+X, 1 2");
        f.c("cheSpreadHex", 3).set_value(1);
        f.timers.Timer3.fire();
    }
    EXPECT_EQ(stored(h, "Write_OK_Count"), "12");
    restart(h);
    vrq::Form& f = *h.form;
    EXPECT_EQ(f.chipdb.selected_model.MCU_type, "VRQ48N974K");
    EXPECT_EQ(f.c("combCommPort").text(), "COM4");
    EXPECT_EQ(f.c("cobBaudMin").text(), "4800") << "the lowest rate is the model's default";
    EXPECT_EQ(f.c("optBeepNo").value(), -1);
    EXPECT_EQ(f.c("comDalay_ReDownLoad").text(), "1");
    EXPECT_EQ(f.c("txtWrite_OK_Count").text(), "12");
    EXPECT_EQ(f.c("opt_485_pin", 1).value(), -1);
    EXPECT_EQ(f.c("comb_485_pin").text(), "P3.7");
    EXPECT_EQ(f.c("opt_485_logic", 1).value(), -1);
    EXPECT_EQ(f.c("opt_External_WDT", 1).value(), -1);
    EXPECT_EQ(f.c("comb_External_WDT").text(), "P1.5");
    EXPECT_EQ(f.c("com_RC_frequency", 0).text(), "20.5");
    EXPECT_EQ(f.c("com_RC_frequency", 5).text(), "12.000");
    EXPECT_EQ(f.c("txt_RC_frequency").text(), "77");
    EXPECT_EQ(f.c("cobUserCodeBaud").text(), "1200");
    EXPECT_EQ(f.c("cob_DEMO_UserCode_StopBits").text(), "2");
    EXPECT_EQ(f.c("com_Debug_COM").text(), "COM16");
    EXPECT_EQ(f.c("texSendCycle").text(), "250");
    EXPECT_EQ(f.c("texSpreadSend", 7).text(), "AT+X, 1 2");
    EXPECT_EQ(f.c("cheSpreadHex", 3).value(), 1);
}

// A stored value that no control can take falls back to its key's default
// and start-up runs to its end.
TEST(Settings, BadStoredValuesFallBackToTheirDefaults) {
    FormHarness h;
    h.settings.put("Settings", "DeviceProducts", "Family44N79");
    h.settings.put("Settings", "COM_port", "abc");
    h.settings.put("Settings", "Dalay_ReDownLoad", "99");
    h.settings.put("Settings", "pin_address_for_485", "-4");
    h.settings.put("Settings", "UserCodeBaud", "12");
    h.settings.put("Settings", "UserCodeParity", "1");
    h.settings.put("Settings", "cheSpreadHex_2", "x");
    h.settings.put("Settings", "BeepYesNo", "true");
    h.settings.put("Settings", "pin_for_485", "0");
    h.settings.put("Settings", "MainWidth", "wide");
    h.create();
    vrq::Form& f = *h.form;
    EXPECT_EQ(f.chipdb.selected_model.MCU_type, "VRQ49M8974") << "a family is no model";
    EXPECT_EQ(f.c("combCommPort").text(), "COM1");
    EXPECT_EQ(f.c("comDalay_ReDownLoad").text(), "5");
    EXPECT_EQ(f.c("comb_485_pin").text(), "P1.0");
    EXPECT_EQ(f.c("cobUserCodeBaud").text(), "38400");
    EXPECT_EQ(f.c("cobUserCodeParity").text(), "Odd") << "the next key is still read";
    EXPECT_EQ(f.c("cheSpreadHex", 2).value(), 0);
    EXPECT_EQ(f.c("optBeepNo").value(), -1) << "only \"True\" means yes";
    EXPECT_EQ(f.c("opt_485_pin", 1).value(), -1);
    EXPECT_EQ(f.shell.ui_state, 0);
    EXPECT_TRUE(f.c("comDownload", 0).enabled());
}

TEST(Settings, UnknownModelFallsBackToTheDefaultModel) {
    FormHarness h;
    h.settings.put("Settings", "DeviceProducts", "VRQ16M84SM");  // series 2: not in the tree
    h.create();
    EXPECT_EQ(h.form->chipdb.selected_model.MCU_type, "VRQ49M8974");
}

TEST(Settings, CorruptFileStillStarts) {
    FormHarness h;
    QFile file(h.settings.file_path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings\nDeviceProducts=\xff\xfe\x01\n=====\n");
    file.close();
    platform::SettingsStore reopened(h.settings_dir.path());
    vrq::Form f(reopened, h.dialogs);
    vrq::form_load(f);
    EXPECT_EQ(f.chipdb.selected_model.MCU_type, "VRQ49M8974");
}

namespace {

// A settings file a user keeps: a model, a count, an RC target, a port of
// their own and a serial-number field.
const QByteArray kKeptSettings =
    "[Auto_Increase]\naddress=0FFF\nnext_value=0042\n\n[Ports]\nCOM7=/dev/ttyS9\n\n"
    "[Settings]\nBeepYesNo=False\nDeviceProducts=VRQ48N974K\nWrite_OK_Count=41\n"
    "com_RC_frequency_5=12.000\n";

// The harness's settings file, holding kKeptSettings.
QString kept_settings_file(FormHarness& h) {
    const QString path = h.settings.file_path();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kKeptSettings);
    return path;
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

}  // namespace

// No temporary folder can be made (a full or read-only one, or one removed):
// the window shows the file's settings all the same, and its first save
// keeps every one of them.
TEST(Settings, NoTemporaryFolderHidesNoSetting) {
    FormHarness h;
    const QString path = kept_settings_file(h);
    const QByteArray old_temp = qgetenv("TMPDIR");
    qputenv("TMPDIR", path.toLocal8Bit());  // a file: no folder can be made in it
    {
        platform::SettingsStore settings(h.settings_dir.path());
        vrq::Form f(settings, h.dialogs);
        vrq::form_load(f);
        EXPECT_EQ(f.chipdb.selected_model.MCU_type, "VRQ48N974K");
        EXPECT_EQ(f.c("txtWrite_OK_Count").text(), "41");
        EXPECT_EQ(f.c("optBeepNo").value(), -1);
        EXPECT_EQ(f.c("com_RC_frequency", 5).text(), "12.000");
        EXPECT_EQ(f.c("texAuto_Increase", 2).text(), "0042");
        f.c("combCommPort").set_list_index(2);
        f.timers.Timer3.fire();
        EXPECT_EQ(settings.get("Settings", "COM_port", ""), "2") << settings.error().toStdString();
    }
    qputenv("TMPDIR", old_temp);
    const QByteArray kept = file_bytes(path);
    for (const char* line : {"Write_OK_Count=41\n", "BeepYesNo=False\n", "COM7=/dev/ttyS9\n",
                             "next_value=0042\n", "com_RC_frequency_5=12.000\n", "COM_port=2\n"})
        EXPECT_TRUE(kept.contains(line)) << line << " in " << kept.toStdString();
}

// A settings file that cannot be read at the start: a box says so, and no
// save of the defaults the window shows takes the place of the file's
// settings, not even once the file can be read again.
TEST(Settings, AFileUnreadableAtTheStartIsToldAndKept) {
    FormHarness h;
    const QString path = kept_settings_file(h);
    std::unique_ptr<platform::SettingsStore> settings;
    {
        const testsupport::UnreadableFile unreadable(path);
        settings = std::make_unique<platform::SettingsStore>(h.settings_dir.path());
    }
    vrq::Form f(*settings, h.dialogs);
    vrq::form_load(f);
    QCoreApplication::processEvents();
    const QString told = "The settings file " + path +
                         " can not be read (Permission denied). The program starts with the "
                         "default settings and writes nothing into that file until it is started "
                         "again, so that the settings it holds are kept.";
    EXPECT_EQ(h.dialogs.messages(), QStringList{told});
    EXPECT_EQ(f.c("txtWrite_OK_Count").text(), "0");
    f.c("combCommPort").set_list_index(2);
    f.timers.Timer3.fire();
    vrq::comClear_OK_Count_click(f);
    EXPECT_EQ(file_bytes(path), kKeptSettings);
}

// A line edited by hand that runs on over the lines after it (a quote left
// open above the success counter, a backslash at the end of the file)
// would swallow what a save puts after it: the saves fail, the log names
// the file and the line, and the next start reads every value as the last
// one did, but for a write that reads back (the counter's own line, above
// the backslash).
TEST(Settings, ALineThatRunsOnFailsTheSavesAndSaysWhere) {
    const struct {
        const char* label;
        QByteArray text;
        int line;
        QByteArray kept;
        const char* count;  // at the next start
    } rows[] = {
        {"a quote left open", "[Settings]\nBeepYesNo=False\nNote=\"station 2\nWrite_OK_Count=41\n",
         3, "[Settings]\nBeepYesNo=False\nNote=\"station 2\nWrite_OK_Count=41\n", "0"},
        {"a backslash at the end",
         "[Settings]\nBeepYesNo=False\nWrite_OK_Count=41\nFilePath=C:\\hex\\", 4,
         "[Settings]\nBeepYesNo=False\nWrite_OK_Count=99\nFilePath=C:\\hex\\", "99"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        FormHarness h;
        const QString path = h.settings.file_path();
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.text);
        }
        h.settings.reload();
        h.create();
        vrq::Form& f = *h.form;
        f.c("txtWrite_OK_Count").set_text("99");
        vrq::store_success_counter(f);
        f.c("combCommPort").set_list_index(2);
        f.timers.Timer3.fire();
        const QString told =
            QString(
                "The settings can not be written to %1 (its line %2 runs on over the lines "
                "after it, with a quote left open or a backslash at its end: a value written "
                "there would not read back): the settings changed meanwhile hold only until "
                "the program ends.")
                .arg(path)
                .arg(row.line);
        EXPECT_EQ(f.c("textMsg").text().split("\r\n").count(told), 1)
            << f.c("textMsg").text().toStdString();
        EXPECT_EQ(file_bytes(path), row.kept);
        restart(h);
        EXPECT_EQ(h.form->c("txtWrite_OK_Count").text(), row.count);
        EXPECT_EQ(h.form->c("optBeepNo").value(), -1);
    }
}

TEST(Settings, EditsArmOneDeferredSave) {
    FormHarness h;
    h.create();
    vrq::Form& f = *h.form;
    f.timers.Timer3.fire();
    f.c("combCommPort").set_list_index(2);
    EXPECT_TRUE(f.timers.Timer3.enabled());
    f.c("cobBaudMin").set_list_index(0);
    f.timers.Timer3.fire();
    EXPECT_FALSE(f.timers.Timer3.enabled());
    EXPECT_EQ(stored(h, "COM_port"), "2");
    EXPECT_EQ(stored(h, "BaudMin"), "0");
}

TEST(Settings, ClearingTheSuccessCounter) {
    FormHarness h;
    h.create();
    vrq::Form& f = *h.form;
    f.c("txtWrite_OK_Count").set_text("12");
    h.dialogs.answer(platform::Answer::No);
    vrq::comClear_OK_Count_click(f);
    EXPECT_EQ(h.dialogs.messages().last(),
              "Do you want to clear the number of success programs to 0 (Y/N)?");
    EXPECT_EQ(h.dialogs.shown().back().default_answer, platform::Answer::Yes);
    EXPECT_EQ(f.c("txtWrite_OK_Count").text(), "12");
    EXPECT_EQ(stored(h, "Write_OK_Count"), "12");
    h.dialogs.answer(platform::Answer::Yes);
    vrq::comClear_OK_Count_click(f);
    EXPECT_EQ(f.c("txtWrite_OK_Count").text(), "0");
    EXPECT_EQ(stored(h, "Write_OK_Count"), "0");

    h.dialogs.clear();
    f.c("txtWrite_OK_Count").set_text(" -3 ");
    vrq::comClear_OK_Count_click(f);
    EXPECT_TRUE(h.dialogs.messages().isEmpty()) << "nothing to ask below 1";
    EXPECT_EQ(stored(h, "Write_OK_Count"), "-3");

    // The count is the number the text starts with, read as every box's
    // number is: white space around it skipped; a full-width digit is none.
    const struct {
        QString text;
        bool asked;
    } counts[] = {
        {"12 chips", true}, {"\t12", true}, {"\u00A012", true},      {QString(310, '9'), true},
        {"0", false},       {"abc", false}, {"\uFF11\uFF12", false}, {"", false},
    };
    for (const auto& k : counts) {
        SCOPED_TRACE(k.text.toStdString());
        h.dialogs.clear();
        f.c("txtWrite_OK_Count").set_text(k.text);
        if (k.asked) h.dialogs.answer(platform::Answer::Yes);
        vrq::comClear_OK_Count_click(f);
        EXPECT_EQ(h.dialogs.messages().size(), k.asked ? 1 : 0);
        EXPECT_EQ(f.c("txtWrite_OK_Count").text(), k.asked ? QString("0") : k.text);
    }
}

TEST(Settings, StoredNumbersMustBeFiniteWholeNumbersOfAnInt) {
    const struct {
        const char* text;
        bool valid;
        int value;
    } cases[] = {
        {"12", true, 12},   {" 7.5 ", true, 8},
        {"-3", true, -3},   {"2147483647", true, 2147483647},
        {"nan", false, 0},  {"NaN", false, 0},
        {"inf", false, 0},  {"-inf", false, 0},
        {"1e10", false, 0}, {"-2147483649", false, 0},
        {"abc", false, 0},  {"", false, 0},
    };
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(vrq::parse_number(c.text, value), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Damaged and oversized values in the settings file: each key falls back to
// its default (a placement is kept on the screen and no smaller than the
// window's minimum), and the program starts to its end every time.
TEST(Settings, DamagedFileStartsToTheEndEveryTime) {
    using Check = std::function<void(vrq::Form&)>;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QByteArray huge(70 * 1024, 'A');
    auto text_is = [](const char* control, const char* text, int index = -1) -> Check {
        return [=](vrq::Form& f) { EXPECT_EQ(f.c(control, index).text(), text); };
    };
    // The outer rectangle in pixels, once shown.
    auto placed = [](int left, int top, int width, int height) -> Check {
        return [=](vrq::Form& f) {
            EXPECT_EQ(f.window.frameGeometry(), QRect(left, top, width, height));
        };
    };
    int default_frame24 = 0;
    {
        FormHarness h;
        h.create();
        default_frame24 = h.form->terminal.frame24_width;
    }
    const struct {
        QByteArray lines;
        Check check;
    } cases[] = {
        // Numbers that are not finite.
        {"COM_port=nan", text_is("combCommPort", "COM1")},
        {"COM_port=inf", text_is("combCommPort", "COM1")},
        {"COM_port=-inf", text_is("combCommPort", "COM1")},
        {"Dalay_ReDownLoad=nan", text_is("comDalay_ReDownLoad", "5")},
        {"pin_address_for_485=inf", text_is("comb_485_pin", "P1.0")},
        {"UserCodeBaud=nan", text_is("cobUserCodeBaud", "38400")},
        {"cheSpreadHex_0=nan", [](vrq::Form& f) { EXPECT_EQ(f.c("cheSpreadHex", 0).value(), 0); }},
        {"pin_for_485=nan", [](vrq::Form& f) { EXPECT_EQ(f.c("opt_485_pin", 0).value(), -1); }},
        {"Frame24_Width=nan",
         [&](vrq::Form& f) { EXPECT_EQ(f.terminal.frame24_width, default_frame24); }},
        {"MainWidth=nan\nMainHeight=inf", placed(0, 0, 800, 603)},
        // Placements out of range, too large or negative.
        {"MainWidth=2147483647", placed(0, 0, screen.width(), 603)},
        {"MainHeight=2147483647", placed(0, 0, 800, screen.height())},
        {"MainWidth=2147483647\nMainHeight=2147483647",
         placed(0, 0, screen.width(), screen.height())},
        {"MainLeft=2147483647\nMainTop=2147483647",
         placed(screen.right() + 1 - 800, screen.bottom() + 1 - 603, 800, 603)},
        {"MainLeft=-2147483648\nMainTop=-100000", placed(0, 0, 800, 603)},
        {"MainLeft=3000\nMainTop=1500\nMainWidth=-12000\nMainHeight=-5", placed(200, 100, 67, 54)},
        {"MainHeight=1e300", placed(0, 0, 800, 603)},
        // A 70 kB value, where a model name is expected and where text is.
        {"DeviceProducts=" + huge,
         [](vrq::Form& f) { EXPECT_EQ(f.chipdb.selected_model.MCU_type, "VRQ49M8974"); }},
        {"texSendText=" + huge,
         [&](vrq::Form& f) { EXPECT_EQ(f.c("texSend").text().size(), huge.size()); }},
        // Bytes that are no UTF-8.
        {"DeviceProducts=\xff\xfeVRQ49M8K71D9",
         [](vrq::Form& f) { EXPECT_EQ(f.chipdb.selected_model.MCU_type, "VRQ49M8974"); }},
        {"COM_port=\xc3\x28", text_is("combCommPort", "COM1")},
        {"texSpreadSend_3=\xc3\x28\xa0\xa1", [](vrq::Form&) {}},  // whatever it decodes to
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.left(60).toStdString());
        // The file byte for byte, as an editor or a damaged disk leaves it.
        QTemporaryDir dir;
        QFile file(dir.filePath("VRQ_ISP.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\n" + c.lines + "\n");
        file.close();
        platform::SettingsStore settings(dir.path());
        platform::ScriptedDialogs dialogs;
        vrq::Form f(settings, dialogs);
        vrq::form_load(f);
        f.window.show();
        QCoreApplication::processEvents();
        c.check(f);
        // The last steps of start-up ran.
        EXPECT_EQ(f.c("combPins").text(), "40");
        EXPECT_EQ(f.shell.ui_state, 0);
        EXPECT_TRUE(f.c("comDownload", 0).enabled());
        EXPECT_FALSE(f.c("comStop_Download").enabled());
        // The first save writes every key back.
        f.timers.Timer3.fire();
        EXPECT_EQ(settings.get("Settings", "DeviceProducts", ""), f.chipdb.selected_model.MCU_type);
    }
}

// Equal stored pins for the RS-485 direction and the external watchdog: the
// warning comes once start-up has loaded everything, and no save runs
// before that, even while the box stays open longer than the save delay.
TEST(Settings, PinClashAtStartUpLosesNoSetting) {
    FormHarness h;
    const std::pair<const char*, const char*> kept[] = {
        {"pin_address_for_485", "3"},
        {"pin_address_External_WDT", "3"},
        {"com_RC_frequency_0", "20.5"},
        {"com_RC_frequency_1", "2"},
        {"com_RC_frequency_5", "12.000"},
        {"txt_RC_frequency", "77"},
        {"UserCodeBaud", "5"},
        {"ISP_DEMO_DownLoad_Baud", "4"},
        {"DebugBaud", "6"},
        {"texSpreadSend_0", "keep me"},
        {"cheSpreadHex_0", "1"},
        {"texSendText", "and me"},
    };
    for (const auto& [key, value] : kept) h.settings.put("Settings", key, value);
    h.dialogs.hold_messages_open(700);
    h.create();
    vrq::Form& f = *h.form;
    f.window.show();
    const QString clash = "请不要用同一个 I/O 口线控制 485 和 外部看门狗。";
    ASSERT_TRUE(testsupport::pump_until([&] { return !h.dialogs.messages().isEmpty(); },
                                        testsupport::kPeerWaitMs));
    // The box has closed and the start-up save has run.
    ASSERT_TRUE(testsupport::pump_until([&] { return !f.timers.Timer3.enabled(); },
                                        testsupport::kPeerWaitMs));
    EXPECT_EQ(h.dialogs.messages(), QStringList{clash});
    for (const auto& [key, value] : kept) EXPECT_EQ(stored(h, key), QString(value)) << key;
    EXPECT_EQ(f.c("comb_485_pin").text(), "P1.3");
    EXPECT_EQ(f.c("comb_External_WDT").text(), "P1.3");
}
