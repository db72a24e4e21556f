// The main window's controls (names, arrays, kinds, containers, start states,
// fixed lists, tabs) and its English captions.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <ostream>
#include <set>

#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "shell/captions.h"
#include "shell/form.h"
#include "terminal/com_tool_texts.h"

#include "support/qt_printers.h"

namespace vrq {
namespace {

using platform::Kind;

// "name", "name(3)", "name(0-4)" or "name(0-13,15,16)" -> full control names.
QStringList expand(const QString& entry) {
    // Splits an entry at its first "(". An entry without one is already a full name and comes back
    // alone, so "Frame7" gives ["Frame7"].
    const int open = entry.indexOf('(');
    if (open < 0) return {entry};
    // The base name, shared by every element the entry lists.
    const QString name = entry.left(open);
    QStringList names;
    // Takes what lies between "(" and the last character, which is assumed to be the closing ")".
    // For "LabLock(0-13,15,16)", open is 7 and size 19, so the 11 characters from index 8 give
    // "0-13,15,16".
    const QString inside = entry.mid(open + 1, entry.size() - open - 2);
    // Each comma-separated part is either one index or a "first-last" range, expanded in the order
    // written. "0-13,15,16" yields LabLock(0) to LabLock(13), then LabLock(15) and LabLock(16),
    // leaving out 14.
    for (const QString& part : inside.split(',')) {
        const QStringList bounds = part.split('-');
        // A part with no "-" splits into a single piece, so front and back are the same number and
        // "3" yields one name. QString::toInt gives 0 for text that is not a number.
        const int first = bounds.front().toInt();
        const int last = bounds.back().toInt();
        // A range written high to low, such as "4-2", runs no iterations and yields no names.
        // Names take the form "base(i)", which must match the full_name() the registry reports for
        // an array element.
        for (int i = first; i <= last; ++i) names << QStringLiteral("%1(%2)").arg(name).arg(i);
    }
    return names;
}

// Every control of the window: its container ("" for the window), its kind
// and its names, as the window's control list gives them.
struct ExpectedGroup {
    // The objectName of the widget that parents the control's widget. "" stands for the window
    // itself, which is how the registry test names a control placed directly on the window.
    const char* container;
    // The kind that every name in the group must report.
    Kind kind;
    // Blank-separated entries, each in a form expand() accepts. One container's controls of one
    // kind may be spread over several entries.
    const char* names;
};

// Each full name may appear in only one group, and expected_controls() flags any name listed
// twice. Groups are keyed by container and kind, so a container such as Frame15 appears in several
// groups, one per kind of control it holds.
const ExpectedGroup kExpectedControls[] = {
    // Directly on the window.
    {"", Kind::Frame,
     "FrameX(0-4) Frame7 frmDataFlash fraDebug fra_Batch_quantity Frame21 Frame22"},
    {"", Kind::TabStrip, "TabStrip1 TabStrip2"},
    {"", Kind::Picture, "Picture1"},
    {"", Kind::TreeView, "TreeViewDevice"},
    {"", Kind::Label, "labWrite_OK_Count LabUpdataVersion"},
    {"", Kind::TextBox, "txtWrite_OK_Count Text1"},
    {"", Kind::Button, "comClear_OK_Count"},
    // Step 1.
    {"FrameX(0)", Kind::TextBox, "txtDevice"},
    {"FrameX(0)", Kind::Button, "Command3"},
    {"FrameX(0)", Kind::Label, "Label2(3) Label3(0) LabISP_reange(0-1) Label1(5)"},
    {"FrameX(0)", Kind::CheckBox, "cheAutoVerify"},
    // Step 2.
    {"FrameX(1)", Kind::Button, "comLoadFile comLoadDataFile comOpenBatchFile(1)"},
    {"FrameX(1)", Kind::TextBox,
     "txtAP_FileStart txtFileCheckSum txtDataFileStart txtDataFileCheckSum"},
    {"FrameX(1)", Kind::CheckBox, "cheClearAP_Buffer cheClearDataBuffer"},
    {"FrameX(1)", Kind::OptionButton, "optFillbyte(2-3)"},
    {"FrameX(1)", Kind::Label, "Label2(0) Label2(6) LabFileCheckSum"},
    // Step 3.
    {"FrameX(2)", Kind::ComboBox, "combCommPort cobBaudMax cobBaudMin"},
    {"FrameX(2)", Kind::Label, "LabCOM LabMaxBaud(0-1)"},
    {"FrameX(2)", Kind::Image, "imgOpen_sys imgNotOpen_sys"},
    // Step 4.
    {"FrameX(3)", Kind::Picture, "Picture2(0-7)"},
    {"FrameX(3)", Kind::ComboBox, "com_RC_frequency(5) comWDT_Prescalar(1)"},
    {"FrameX(3)", Kind::Label, "Label7(0) LabOptionC(0-1)"},
    {"FrameX(3)", Kind::CheckBox, "cheTL"},
    {"Picture2(0)", Kind::OptionButton, "Option0(0-1)"},
    {"Picture2(1)", Kind::OptionButton, "Option1(0-1)"},
    {"Picture2(2)", Kind::OptionButton, "Option2(0-2)"},
    {"Picture2(3)", Kind::OptionButton, "Option3(0-2)"},
    {"Picture2(4)", Kind::OptionButton, "Option4(0-1)"},
    {"Picture2(5)", Kind::OptionButton, "Option5(0-2)"},
    {"Picture2(6)", Kind::OptionButton, "Option6(0-1)"},
    {"Picture2(7)", Kind::OptionButton, "Option7(0-1)"},
    {"Picture2(0)", Kind::Label, "LabOption(0)"},
    {"Picture2(1)", Kind::Label, "LabOption(1)"},
    {"Picture2(2)", Kind::Label, "LabOption(2)"},
    {"Picture2(3)", Kind::Label, "LabOption(3)"},
    {"Picture2(4)", Kind::Label, "LabOption(4)"},
    {"Picture2(5)", Kind::Label, "LabOption(5)"},
    {"Picture2(6)", Kind::Label, "LabOption(6)"},
    {"Picture2(7)", Kind::Label, "LabOption(7)"},
    // Step 5.
    {"FrameX(4)", Kind::Button, "comDownload(0-1) comStop_Download Command2"},
    {"FrameX(4)", Kind::TextBox, "textMsg"},
    {"FrameX(4)", Kind::CheckBox, "cekReloadFile cekReloadFileWhileFileChange"},
    {"FrameX(4)", Kind::ProgressBar, "ProgressBar1"},
    {"FrameX(4)", Kind::Label, "labKbyte"},
    // Lower pages.
    {"Picture1", Kind::Frame,
     "Frame12 Frame8 Frame18 Frame4 fraAuto_Increase Frame11 Frame9 fraAboutHardWare"},
    {"Frame12", Kind::ComboBox, "com_RC_frequency(0-4) comWDT_Prescalar(0)"},
    {"Frame12", Kind::TextBox, "txt_RC_frequency"},
    {"Frame12", Kind::Picture, "Picture2(8-13)"},
    {"Frame12", Kind::Label, "Label8(0-4) Label20"},
    {"Frame12", Kind::Frame, "Frame15 Frame16 Frame20 Frame23"},
    {"Picture2(8)", Kind::OptionButton, "Option8(0-1)"},
    {"Picture2(9)", Kind::OptionButton, "Option9(0-1)"},
    {"Picture2(10)", Kind::OptionButton, "Option10(0-1)"},
    {"Picture2(11)", Kind::OptionButton, "Option11(0-1)"},
    {"Picture2(12)", Kind::OptionButton, "Option12(0-2)"},
    {"Picture2(13)", Kind::OptionButton, "Option13(0-1)"},
    {"Picture2(8)", Kind::Label, "LabOption(8)"},
    {"Picture2(9)", Kind::Label, "LabOption(9)"},
    {"Picture2(10)", Kind::Label, "LabOption(10)"},
    {"Picture2(11)", Kind::Label, "LabOption(11)"},
    {"Picture2(12)", Kind::Label, "LabOption(12)"},
    {"Picture2(13)", Kind::Label, "LabOption(13)"},
    {"Frame15", Kind::Frame, "Frame13 Frame17"},
    {"Frame13", Kind::OptionButton, "opt_erase_data(0-1)"},
    {"Frame17", Kind::OptionButton, "optShot_P10_P11_to_GND(0-1)"},
    {"Frame15", Kind::ComboBox, "comb_WDT"},
    {"Frame15", Kind::Picture, "Picture3"},
    {"Picture3", Kind::OptionButton, "opt_ISP_DEMO_WDT(0-1)"},
    {"Frame15", Kind::Label, "Label5 LabISP_DEMO_erase_data Label4(11) Lab_ISP_DEMO_WDT"},
    {"Frame16", Kind::ComboBox, "comDalay_ReDownLoad"},
    {"Frame16", Kind::Picture, "picBeep"},
    {"picBeep", Kind::OptionButton, "optBeepYes optBeepNo"},
    {"Frame16", Kind::Label, "Label2(25) Label6"},
    {"Frame20", Kind::ComboBox, "comb_External_WDT"},
    {"Frame20", Kind::OptionButton, "opt_External_WDT(0-1)"},
    {"Frame20", Kind::Label, "Label9"},
    {"Frame23", Kind::Picture, "Picture4 Picture7"},
    {"Picture4", Kind::ComboBox, "comb_485_pin"},
    {"Picture4", Kind::OptionButton, "opt_485_pin(0-1)"},
    {"Picture4", Kind::Label, "Lab_485_pin"},
    {"Picture7", Kind::OptionButton, "opt_485_logic(0-1)"},
    {"Picture7", Kind::Label, "Lab__485_logic"},
    {"Frame8", Kind::TextBox, "txtUserCode"},
    {"Frame8", Kind::ComboBox,
     "cobUserCodeBaud cobUserCodeParity cobUserCodeDataBits cobUserCodeStopBits"},
    {"Frame8", Kind::Button, "comSendUserCode comHelp(0)"},
    {"Frame8", Kind::CheckBox, "cekReloadFileWhileFileChange1"},
    {"Frame8", Kind::Label, "Label2(7) Label2(10-12) Label2(16) Label2(20)"},
    {"Frame18", Kind::Button, "comTJXZ com_TJXZ_help Read24C512"},
    {"Frame18", Kind::TextBox, "txt_download_max"},
    {"Frame18", Kind::ComboBox, "combPins"},
    {"Frame18", Kind::CheckBox, "che_staple(0-3)"},
    {"Frame18", Kind::Label, "labTJXZ(0-3)"},
    {"Frame4", Kind::Button, "comReadChipLock"},
    {"Frame4", Kind::Label, "LabLock(0-13,15,16)"},
    {"fraAuto_Increase", Kind::Label, "Label4(0)"},
    {"fraAuto_Increase", Kind::Frame, "frmAP_FileIncrease frmDtat_FileIncrease"},
    {"frmAP_FileIncrease", Kind::CheckBox, "cheAuto_Increase"},
    {"frmAP_FileIncrease", Kind::TextBox, "texAuto_Increase(0-3)"},
    {"frmAP_FileIncrease", Kind::OptionButton, "optAuto_Increase(0-2)"},
    {"frmAP_FileIncrease", Kind::Label, "Label4(1-3) Label4(7-8)"},
    {"frmDtat_FileIncrease", Kind::CheckBox, "cheData_Auto_Increase"},
    {"frmDtat_FileIncrease", Kind::TextBox, "texData_Auto_Increase(0-3)"},
    {"frmDtat_FileIncrease", Kind::OptionButton, "optData_Auto_Increase(0-2)"},
    {"frmDtat_FileIncrease", Kind::Label, "Label4(4-6) Label4(9) Label4(12)"},
    {"Frame11", Kind::CheckBox, "che_Demo_DownLoad"},
    {"Frame11", Kind::TextBox, "txt_DEMO_UserCode"},
    {"Frame11", Kind::ComboBox,
     "cob_DEMO_DownLoad_Baud cob_DEMO_DownLoad_Parity cob_DEMO_DownLoad_DataBits "
     "cob_DEMO_DownLoad_StopBits cob_DEMO_UserCode_Baud cob_DEMO_UserCode_Parity "
     "cob_DEMO_UserCode_DataBits cob_DEMO_UserCode_StopBits"},
    {"Frame11", Kind::Button, "com_Demo_DownLoad com_Demo_Re_DownLoad com_Demo_Stop"},
    {"Frame11", Kind::Label, "Label2(5) Label2(22-24) Label2(31-34)"},
    {"Frame9", Kind::TextBox, "txt_Start_Address txt_length"},
    {"Frame9", Kind::Button, "comStoreFile"},
    {"Frame9", Kind::Label, "Label2(1) Label2(4)"},
    {"fraAboutHardWare", Kind::Button, "comHelp(1)"},
    {"fraAboutHardWare", Kind::Label, "Label1(0-3) Label1(6)"},
    // Upper pages.
    {"Frame7", Kind::TextBox, "txtBuffer2 txtBuffer txtBufferAddress(0-1)"},
    {"Frame7", Kind::VScrollBar, "vscFile(0)"},
    {"Frame7", Kind::Label, "Label7(1)"},
    {"frmDataFlash", Kind::TextBox, "tetDataFlash2 txtDataFlash1 txtBufferAddress(2-3)"},
    {"frmDataFlash", Kind::VScrollBar, "vscFile(1)"},
    {"frmDataFlash", Kind::Label, "Label7(2)"},
    {"fra_Batch_quantity", Kind::TextBox, "texBatchFileName"},
    {"fra_Batch_quantity", Kind::Button,
     "comOpenBatchFile(0) comSaveBatchFile comLockOptions comUnlockOptions Command1"},
    {"fra_Batch_quantity", Kind::Label, "labBatchFileName Label16 Label17"},
    {"fraDebug", Kind::Frame, "frmReceive frmSend frmOpenCloseCOM frmCOM_Setings Frame24"},
    {"fraDebug", Kind::Picture, "picSpreadWindow picSplitter"},
    {"fraDebug", Kind::Image, "ImgSplitter"},
    {"frmReceive", Kind::TextBox, "texReceive"},
    {"frmReceive", Kind::Picture, "picReceive"},
    {"picReceive", Kind::Button, "comDebugClear(0) comComp"},
    {"picReceive", Kind::OptionButton, "optReceiveHex(0-1)"},
    {"picReceive", Kind::CheckBox, "che_disable_Debug_SFR_232"},
    {"frmSend", Kind::TextBox, "texSend"},
    {"frmSend", Kind::Picture, "picSend"},
    {"picSend", Kind::OptionButton, "optHexSend(0-1)"},
    {"picSend", Kind::Button, "comDebugSend comAutoSend comClearSend"},
    {"picSend", Kind::TextBox, "texSendCycle"},
    {"picSend", Kind::Label, "Label19 Label21"},
    {"frmOpenCloseCOM", Kind::Picture, "picOpenCloseCOM"},
    {"picOpenCloseCOM", Kind::Button, "comOpenCOM(0) comClearCount"},
    {"picOpenCloseCOM", Kind::CheckBox, "che_AutoOpenPort"},
    {"picOpenCloseCOM", Kind::Label, "labReceiveCount labSendCount"},
    {"picOpenCloseCOM", Kind::Image, "imgOpen(0) imgNotOpen(0)"},
    {"frmCOM_Setings", Kind::Picture, "Picture10"},
    {"Picture10", Kind::ComboBox,
     "com_Debug_COM com_Debug_Baud com_Debug_DataBits com_Debug_ParityCheck com_Debug_StopBits"},
    {"Picture10", Kind::Label, "picCOM_Setings(0) LabMaxBaud(2-5)"},
    {"Frame24", Kind::Frame, "Frame19"},
    {"Frame19", Kind::TextBox, "texSpreadSend(0-24)"},
    {"Frame19", Kind::CheckBox, "cheSpreadHex(0-24)"},
    {"Frame19", Kind::Button, "comSpreadSendCom(0-24)"},
    {"Frame19", Kind::VScrollBar, "vscSpreadSend"},
    {"Frame24", Kind::Picture, "Picture6 Picture8"},
    {"Picture6", Kind::Label, "Label10 Label13 Label18"},
    {"Picture8", Kind::TextBox, "texSpreadSendCycle"},
    {"Picture8", Kind::Button, "comSpreadAutoSend"},
    {"Picture8", Kind::Label, "Label22 Label23"},
    {"picSpreadWindow", Kind::Button, "comMastWindow comDebugHelp(0)"},
    {"Frame21", Kind::ListBox, "lst_debug1 lst_debug2"},
    {"Frame21", Kind::Button, "comOpenCOM(2) comDebugContinue(2) comDebugClear(2) comDebugHelp(1)"},
    {"Frame21", Kind::Image, "imgOpen(2) imgNotOpen(2)"},
    {"Frame21", Kind::Label, "Label11 Label12 Label24 Label25"},
    {"Frame22", Kind::ListBox, "lst_debug3 lst_debug4"},
    {"Frame22", Kind::Button, "comOpenCOM(1) comDebugContinue(1) comDebugClear(1) comDebugHelp(2)"},
    {"Frame22", Kind::Image, "imgOpen(1) imgNotOpen(1)"},
    {"Frame22", Kind::Label, "Label14 Label15 Label26 Label27"},
};

// What the table expects for one full name: the kind it must report and the objectName of its
// container.
struct Placement {
    Kind kind;
    QString container;
};

// Flattens the table into one map from full name to placement, expanding each entry. The registry
// test then uses the map both ways: to catch names found but not expected, and names expected but
// not found.
std::map<QString, Placement> expected_controls() {
    std::map<QString, Placement> expected;
    for (const ExpectedGroup& group : kExpectedControls) {
        for (const QString& entry :
             QString::fromLatin1(group.names).split(' ', Qt::SkipEmptyParts)) {
            for (const QString& name : expand(entry)) {
                // A duplicate is reported as a non-fatal failure. The later group then overwrites
                // the earlier placement in the map.
                EXPECT_EQ(expected.count(name), 0u) << "listed twice: " << name.toStdString();
                expected[name] = {group.kind, QString::fromLatin1(group.container)};
            }
        }
    }
    return expected;
}

// Expands a blank-separated list into a set of full names. Unlike expected_controls() it does not
// report duplicates; they simply collapse into one.
std::set<QString> expand_all(const char* names) {
    std::set<QString> out;
    for (const QString& entry : QString::fromLatin1(names).split(' ', Qt::SkipEmptyParts)) {
        for (const QString& name : expand(entry)) out.insert(name);
    }
    return out;
}

// Each test builds the window from scratch over a settings store rooted in its own temporary
// directory, so no setting written by one test or an earlier run reaches the next. Members are
// destroyed in reverse order, so form_ goes first, before the dialogs and store it was built with,
// and dir_ goes last, after the store.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here ends SetUp, and googletest then skips the test body, so no test
        // runs on a store without a directory.
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<platform::SettingsStore>(dir_.path());
        // The form is given the store and the scripted dialogs. Both are fixture members that live
        // as long as the form does.
        form_ = std::make_unique<Form>(*settings_, dialogs_);
    }

    Form& f() { return *form_; }

    // Reads a combo or list control's items in order through the control's list accessors. Index
    // -1 addresses a control that is not an array element.
    QStringList items(const QString& name, int index = -1) {
        QStringList list;
        const platform::Control& c = f().c(name, index);
        for (int i = 0; i < c.list_count(); ++i) list << c.list_item(i);
        return list;
    }

    QTemporaryDir dir_;
    std::unique_ptr<platform::SettingsStore> settings_;
    platform::ScriptedDialogs dialogs_;
    std::unique_ptr<Form> form_;
};

// Compares the registry against the table in both directions, then checks that the counts agree.
TEST_F(MainWindowTest, RegistryHoldsExactlyTheListedControlsWithTheirKindsAndContainers) {
    const std::map<QString, Placement> expected = expected_controls();
    std::set<QString> seen;
    // Each registered control must be in the table, report the listed kind and sit in the listed
    // container.
    for (const auto& control : f().controls.all()) {
        const QString name = control->full_name();
        seen.insert(name);
        const auto it = expected.find(name);
        if (it == expected.end()) {
            ADD_FAILURE() << "control not in the window's list: " << name.toStdString();
            // An unlisted control gets no further checks, since there is no placement to compare
            // it with.
            continue;
        }
        EXPECT_EQ(control->kind(), it->second.kind)
            << name.toStdString() << " is a " << platform::kind_name(control->kind());
        const QWidget* parent = control->widget()->parentWidget();
        // A control placed directly on the window has the window as parent, which the table writes
        // as an empty container. Any other parent is named by its objectName. QString treats a
        // null and an empty string as equal, so QString() matches "".
        const QString container = parent == &f().window ? QString() : parent->objectName();
        EXPECT_EQ(container, it->second.container) << name.toStdString();
        // Looking the control up again by base name and index must return this same object, so
        // lookup and the list agree.
        EXPECT_EQ(f().controls.find(control->name(), control->index()), control.get());
    }
    // Every expected name must have turned up exactly once among the registered full names.
    for (const auto& [name, placement] : expected) {
        EXPECT_EQ(seen.count(name), 1u) << "missing control " << name.toStdString();
    }
    // seen is a set, so two registered controls sharing one full name would pass the checks above.
    // Comparing sizes catches them, because the list would then hold more entries than the table.
    EXPECT_EQ(f().controls.all().size(), expected.size());
}

// Element indices are exact: a gap inside an array, and an index just past its last listed
// element, both find nothing.
TEST_F(MainWindowTest, ArraysHaveOnlyTheirListedElements) {
    // LabLock is listed as 0-13,15,16, so 14 is the one gap and both its neighbours exist.
    EXPECT_EQ(f().controls.find("LabLock", 14), nullptr);
    EXPECT_NE(f().controls.find("LabLock", 13), nullptr);
    EXPECT_NE(f().controls.find("LabLock", 15), nullptr);
    // An array name with no index finds nothing, since every element carries an index.
    EXPECT_EQ(f().controls.find("LabLock"), nullptr);  // an array has no element without index
    // optFillbyte starts at element 2, so element 0 is absent.
    EXPECT_EQ(f().controls.find("optFillbyte", 0), nullptr);
    EXPECT_EQ(f().controls.find("Option12", 3), nullptr);
    EXPECT_EQ(f().controls.find("Option13", 2), nullptr);
    // comDebugContinue has elements 1 and 2 only.
    EXPECT_EQ(f().controls.find("comDebugContinue", 0), nullptr);
    EXPECT_EQ(f().controls.find("comSpreadSendCom", 25), nullptr);
    EXPECT_EQ(f().controls.find("FrameX", 5), nullptr);
    // Timers, the port and the file dialog are not controls of the table.
    EXPECT_EQ(f().controls.find("Timer10"), nullptr);
    // These are not in the control list, so lookups by these names find nothing.
    EXPECT_EQ(f().controls.find("MSComm1"), nullptr);
    EXPECT_EQ(f().controls.find("CommonDialog1"), nullptr);
}

// Every control is checked, so a control left out of both lists must start visible and enabled. A
// control can be both hidden and disabled, as cheAutoVerify is.
TEST_F(MainWindowTest, StartVisibilityAndEnabledStateFollowTheDesign) {
    const std::set<QString> hidden = expand_all(
        "Text1 cheAutoVerify comOpenBatchFile(1) Label2(6) LabOption(0-13) cheTL Command2 "
        "com_RC_frequency(0) Label8(0) Frame20 Frame23 Frame17 Picture3 opt_ISP_DEMO_WDT(0-1) "
        "Label5 Lab_ISP_DEMO_WDT Frame8 Frame18 Read24C512 labTJXZ(3) Frame4 LabLock(1-13) "
        "Frame11 txtBuffer txtDataFlash1 "
        // The COM Tool's splitter bar shows only while it is dragged.
        "picSplitter "
        // The model picker stays closed until the user opens it.
        "TreeViewDevice");
    const std::set<QString> disabled = expand_all(
        "Label1(5) cheAutoVerify Label2(6) Command2 Picture3 opt_ISP_DEMO_WDT(0-1) "
        "Lab_ISP_DEMO_WDT opt_External_WDT(1) opt_485_pin(1) labTJXZ(3) com_Demo_Stop");
    for (const auto& control : f().controls.all()) {
        const std::string name = control->full_name().toStdString();
        // Membership in hidden decides the expected visible state, and membership in disabled the
        // expected enabled state; the full name goes into each failure message.
        EXPECT_EQ(control->visible(), hidden.count(control->full_name()) == 0) << name;
        EXPECT_EQ(control->enabled(), disabled.count(control->full_name()) == 0) << name;
    }
}

// Each fixed list must hold exactly these entries, in this order, and start with nothing chosen.
TEST_F(MainWindowTest, FixedCombosHoldTheirListsInOrder) {
    QStringList ports;
    // COM1 to COM16: 16 entries, the last at index 15.
    for (int i = 1; i <= 16; ++i) ports << QStringLiteral("COM%1").arg(i);
    const QStringList bauds = {"115200", "57600", "38400", "28800", "19200",
                               "14400",  "9600",  "4800",  "2400",  "1200"};
    const QStringList parities = {"Even", "Odd", "None"};
    const QStringList data_bits = {"8", "7", "6", "5"};
    const QStringList stop_bits = {"1", "1.5", "2"};
    const QStringList demo_bauds = {"115200", "57600", "38400", "28800", "19200",
                                    "14400",  "9600",  "4800",  "2400"};
    QStringList wdt_pins;
    // Four ports of eight pins each, P0.0 to P3.7, give 32 entries. The four P4 pins bring
    // comb_WDT to 36, as checked below.
    for (const char* port : {"P0.", "P1.", "P2.", "P3."}) {
        for (int bit = 0; bit < 8; ++bit)
            wdt_pins << QString::fromLatin1(port) + QString::number(bit);
    }
    wdt_pins << "P4.0"
             << "P4.1"
             << "P4.2"
             << "P4.3";
    // Fifteen entries: all eight P1 pins, then P3.0 to P3.5 and P3.7; P3.6 is not among them. Both
    // comb_485_pin and comb_External_WDT share this list.
    const QStringList io_pins = {"P1.0", "P1.1", "P1.2", "P1.3", "P1.4", "P1.5", "P1.6", "P1.7",
                                 "P3.0", "P3.1", "P3.2", "P3.3", "P3.4", "P3.5", "P3.7"};

    // index is -1 for single controls and the element number for comWDT_Prescalar, whose two
    // elements hold different lists.
    const struct {
        const char* name;
        int index;
        QStringList items;
    } cases[] = {
        {"combCommPort", -1, ports},
        {"com_Debug_COM", -1, ports},
        {"cobBaudMax", -1, bauds},
        {"cobBaudMin", -1, bauds},
        {"combPins", -1, {"8", "12", "14", "16", "18", "20", "24", "28", "32", "40", "44", "48"}},
        {"comDalay_ReDownLoad", -1, {"9", "8", "7", "6", "5", "4", "3", "2", "1"}},
        {"comWDT_Prescalar", 0, {"2", "4", "8", "16", "32", "64", "128", "256"}},
        {"comWDT_Prescalar", 1, {"4096", "8192", "16384", "32768"}},
        {"cobUserCodeBaud",
         -1,
         {"115200", "57600", "38400", "28800", "19200", "14400", "12800", "11520", "9600", "4800",
          "2400", "1200"}},
        {"cob_DEMO_DownLoad_Baud", -1, demo_bauds},
        {"cob_DEMO_UserCode_Baud", -1, demo_bauds},
        {"com_Debug_Baud",
         -1,
         {"256000", "128000", "115200", "57600", "38400", "28800", "19200", "14400", "9600", "4800",
          "2400", "1200", "600"}},
        {"cobUserCodeParity", -1, parities},
        {"cob_DEMO_DownLoad_Parity", -1, parities},
        {"cob_DEMO_UserCode_Parity", -1, parities},
        {"com_Debug_ParityCheck", -1, parities},
        {"cobUserCodeDataBits", -1, data_bits},
        {"cob_DEMO_DownLoad_DataBits", -1, data_bits},
        {"cob_DEMO_UserCode_DataBits", -1, data_bits},
        {"com_Debug_DataBits", -1, {"8", "7", "6", "5", "4"}},
        {"cobUserCodeStopBits", -1, stop_bits},
        {"cob_DEMO_DownLoad_StopBits", -1, stop_bits},
        {"cob_DEMO_UserCode_StopBits", -1, stop_bits},
        {"com_Debug_StopBits", -1, {"1", "2"}},
        {"comb_WDT", -1, wdt_pins},
        {"comb_485_pin", -1, io_pins},
        {"comb_External_WDT", -1, io_pins},
    };
    for (const auto& c : cases) {
        // Comparing QStringLists checks both the entries and their order.
        EXPECT_EQ(items(c.name, c.index), c.items) << c.name << "(" << c.index << ")";
        // A fresh list has no selection; start-up or the settings choose one.
        EXPECT_EQ(f().c(c.name, c.index).list_index(), -1) << c.name;
    }
    // The counts restate the pin lists' sizes, so a changed pin list fails here as well as in the
    // list comparison.
    EXPECT_EQ(items("comb_WDT").size(), 36);
    EXPECT_EQ(items("comb_485_pin").size(), 15);

    // The entries the start-up and the settings code pick by index.
    EXPECT_EQ(f().c("combPins").list_item(9), "40");
    EXPECT_EQ(f().c("comWDT_Prescalar", 0).list_item(7), "256");
    EXPECT_EQ(f().c("cobBaudMax").list_item(0), "115200");
    EXPECT_EQ(f().c("cobBaudMin").list_item(7), "4800");
    EXPECT_EQ(f().c("cobBaudMin").list_item(8), "2400");
    EXPECT_EQ(f().c("combCommPort").list_item(15), "COM16");
}

// Only elements 0 and 5 of com_RC_frequency are editable. Every other combo, in any container,
// must not be.
TEST_F(MainWindowTest, OnlyTheFrequencyCombosTakeTypedText) {
    const std::set<QString> editable = expand_all("com_RC_frequency(0) com_RC_frequency(5)");
    for (const auto& control : f().controls.all()) {
        if (control->kind() != Kind::ComboBox) continue;
        // A ComboBox kind means the widget is a QComboBox, so this static cast relies on the kinds
        // being right, which the registry test checks.
        const auto* combo = static_cast<const QComboBox*>(control->widget());
        EXPECT_EQ(combo->isEditable(), editable.count(control->full_name()) == 1)
            << control->full_name().toStdString();
    }
}

// Captions and values the window sets on its own. This fixture applies no English captions, so
// these come from building the form alone.
TEST_F(MainWindowTest, DesignCaptionsAndValuesThatStay) {
    const struct {
        const char* name;
        int index;
        const char* caption;
    } captions[] = {
        {"Label2", 3, "MCU Type"},
        {"Label3", 0, "AP Memory Range"},
        {"Label1", 5, "-"},
        {"LabCOM", -1, "COM:"},
        {"comClear_OK_Count", -1, "Clear"},
        {"LabLock", 0, "Only test MCU Option and Firmware Version."},
        {"Label1", 0, "1. MCU RXD(P3.0) ------ RS232 ------ PC TXD (COM Port Pin3)"},
        {"Label1", 1, "2. MCU TXD(P3.1) ------ RS232 ------ PC RXD (COM Port Pin2)"},
        {"Label1", 2, "3. MCU GND       ------------------- PC GND (COM Port Pin5)"},
        {"Label1", 3, "4. RS-232: You can select VRQ909/VRQ0909, MAX232/3232 ..."},
        {"picCOM_Setings", 0, "COM"},
        {"Label10", -1, "HEX"},
        {"Label23", -1, "mS"},
        {"optBeepYes", -1, "YES"},
        {"optBeepNo", -1, "NO"},
    };
    for (const auto& c : captions) {
        EXPECT_EQ(f().c(c.name, c.index).caption(), QString::fromUtf8(c.caption)) << c.name;
    }
    // The 25 spread-send rows number their button and hex box from 1, so element k shows k + 1.
    // Every hex box starts unchecked.
    for (int k = 0; k < 25; ++k) {
        EXPECT_EQ(f().c("comSpreadSendCom", k).caption(), QString::number(k + 1));
        EXPECT_EQ(f().c("cheSpreadHex", k).caption(), QString::number(k + 1));
        EXPECT_EQ(f().c("cheSpreadHex", k).value(), 0);
    }
    EXPECT_EQ(f().c("txt_download_max").text(), "10");
    // The expected text ends in a carriage return and line feed, and the comparison is exact.
    EXPECT_EQ(f().c("txtUserCode").text(), "12 34 56 78 90 AB CD EF 1234567890ABCDEF\r\n");
    EXPECT_EQ(f().c("labKbyte").caption(), "0.000K");
    // Chosen at every start: the hex formats and the off-line board's flags.
    EXPECT_EQ(f().c("optHexSend", 1).value(), -1);
    EXPECT_EQ(f().c("optHexSend", 0).value(), 0);
    EXPECT_EQ(f().c("optReceiveHex", 1).value(), -1);
    EXPECT_EQ(f().c("optAuto_Increase", 0).value(), -1);
    EXPECT_EQ(f().c("optData_Auto_Increase", 0).value(), -1);
    // The debug monitor acknowledges frames until the user silences it.
    EXPECT_EQ(f().c("che_disable_Debug_SFR_232").value(), 0);
    // Of the four che_staple boxes, only element 1 starts checked.
    EXPECT_EQ(f().c("che_staple", 0).value(), 0);
    EXPECT_EQ(f().c("che_staple", 1).value(), 1);
    EXPECT_EQ(f().c("che_staple", 2).value(), 0);
    EXPECT_EQ(f().c("che_staple", 3).value(), 0);
    EXPECT_EQ(f().c("che_AutoOpenPort").value(), 0);
    EXPECT_EQ(f().c("che_Demo_DownLoad").value(), 0);
    EXPECT_EQ(f().c("cheTL").value(), 0);
}

// Positions and sizes as the controls report them with the window at its default size. A rect
// field set to -1 is not checked.
TEST_F(MainWindowTest, LayoutDesignValuesAtTheDefaultSize) {
    struct Rect {
        const char* name;
        int index;
        int left, top, width, height;
    };
    // -1 where the layout rules leave a value to the design.
    const Rect rects[] = {
        {"FrameX", 0, 180, 120, 5595, 810},
        {"FrameX", 1, 180, 1030, 5595, 1080},
        {"FrameX", 2, 180, 2210, 5595, 825},
        {"FrameX", 3, 180, 3135, 5595, 2050},
        {"FrameX", 4, 180, 5285, 5595, 2920},
        {"textMsg", -1, 120, 1680, -1, 1120},
        {"labWrite_OK_Count", -1, 120, 8245, 765, -1},
        {"txtWrite_OK_Count", -1, 845, 8215, 825, -1},
        {"comClear_OK_Count", -1, 1690, 8215, 600, -1},
        {"LabUpdataVersion", -1, 2390, 8245, -1, 210},
        {"TabStrip2", -1, 5890, 100, 5910, 4405},
        {"TabStrip1", -1, 5890, 4605, 5910, 3840},
        {"Picture1", -1, 5915, 4925, 5860, 3490},
        {"Frame7", -1, 5940, 400, 5810, 4055},
        {"txtBuffer2", -1, 80, 200, 5680, 3585},
        {"txtBufferAddress", 1, 930, 220, 4455, -1},
        {"vscFile", 0, 5480, 210, 255, 3535},
        {"Label7", 1, -1, 3825, 5660, -1},
        {"comDownload", 1, 3390, -1, 1995, -1},
        {"Frame16", -1, 15, 2970, 5700, 420},
        {"picSpreadWindow", -1, -1, -1, -1, 330},
        {"frmCOM_Setings", -1, -1, -1, 5810, 555},
        {"frmOpenCloseCOM", -1, -1, -1, -1, 780},
        {"frmSend", -1, -1, -1, -1, 1365},
        {"Picture6", -1, -1, -1, -1, 195},
        {"Picture8", -1, -1, -1, -1, 585},
        {"Picture10", -1, -1, -1, 5640, -1},
        {"ImgSplitter", -1, -1, -1, 75, -1},
        {"cheSpreadHex", 0, -1, -1, 420, -1},
    };
    // A field is checked whenever it is 0 or more, so 0 would still be a real expected value.
    for (const Rect& r : rects) {
        const platform::Control& c = f().c(r.name, r.index);
        const std::string name = c.full_name().toStdString();
        if (r.left >= 0) {
            EXPECT_EQ(c.left(), r.left) << name;
        }
        if (r.top >= 0) {
            EXPECT_EQ(c.top(), r.top) << name;
        }
        if (r.width >= 0) {
            EXPECT_EQ(c.width(), r.width) << name;
        }
        if (r.height >= 0) {
            EXPECT_EQ(c.height(), r.height) << name;
        }
    }
    // All 25 spread-send buttons share one width.
    for (int k = 0; k < 25; ++k) EXPECT_EQ(f().c("comSpreadSendCom", k).width(), 375);
    // The eight lower pages, all children of Picture1, share one rectangle, so each lies exactly
    // over the others.
    for (const char* page : {"Frame12", "Frame8", "Frame18", "Frame4", "fraAuto_Increase",
                             "Frame11", "Frame9", "fraAboutHardWare"}) {
        const platform::Control& c = f().c(page);
        EXPECT_EQ(c.left(), 65) << page;
        EXPECT_EQ(c.top(), 30) << page;
        EXPECT_EQ(c.width(), 5730) << page;
        EXPECT_EQ(c.height(), 3390) << page;
    }
    // The Test Option labels the option reports leave where the design has them.
    const int tops[] = {1035, 1260, 1485, 1710};
    for (int i = 10; i <= 13; ++i) {
        EXPECT_EQ(f().c("LabLock", i).left(), 2565);
        EXPECT_EQ(f().c("LabLock", i).width(), 795);
        EXPECT_EQ(f().c("LabLock", i).top(), tops[i - 10]);
    }
}

// Checks each strip's keys in order, checks that tab_index is the inverse of tab_key, and checks
// that both strips start on their first tab.
TEST_F(MainWindowTest, TabStripsHoldTheirTabsByKeyInOrder) {
    const QStringList upper = {"tab_file",       "EEPROM_File", "Debug_COM",
                               "Batch_quantity", "Debug_SFR",   "Debug_XRAM"};
    const QStringList lower = {"options",       "user_code", "TJXZ",         "CheckMCUoption",
                               "AUTO_INCREASE", "ISP_DEMO",  "store_buffer", "Hardware_Help"};
    const platform::Control& strip2 = f().c("TabStrip2");
    const platform::Control& strip1 = f().c("TabStrip1");
    // ASSERT stops the test before the loops below walk past the tabs of a strip that is shorter
    // than expected.
    ASSERT_EQ(strip2.tab_count(), upper.size());
    ASSERT_EQ(strip1.tab_count(), lower.size());
    for (int i = 0; i < upper.size(); ++i) {
        EXPECT_EQ(strip2.tab_key(i), upper[i]);
        EXPECT_EQ(strip2.tab_index(upper[i]), i);
    }
    for (int i = 0; i < lower.size(); ++i) {
        EXPECT_EQ(strip1.tab_key(i), lower[i]);
        EXPECT_EQ(strip1.tab_index(lower[i]), i);
    }
    EXPECT_EQ(strip1.tab_bar()->currentIndex(), 0);
    EXPECT_EQ(strip2.tab_bar()->currentIndex(), 0);
    // The strips keep their own keys.
    EXPECT_EQ(strip2.tab_index("options"), -1);
    EXPECT_EQ(strip1.tab_index("tab_file"), -1);
}

// Applies the English captions over a window whose captions and sizes were spoiled first. Each
// check then sees the value set in this run, not one left over from the design.
class CaptionsTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Spoil what the captions must set, so the test sees this run's work.
        for (const auto& control : f().controls.all()) {
            if (control->kind() == Kind::Label || control->kind() == Kind::Frame) {
                control->set_caption("stale");
            }
        }
        // These project-page buttons get a height of 111, so the test can see the captions code
        // bring each one back to 400.
        for (const char* button : {"comOpenBatchFile", "comSaveBatchFile", "comLockOptions",
                                   "comUnlockOptions", "Command1"}) {
            // comOpenBatchFile is an array with elements 0 and 1, and its project-page button is
            // element 0. The others are single controls, addressed with -1.
            f().c(button, QString(button) == "comOpenBatchFile" ? 0 : -1).set_height(111);
        }
        // Renames one tab, so the tab test can see apply_english_captions write that caption by
        // key.
        f().c("TabStrip1").set_tab_caption("TJXZ", "_no_");
        // The COM Tool texts are set before the captions are applied, and the tests see the state
        // after both calls in this order.
        set_COM_tool_texts(f());
        apply_english_captions(f());
    }
};

// Captions compare as exact strings, so leading and trailing blanks and the spelling must match
// character for character.
TEST_F(CaptionsTest, TextsKeepTheirBlanksExactly) {
    const struct {
        const char* name;
        int index;
        const char* caption;
    } cases[] = {
        {"FrameX", 0, "Step1: Select MCU Type"},
        {"FrameX", 1, "Step2: Open code file and EEPROM file"},
        {"FrameX", 2, "Step3: Select Serial Port and Max and Min Baud Rate"},
        {"FrameX", 3, "Step4: Set Options"},
        {"FrameX", 4, "Step5: Click the Programming button then supply MCU power."},
        {"Label2", 0, "Start(HEX)"},
        {"LabFileCheckSum", -1, "Check Sum"},
        {"comLoadFile", -1, "Open-Code-File"},
        {"comLoadDataFile", -1, "Open-EEPROM-File"},
        {"comOpenBatchFile", 1, "Open Project File"},
        {"LabMaxBaud", 0, "  Max Baud:"},
        {"LabMaxBaud", 1, "   If Connection failed, try Max Baud = Min Baud:"},
        {"Label7", 1, "AP File effective length: "},
        {"Label7", 2, "Data File effective length: "},
        // Differing only in a trailing blank.
        {"Label4", 8, "Address(HEX) "},
        {"Label4", 12, "Address(HEX)"},
        {"Label4", 7, "The format of next value: "},
        {"Label4", 4, "The format of next value: "},
        {"Label4", 2, "Next Value(10 base)"},
        {"Label4", 9, "Next Value(10 base)"},
        // The " Baud" family: COM Tool, self-defined download, ISP DEMO.
        {"LabMaxBaud", 3, " Baud"},
        {"LabMaxBaud", 4, "Verify"},
        {"LabMaxBaud", 2, " Data"},
        {"LabMaxBaud", 5, " Stop"},
        {"Label2", 7, "  Baud"},
        {"Label2", 10, "Verify"},
        {"Label2", 11, "  Data"},
        {"Label2", 12, "  Stop"},
        {"Label2", 31, "  Baud"},
        {"Label2", 32, "Verify"},
        {"Label2", 33, "  Data"},
        {"Label2", 34, " Stop"},
        {"Label2", 22, "   ISP Demo COM setings:"},
        {"Label2", 5, " setings:"},
        {"Label2", 23, "   command:"},
        {"Label2", 24, "    ---- Self-defined program command ----"},
        {"Label2", 1, "        Start Address"},
        {"Label2", 4, "    length(HEX)"},
        {"Label19", -1, "   Interval"},
        {"Label22", -1, "Interval"},
        {"Label1", 6, " About ISP Hardware      Not occupy any resource"},
        // COM Tool idle state: port closed, nothing sending, window not shrunk.
        {"comOpenCOM", 0, "Open COM"},
        {"comOpenCOM", 1, "Open COM"},
        {"comOpenCOM", 2, "Open COM"},
        {"comAutoSend", -1, "Repeat Send"},
        {"comSpreadAutoSend", -1, "Round Send"},
        {"comMastWindow", -1, "Shrink"},
        {"labReceiveCount", -1, "Receive counter:0"},
        {"labSendCount", -1, "Send counter:0"},
        {"frmSend", -1, "Send a String"},
        {"frmReceive", -1, "Receive display buffer/keyboard send area"},
        {"Frame24", -1, "Send Strings"},
        // Emptied labels.
        {"Label16", -1, ""},
        {"Label17", -1, ""},
        {"LabLock", 15, ""},
        {"LabLock", 16, ""},
        // Pages and their buttons.
        {"Frame12", -1, "enable During Next Power-Up"},
        {"Label20", -1, "Prescalar value of WatchDog Timer"},
        {"Frame8", -1, "Self-defined program command, not need a cold start reset."},
        {"cekReloadFileWhileFileChange1", -1,
         "Reload the file automaticlly if the file is changed and send the Command "
         "automaticlly."},
        {"Frame18", -1, "Off-Line ISP-Programming board is used to replace the PC."},
        {"comTJXZ", -1, "Programming user code to Off-Line ISP-Programming board"},
        {"labTJXZ", 0,
         "It's used in mass production or to update user-code. not need PC, not need giving "
         "source code to anybody."},
        {"labTJXZ", 1,
         "Firstly, program user code and options into the board, then program the code into "
         "target MCU from this board."},
        {"labTJXZ", 2, "Limit the number of programmed MCU"},
        {"comReadChipLock", -1, "Test Option"},
        {"frmAP_FileIncrease", -1, "Automatic increment in user code file"},
        {"frmDtat_FileIncrease", -1, "Automatic increment in EEPROM data file"},
        {"optAuto_Increase", 1, "Decimal"},
        {"optData_Auto_Increase", 2, "ASCII"},
        {"com_Demo_Re_DownLoad", -1, "Re-Program"},
        {"comStoreFile", -1, "Save File"},
        {"comUnlockOptions", -1, "Modify Parameters and Options"},
        {"Command1", -1, "User Help"},
    };
    // An empty literal expects an empty caption, as for Label16, Label17 and LabLock elements 15
    // and 16, all of which SetUp had set to "stale".
    for (const auto& c : cases) {
        EXPECT_EQ(f().c(c.name, c.index).caption(), QString::fromUtf8(c.caption))
            << c.name << "(" << c.index << ")";
    }
}

// Values the captions code sets alongside the texts: one caption shared by both clear-buffer
// boxes, a width and a left for two Step 2 labels, and the spoiled button heights restored to 400.
TEST_F(CaptionsTest, DependentValuesAndSizes) {
    EXPECT_EQ(f().c("cheClearAP_Buffer").caption(), "Clear Buffer before");
    EXPECT_EQ(f().c("cheClearDataBuffer").caption(), "Clear Buffer before");
    EXPECT_EQ(f().c("Label2", 0).width(), 1000);
    EXPECT_EQ(f().c("LabFileCheckSum").left(), 1200);
    // Element 0 of comOpenBatchFile is the one spoiled in SetUp. Element 1, in Step 2, was not
    // spoiled and is not checked here.
    EXPECT_EQ(f().c("comOpenBatchFile", 0).height(), 400);
    for (const char* button :
         {"comSaveBatchFile", "comLockOptions", "comUnlockOptions", "Command1"}) {
        EXPECT_EQ(f().c(button).height(), 400) << button;
    }
    // Both buffer views must carry this same tool tip.
    const QString tip = "You can modify any single highlight character in this buffer.";
    EXPECT_EQ(f().c("txtBuffer2").tool_tip(), tip);
    EXPECT_EQ(f().c("tetDataFlash2").tool_tip(), tip);
}

// The upper captions are read by key, so their tab order does not matter here. The lower strip is
// walked by position, so its captions must also follow the tab order.
TEST_F(CaptionsTest, TabsAreCaptionedByKey) {
    const platform::Control& strip2 = f().c("TabStrip2");
    const platform::Control& strip1 = f().c("TabStrip1");
    EXPECT_EQ(strip2.tab_caption("tab_file"), "Code File Buffer");
    EXPECT_EQ(strip2.tab_caption("EEPROM_File"), "EEPROM File Buffer");
    EXPECT_EQ(strip2.tab_caption("Debug_COM"), "COM Tool");
    EXPECT_EQ(strip2.tab_caption("Batch_quantity"), "Project File");
    // The first lower tab's caption is "options", the same as its key. TJXZ's caption, spoiled to
    // "_no_" in SetUp, must have become "Off-Line-ISP".
    const QStringList lower = {"options",          "Self-Defined-ISP", "Off-Line-ISP",
                               "Check MCU Option", "Auto Increment",   "ISP DEMO",
                               "Store Buffer",     "Hardware Help"};
    for (int i = 0; i < lower.size(); ++i) {
        EXPECT_EQ(strip1.tab_caption(strip1.tab_key(i)), lower[i]);
    }
}

// Each COM Tool toggle has an idle text and an active text. The idle ones match the button
// captions that TextsKeepTheirBlanksExactly expects.
TEST_F(CaptionsTest, ComToolTextsHoldBothStatesOfEachToggle) {
    // The texts are read from the form's terminal part after the fixture's SetUp has run.
    const ComToolTexts& t = f().terminal.com_tool_texts;
    EXPECT_EQ(t.round_send, "Round Send");
    EXPECT_EQ(t.stop_round, "Stop Round");
    EXPECT_EQ(t.repeat_send, "Repeat Send");
    EXPECT_EQ(t.stop_repeat, "Stop Repeat");
    EXPECT_EQ(t.open_COM, "Open COM");
    EXPECT_EQ(t.close_COM, "Close COM");
    EXPECT_EQ(t.shrink, "Shrink");
    EXPECT_EQ(t.resume, "Resume");
}

}  // namespace
}  // namespace vrq
