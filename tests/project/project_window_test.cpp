// Project files through the window's buttons: saved in one window and
// opened in a fresh one, the exact bytes of a saved file, the files the
// loader refuses, old project files, and the option lock.
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "buffers/buffers_form.h"
#include "download/download_command.h"
#include "download/stop.h"
#include "options/option_binding.h"
#include "options/option_tables.h"
#include "project/project_commands.h"
#include "project/project_file.h"
#include "project_fixture.h"
#include "shell/lifecycle.h"
#include "shell/model_selection.h"
#include "shell/ui_state.h"
#include "support/event_pump.h"
#include "support/other_writers.h"

namespace vrq {
namespace {

const QString kWarning = QStringLiteral(
    "The project file has atomatic increment function. \r\nPlease check the next value whether "
    "it is correct or not(10 base).");
const QString kCodeSum = QStringLiteral("The check sum of code file is incorrect.");
const QString kEEPROMSum = QStringLiteral("The check sum of EEPROM file is incorrect.");
const QString kOldForm = QStringLiteral(
    "What you are using is an old project file, carefully check each options please.");
const QString kNoEnd =
    QStringLiteral("The project file is not complete: it has no \"END\" line and no code image.");
const QString kIncomplete =
    QStringLiteral("The project file is not complete: it ends before the end of its images.");

// Every option of the series' panel moved off the choice it starts with:
// the other button of each pair, the next entry of each list.
void choose_other_options(Form& f) {
    const int table = option_table_for_series(f.chipdb.selected_model.series);
    QSet<QString> moved;
    for (const QString& key : project_option_keys()) {
        const int r = find_option_row(f.options, table, key);
        if (r < 0) continue;
        const OptionRow& row = *option_row(f.options, table, r);
        platform::Control* control = find_row_control(f, row);
        ASSERT_NE(control, nullptr) << key.toStdString();
        if (control->kind() == platform::Kind::ComboBox) {
            if (control->list_count() > 1)
                control->set_list_index((control->list_index() + 1) % control->list_count());
        } else if (control->value() == 0 && !moved.contains(row.control)) {
            moved.insert(row.control);
            control->set_value(-1);
        }
    }
}

// Both serial-number groups filled in and switched on (the EEPROM group
// where the model has an EEPROM buffer).
void set_serial_numbers(Form& f) {
    const QStringList code = {"0100", "4", "1234", "3"};
    for (int i = 0; i < 4; ++i) f.c("texAuto_Increase", i).set_text(code[i]);
    f.c("optAuto_Increase", 0).set_value(-1);
    f.c("cheAuto_Increase").set_value(1);
    const QStringList data = {"0010", "2", "77", "5"};
    for (int i = 0; i < 4; ++i) f.c("texData_Auto_Increase", i).set_text(data[i]);
    f.c("optData_Auto_Increase", 2).set_value(-1);
    if (has_EEPROM_buffer(f)) f.c("cheData_Auto_Increase").set_value(1);
}

// One model of each option table, and series 18, which has none.
class RoundTrip : public ProjectTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundTrip, AFreshWindowGetsEverythingBack) {
    const QString model = QString::fromLatin1(GetParam());
    apply(model);
    open_image(test_image(1000, 1));
    const bool eeprom = has_EEPROM_buffer(f());
    if (eeprom) open_image(test_image(700, 2), false);
    const ProjectPicture defaults = picture_of(f());
    choose_other_options(f());
    set_serial_numbers(f());
    ASSERT_EQ(h.dialogs.messages(), QStringList());
    const ProjectPicture saved = picture_of(f());
    if (!saved.options.isEmpty()) {
        EXPECT_NE(saved.options, defaults.options);
    }
    ASSERT_TRUE(f().buffers.code_auto_increase.valid);

    const QString project = save_project("round.VRQ");
    EXPECT_EQ(c("texBatchFileName").text(), project);
    EXPECT_EQ(picture_of(f()), saved) << "saving changes nothing";

    testsupport::FormHarness& other = fresh_window();
    Form& g = *other.form;
    open_project(other, project);
    EXPECT_EQ(other.dialogs.messages(), QStringList{kWarning});

    ProjectPicture expected = saved;
    expected.ui_state = 2;
    expected.project_locked = true;
    // The check-sum boxes come back without their trailing blanks, and each
    // frame that holds an image of the project names the project and the
    // file the project recorded.
    expected.general.replaceInStrings(QRegularExpression("H +$"), "H");
    expected.general.replaceInStrings(QRegularExpression("^File_Name=(.*)"),
                                      "File_Name=Project: round.VRQ (\\1)");
    if (eeprom) {
        expected.general.replaceInStrings(QRegularExpression("^Dtat_File_Name=(.*)"),
                                          "Dtat_File_Name=Project: round.VRQ (\\1)");
    }
    EXPECT_EQ(picture_of(g), expected);
    EXPECT_EQ(g.c("Label2", 6).caption(), "MCU Type: " + model);
    EXPECT_EQ(g.c("texBatchFileName").text(), project);
    // Applied as a pick in the tree applies it.
    EXPECT_EQ(g.shell.option_class, get_option_class(g.chipdb.selected_model.series));
    EXPECT_EQ(g.shell.link_class, f().shell.link_class);
    EXPECT_EQ(g.chipdb.selected_model.file_limit, f().chipdb.selected_model.file_limit);
    EXPECT_TRUE(g.buffers.code_auto_increase.valid);
    EXPECT_EQ(g.buffers.data_auto_increase.valid, eeprom);
    EXPECT_FALSE(g.c("txtDevice").enabled());
    EXPECT_FALSE(g.c("comLoadFile").enabled());
    EXPECT_FALSE(g.c("cheAuto_Increase").enabled());
    EXPECT_TRUE(g.c("comDownload", 0).enabled());
    EXPECT_FALSE(operation_blocked(g));

    // Saved again, the project reads the same, the names of its files too.
    save_project(other, "again.VRQ");
    const ProjectRead first = read_project_file(read_file(project), f().chipdb.chip_table,
                                                kCodeBufferSize, kEEPROMBufferSize);
    const ProjectRead second = read_project_file(
        read_file(path("again.VRQ")), f().chipdb.chip_table, kCodeBufferSize, kEEPROMBufferSize);
    EXPECT_EQ(second.code, first.code);
    EXPECT_EQ(second.eeprom, first.eeprom);
    ASSERT_EQ(second.rows.size(), first.rows.size());
    for (std::size_t i = 0; i < first.rows.size(); ++i) {
        EXPECT_EQ(second.rows[i].key, first.rows[i].key);
        EXPECT_EQ(second.rows[i].value, first.rows[i].value) << first.rows[i].key.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EachOptionTable, RoundTrip,
                         ::testing::Values("VRQ16M843ST",   // series 0, table 0
                                           "VRQ16RJ843KT",  // series 1, table 1 (no rows)
                                           "VRQ16M89SM",    // series 2, table 2
                                           "VRQ16N89SM",    // series 11, table 2
                                           "VRQ49M8274KT",  // series 4, table 4
                                           "VRQ49M8974KT",  // series 6, table 5
                                           "VRQ49M8K71D9",  // series 7, table 6
                                           "VRQ48N79KT",    // series 17, table 7
                                           "VRQ44N79",      // series 9, table 8
                                           "VRQ44N71LJ",    // series 10, table 9
                                           "VRQ48N974K",    // series 16, table 10
                                           "VRQ40N771"));   // series 18, no table

// The file of a series-0 model with a 4-byte code file of FFh, line by line.
TEST_F(ProjectTest, ASavedFileIsByteForByteTheFormat) {
    apply("VRQ16M843ST");
    const QString code = write_file("demo.bin", QByteArray(4, char(0xFF)));
    h.dialogs.choose_file(code);
    press(f(), "comLoadFile");
    ASSERT_EQ(f().buffers.code_file.high_address, 511);

    const QByteArray header = QStringLiteral(
                                  "VER: 1.2\r\n"
                                  "MCU_Type: VRQ16M843ST\r\n"
                                  "File_Name: Program File: %1\r\n"
                                  "File_Check_Sum: 00003FCH       \r\n"
                                  "Dtat_File_Name: Data File: \r\n"
                                  "Dtat_File_CheckSum: \r\n"
                                  "Auto_Increase_Enable: 0\r\n"
                                  "Auto_Increase_Address: FFFF\r\n"
                                  "Auto_Increase_Bytes: 8\r\n"
                                  "Auto_Increase_Next: 0000\r\n"
                                  "Auto_Increase: 1\r\n"
                                  "Auto_Increase_HEX: False\r\n"
                                  "Auto_Increase_BCD: True\r\n"
                                  "Auto_Increase_ASCII: False\r\n"
                                  "Data_Increase_Enable: 0\r\n"
                                  "Data_Increase_Address: FFFF\r\n"
                                  "Data_Increase_Bytes: 8\r\n"
                                  "Data_Increase_Next: 0000\r\n"
                                  "Data_Increase: 1\r\n"
                                  "Data_Increase_HEX: False\r\n"
                                  "Data_Increase_BCD: True\r\n"
                                  "Data_Increase_ASCII: False\r\n"
                                  "Double_speed_YES: False\r\n"
                                  "Double_speed_NO: True\r\n"
                                  "buffer_check_sum:  1020\r\n"
                                  "END\r\n")
                                  .arg(code)
                                  .toLatin1();
    const QByteArray image = "FFFFFFFF" + QByteArray(2 * (512 - 4), '0');

    // A name typed without an extension gets ".VRQ".
    const QString saved = save_project("demo");
    EXPECT_EQ(c("texBatchFileName").text(), saved + ".VRQ");
    EXPECT_EQ(read_file(saved + ".VRQ"), header + image);
    EXPECT_FALSE(QFile::exists(saved));

    // With an EEPROM image the code line ends, and the EEPROM section follows.
    f().buffers.EEPROM_file.loaded = true;
    f().buffers.EEPROM_file.high_address = 3;
    f().buffers.EEPROM_file.data[1] = 0x0A;
    save_project("demo.VRQ");
    EXPECT_EQ(read_file(path("demo.VRQ")),
              header + image +
                  "\r\nData_File_Begin:\r\ndata_buffer_check_sum:  10\r\n000A0000\r\n"
                  "Data_File_End\r\n");
    EXPECT_EQ(h.dialogs.messages(), QStringList());
}

TEST_F(ProjectTest, SavingAsksForACodeFileAndReportsAFailedWrite) {
    press(f(), "comSaveBatchFile");
    EXPECT_EQ(h.dialogs.messages(), QStringList{"Please open code file."});
    EXPECT_EQ(h.dialogs.shown().size(), 1u) << "no dialog";

    open_image(test_image(100, 3));
    h.dialogs.clear();
    const QString nowhere = path("no such folder/p.VRQ");
    h.dialogs.choose_file(nowhere);
    press(f(), "comSaveBatchFile");
    ASSERT_EQ(h.dialogs.shown().size(), 2u);
    const auto& dialog = h.dialogs.shown()[0];
    EXPECT_EQ(dialog.text, "保存工程文件 *.VRQ");
    EXPECT_EQ(dialog.request.filter, "*.VRQ |*.VRQ|All Files (*.*)|*.*");
    EXPECT_EQ(dialog.request.filter_index, 1);
    EXPECT_EQ(dialog.request.initial_dir, project_folder());
    EXPECT_TRUE(QDir(project_folder()).exists());
    ASSERT_EQ(h.dialogs.messages().size(), 1);
    EXPECT_TRUE(h.dialogs.messages()[0].startsWith("Can not save the project file:\r\n" + nowhere))
        << h.dialogs.messages()[0].toStdString();

    // A name typed without ".VRQ" that names an existing project is not
    // replaced unless the user says so.
    const QString existing = write_file("kept.VRQ", "the old project");
    h.dialogs.clear();
    h.dialogs.choose_file(path("kept"));
    press(f(), "comSaveBatchFile");
    EXPECT_EQ(h.dialogs.messages(), QStringList{existing + "\r\nalready exists. Replace it?"});
    EXPECT_EQ(read_file(existing), "the old project");
    h.dialogs.choose_file(path("kept"));
    h.dialogs.answer(platform::Answer::Yes);
    press(f(), "comSaveBatchFile");
    EXPECT_TRUE(read_file(existing).startsWith("VER: 1.2\r\n"));
}

TEST_F(ProjectTest, AFailedSaveLeavesTheProjectNameAsItWas) {
    open_image(test_image(100, 3));
    const QString good = save_project("good.VRQ");
    ASSERT_EQ(c("texBatchFileName").text(), good);
    const QString plain_file = write_file("plain", "not a folder");
    for (const QString& target : {path("no such folder/p.VRQ"), plain_file + "/p.VRQ"}) {
        SCOPED_TRACE(target.toStdString());
        h.dialogs.clear();
        h.dialogs.choose_file(target);
        press(f(), "comSaveBatchFile");
        ASSERT_EQ(h.dialogs.messages().size(), 1);
        EXPECT_TRUE(h.dialogs.messages()[0].startsWith("Can not save the project file:"));
        EXPECT_EQ(c("texBatchFileName").text(), good);

        // The next Save offers the project that is really there.
        h.dialogs.clear();
        press(f(), "comSaveBatchFile");
        ASSERT_FALSE(h.dialogs.shown().empty());
        EXPECT_EQ(h.dialogs.shown()[0].request.file_name, "good.VRQ");
        EXPECT_EQ(h.dialogs.shown()[0].request.initial_dir, QFileInfo(good).absolutePath());
    }
}

// One good project, edited the ways a damaged or hand-made file can differ.
struct Damage {
    const char* label;
    std::function<void(QStringList& lines)> edit;
    QString message;
};

void PrintTo(const Damage& d, std::ostream* out) {
    *out << d.label;
}

int line_of(const QStringList& lines, const QString& start) {
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(start)) return i;
    ADD_FAILURE() << "no line " << start.toStdString();
    return 0;
}

const Damage kDamages[] = {
    {"ChangedImageByte",
     [](QStringList& l) {
         QString& image = l[line_of(l, "END") + 1];
         image.replace(0, 2, image.left(2) == "00" ? "01" : "00");
     },
     kCodeSum},
    {"NonHexDigit",
     [](QStringList& l) {
         // "0G" would read as 0, keeping the sum.
         QString& image = l[line_of(l, "END") + 1];
         const int zero = image.indexOf("00");
         image.replace(zero, 2, "0G");
     },
     kCodeSum},
    {"MissingSumLine", [](QStringList& l) { l.removeAt(line_of(l, "buffer_check_sum:")); },
     kCodeSum},
    {"SumNotANumber", [](QStringList& l) { l[line_of(l, "buffer_check_sum:")] += "x"; }, kCodeSum},
    {"EmptyImage",
     [](QStringList& l) {
         l[line_of(l, "END") + 1].clear();
         l[line_of(l, "buffer_check_sum:")] = "buffer_check_sum:  0";
     },
     kCodeSum},
    {"ImageLongerThanTheBuffer",
     [](QStringList& l) {
         l[line_of(l, "END") + 1] = QString(2 * (0x12001 + 1), QLatin1Char('0')) + "01";
         l[line_of(l, "buffer_check_sum:")] = "buffer_check_sum:  1";
     },
     kCodeSum},
    {"NoEndLine", [](QStringList& l) { l.removeAt(line_of(l, "END")); }, kNoEnd},
    {"EndWithABlank", [](QStringList& l) { l[line_of(l, "END")] = "END "; }, kNoEnd},
    {"ChangedEEPROMByte",
     [](QStringList& l) {
         QString& image = l[line_of(l, "data_buffer_check_sum:") + 1];
         image.replace(2, 2, image.mid(2, 2) == "00" ? "01" : "00");
     },
     kEEPROMSum},
    {"MissingEEPROMImage", [](QStringList& l) { l = l.mid(0, line_of(l, "Data_File_Begin:") + 2); },
     kIncomplete},
    {"LineEndAfterTheCodeImageThenNothing",
     [](QStringList& l) { l = l.mid(0, line_of(l, "END") + 2) << ""; }, kIncomplete},
    {"CutInsideTheEEPROMImage",
     [](QStringList& l) {
         const int image = line_of(l, "data_buffer_check_sum:") + 1;
         l = l.mid(0, image + 1);
         l[image].chop(3);
     },
     kIncomplete},
    {"UnknownModel", [](QStringList& l) { l[1] = "MCU_Type: VRQ99X99"; },
     "Can not find the MCU type: VRQ99X99"},
    {"NoModel", [](QStringList& l) { l.removeAt(1); },
     "Can not find the MCU type: (the project file names no model)"},
    {"Version11", [](QStringList& l) { l[0] = "VER: 1.1"; },
     "Sorry, the current program does not support Ver1.1 project files."},
    {"VersionNotANumber", [](QStringList& l) { l[0] = "VER: one"; },
     "Sorry, the current program does not support Ver1.1 project files."},
};

class Refused : public ProjectTest, public ::testing::WithParamInterface<Damage> {};

// The project name box names `project`, and Save Project File offers to
// save over that file (the dialog is cancelled).
void expect_save_offers(testsupport::FormHarness& harness, const QString& project) {
    Form& g = *harness.form;
    EXPECT_EQ(g.c("texBatchFileName").text(), project);
    harness.dialogs.clear();
    testsupport::press(g, "comSaveBatchFile");
    ASSERT_EQ(harness.dialogs.shown().size(), 1u);
    const platform::FileDialogRequest& offered = harness.dialogs.shown().front().request;
    EXPECT_EQ(QDir(offered.initial_dir).filePath(offered.file_name), project);
}

TEST_P(Refused, ShowsItsMessageAndChangesNothing) {
    // The window that opens the damaged file holds another project, locked.
    apply("VRQ44N79");
    open_image(test_image(900, 4));
    const QString held = save_project("held.VRQ");
    testsupport::FormHarness& other = fresh_window();
    Form& g = *other.form;
    open_project(other, held);
    ASSERT_TRUE(g.project.project_locked);
    const ProjectPicture before = picture_of(g);
    other.dialogs.clear();

    // The damaged file: a series-6 model with both images and a serial number.
    apply("VRQ49M8974KT");
    open_image(test_image(1000, 5));
    open_image(test_image(100, 6), false);
    c("texAuto_Increase", 0).set_text("0100");
    c("cheAuto_Increase").set_value(1);
    ASSERT_EQ(h.dialogs.messages(), QStringList());
    QStringList lines = QString::fromLatin1(read_file(save_project("good.VRQ"))).split("\r\n");
    GetParam().edit(lines);
    const QString bad = write_file("bad.VRQ", lines.join("\r\n").toLatin1());

    open_project(other, bad);
    EXPECT_EQ(other.dialogs.messages(), QStringList{GetParam().message});
    EXPECT_EQ(picture_of(g), before);
    expect_save_offers(other, held);
    EXPECT_FALSE(operation_blocked(g));
}

INSTANTIATE_TEST_SUITE_P(DamagedFiles, Refused, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.label); });

// A project file that cannot be read (gone since it was chosen) changes
// nothing either.
TEST_F(ProjectTest, AProjectThatCannotBeReadChangesNothing) {
    apply("VRQ44N79");
    open_image(test_image(900, 7));
    const QString held = save_project("held.VRQ");
    testsupport::FormHarness& other = fresh_window();
    Form& g = *other.form;
    open_project(other, held);
    ASSERT_TRUE(g.project.project_locked);
    const ProjectPicture before = picture_of(g);
    other.dialogs.clear();

    const QString gone = path("gone.VRQ");
    open_project(other, gone);
    const QStringList shown = other.dialogs.messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().startsWith("Can not read the project file:\r\n" + gone))
        << shown.front().toStdString();
    EXPECT_EQ(picture_of(g), before);
    expect_save_offers(other, held);
}

// Values that no control can take leave that control as the model's panel
// starts it; the rest of the project loads.
TEST_F(ProjectTest, ValuesNoControlTakesAreLeftOut) {
    apply("VRQ49M8274KT");
    open_image(test_image(1000, 6));
    const QString good = save_project("good.VRQ");
    QStringList lines = QString::fromLatin1(read_file(good)).split("\r\n");
    const auto set = [&lines](const QString& key, const QString& value) {
        lines[line_of(lines, key + ":")] = key + ": " + value;
    };
    set("WDT_Prescalar", "99");
    set("Interior_Oscillate", "False");
    set("Exterior_Oscillate", "true");  // only "True" selects
    set("Auto_Increase_Enable", "7");
    set("File_Name", "Program File: /somewhere/else.hex");
    set("File_Check_Sum", "not a sum");
    lines.insert(2, "InteriorOscillate_Clew: a caption row");
    lines.insert(2, "Unknown_Key: 1");
    lines.insert(2, "a line without a colon");
    write_file("edited.VRQ", lines.join("\r\n").toLatin1());

    testsupport::FormHarness& other = fresh_window();
    Form& g = *other.form;
    open_project(other, path("edited.VRQ"));
    EXPECT_EQ(other.dialogs.messages(), QStringList());
    EXPECT_TRUE(g.project.project_locked);
    EXPECT_EQ(g.chipdb.selected_model.MCU_type, "VRQ49M8274KT");
    EXPECT_EQ(g.c("comWDT_Prescalar", 0).text(), "256") << "the panel's own start";
    ASSERT_EQ(f().c("Option0", 0).value(), -1) << "the panel starts on the internal clock";
    EXPECT_EQ(g.c("Option0", 0).value(), -1) << "still selected: only its partner's True clears it";
    EXPECT_EQ(g.c("Option0", 1).value(), 0);
    EXPECT_EQ(g.c("cheAuto_Increase").value(), 0);
    EXPECT_EQ(g.c("Frame7").caption(), "Project: edited.VRQ (Program File: /somewhere/else.hex)")
        << "a name is data, whatever it names";
    EXPECT_EQ(g.c("Option0", 0).caption(), f().c("Option0", 0).caption());
    EXPECT_EQ(g.c("txtFileCheckSum").text(), "");
    EXPECT_EQ(picture_of(g).code, picture_of(f()).code);
}

TEST_F(ProjectTest, ProjectsOpenFromBothOpenFileButtons) {
    apply("VRQ49M8974KT");
    open_image(test_image(500, 7));
    const QString code_path = f().buffers.code_file_path;
    const QString project = save_project("both.VRQ");
    const QString stored = h.settings.get("Settings", "FilePath", "");

    // A name that holds ".VRQ" anywhere is a project for the open-file
    // buttons, a backup copy too.
    const QString backup = write_file("both.VRQ.bak", read_file(project));
    const std::pair<const char*, QString> kOpens[] = {
        {"comLoadFile", project}, {"comOpenBatchFile", project}, {"comLoadFile", backup}};
    for (const auto& [button, file] : kOpens) {
        SCOPED_TRACE(button + (" " + file.toStdString()));
        comUnlockOptions_click(f());
        apply("VRQ44N79");
        c("TabStrip2").tab_bar()->setCurrentIndex(0);
        h.dialogs.choose_file(file);
        press(f(), button, QString(button) == "comOpenBatchFile" ? 1 : -1);
        if (QString(button) == "comLoadFile") {
            EXPECT_EQ(c("TabStrip2").tab_key(c("TabStrip2").tab_bar()->currentIndex()),
                      "Batch_quantity");
        }
        EXPECT_EQ(f().chipdb.selected_model.MCU_type, "VRQ49M8974KT");
        EXPECT_TRUE(f().project.project_locked);
        EXPECT_EQ(f().buffers.code_file_path, code_path) << "a project is no code file";
        EXPECT_EQ(h.settings.get("Settings", "FilePath", ""), stored);
    }
    EXPECT_EQ(h.dialogs.messages(), QStringList());
    const auto open =
        std::find_if(h.dialogs.shown().begin(), h.dialogs.shown().end(),
                     [](const auto& d) { return d.text == "Open Project File *.VRQ"; });
    ASSERT_NE(open, h.dialogs.shown().end());
    EXPECT_EQ(open->request.initial_dir, files.path()) << "the folder of the last project";
    EXPECT_EQ(open->request.file_name, "both.VRQ");
}

// Old project files: no "VER" line, keys named after controls; the same old
// key means another option in a series-2 project.
struct OldFile {
    const char* model;
    QStringList lines;
    QStringList chosen;  // option keys the file selects
};

TEST_F(ProjectTest, OldProjectFilesMapTheirKeysBySeries) {
    const std::vector<std::uint8_t> image = test_image(1024, 8);
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(image.data()), 1024).toHex();
    const QString sum = QString::number(image_sum(image));
    const OldFile kFiles[] = {
        {"VRQ16M89SM",
         {"Option0(0): False", "Option0(0): True", "Option0(1): False", "Option1(0): False",
          "Option1(1): True", "AUX_RAM(0): False", "AUX_RAM(1): True", "Option2(1): True"},
         {"Double_speed_YES", "Half_Gain_NO", "AUX_RAM_Enable_YES", "Disregard_P10_P11"}},
        {"VRQ44N79",
         {"Option0(0): False", "Option0(1): True", "Option1(1): True", "AUX_RAM(1): True",
          "Option9(0): False", "Option9(1): True", "WDT_Prescalar: 2"},
         {"Exterior_Oscillate", "Disregard_P10_P11", "Power_On_Run_WDT_NO"}},
    };
    for (const OldFile& old : kFiles) {
        SCOPED_TRACE(old.model);
        QStringList lines = {QStringLiteral("MCU type: ") + old.model,
                             "file name: C:\\old\\demo.hex",
                             "File Check Sum(HEX): 0001234H",
                             "Auto_Increase_Check: 0",
                             "Auto_Increase_Next: 0041",
                             "Auto_Increase_Next: 0042"};
        lines << old.lines << "buffer_check_sum: " + sum << "end" << QString::fromLatin1(hex);
        const QString file = write_file("old.VRQ", lines.join("\r\n").toLatin1());

        testsupport::FormHarness& other = fresh_window();
        Form& g = *other.form;
        open_project(other, file);
        EXPECT_EQ(other.dialogs.messages(), QStringList{kOldForm});
        EXPECT_EQ(g.chipdb.selected_model.MCU_type, old.model);
        EXPECT_TRUE(g.project.project_locked);
        const ProjectPicture p = picture_of(g);
        for (const QString& key : old.chosen)
            EXPECT_TRUE(p.options.contains(key + "=True")) << key.toStdString();
        EXPECT_EQ(p.code, image);
        EXPECT_EQ(g.c("texAuto_Increase", 2).text(), "0042") << "of two lines, the later holds";
        EXPECT_EQ(g.c("Frame7").caption(), "Project: old.VRQ (C:\\old\\demo.hex)");
        EXPECT_EQ(g.c("texAuto_Increase", 0).text(), "FFFF") << "a line the file lacks";
        EXPECT_EQ(g.c("txtFileCheckSum").text(), "") << "the old check-sum line is not applied";
        if (g.chipdb.selected_model.series == 9) {
            EXPECT_EQ(g.c("comWDT_Prescalar", 0).list_index(), 2);
        }
    }
}

TEST_F(ProjectTest, LockModifyAndTheRelockOfAProject) {
    open_image(test_image(200, 9));
    press(f(), "comLockOptions");
    EXPECT_EQ(f().shell.ui_state, 2);
    EXPECT_FALSE(f().project.project_locked) << "the button locks no project";
    EXPECT_FALSE(c("txtDevice").enabled());
    EXPECT_FALSE(c("comLockOptions").enabled());
    press(f(), "comUnlockOptions");
    EXPECT_EQ(f().shell.ui_state, 0);
    EXPECT_TRUE(c("txtDevice").enabled());
    EXPECT_TRUE(c("cheAuto_Increase").enabled());

    // A Stop in the middle of a job returns to the lock the project set.
    open_project(h, save_project("lock.VRQ"));
    ASSERT_TRUE(f().project.project_locked);
    enter_busy_state(f());
    EXPECT_EQ(f().shell.ui_state, 3);
    comStop_Download_click(f());
    EXPECT_EQ(f().shell.ui_state, 2);
    // Stop with nothing running (as closing the window runs it) relocks too.
    set_ui_state(f(), 0);
    comStop_Download_click(f());
    EXPECT_EQ(f().shell.ui_state, 2);

    press(f(), "comUnlockOptions");
    EXPECT_FALSE(f().project.project_locked);
    enter_busy_state(f());
    comStop_Download_click(f());
    EXPECT_EQ(f().shell.ui_state, 0) << "no relock after Modify";
}

// Message boxes that run the event loop while they are open, as real ones do.
class LoopingDialogs : public platform::ScriptedDialogs {
  public:
    std::function<void()> while_open;

  protected:
    platform::Answer show_message(const QString& text, platform::Buttons buttons,
                                  const QString& title, platform::Icon icon,
                                  platform::Answer default_answer) override {
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
        if (while_open) while_open();
        return ScriptedDialogs::show_message(text, buttons, title, icon, default_answer);
    }
};

TEST_F(ProjectTest, TheWindowStaysBusyWhileAProjectLoads) {
    apply("VRQ49M8974KT");
    open_image(test_image(400, 10));
    c("texAuto_Increase", 0).set_text("0100");
    c("cheAuto_Increase").set_value(1);
    ASSERT_EQ(h.dialogs.messages(), QStringList());
    const QString project = save_project("busy.VRQ");
    QStringList lines = QString::fromLatin1(read_file(project)).split("\r\n");
    lines.removeFirst();  // an old file: its message shows before anything is applied
    lines.replaceInStrings(QRegularExpression("^MCU_Type:"), "MCU type:");
    lines.replaceInStrings(QRegularExpression("^Auto_Increase_Enable:"), "Auto_Increase_Check:");
    write_file("busy_old.VRQ", lines.join("\r\n").toLatin1());

    QTemporaryDir store;
    platform::SettingsStore settings(store.path());
    LoopingDialogs dialogs;
    Form g(settings, dialogs);
    form_load(g);
    g.timers.Timer12.set_enabled(false);
    const std::vector<std::uint8_t> before = picture_of(g).code;
    int checks = 0;
    dialogs.while_open = [&] {
        ++checks;
        EXPECT_TRUE(operation_blocked(g));
        EXPECT_FALSE(window_idle(g)) << "the file watcher waits";
        EXPECT_FALSE(g.c("comDownload", 0).enabled());
        comDownload_click(g, 0);  // refused at once, no message
    };
    dialogs.choose_file(path("busy_old.VRQ"));
    press(g, "comOpenBatchFile", 0);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(dialogs.messages(), (QStringList{kOldForm, kWarning}));
    EXPECT_TRUE(g.project.project_locked);
    EXPECT_EQ(g.shell.ui_state, 2);
    EXPECT_FALSE(operation_blocked(g));
}

// The line of `bytes` that starts with `key` and ": ".
QByteArray keyed_line(const QByteArray& bytes, const char* key) {
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.startsWith(QByteArray(key) + ": ")) return line;
    }
    ADD_FAILURE() << "no line " << key;
    return {};
}

// Where an image came from is shown on its page and kept in the project: the
// names the project recorded go back into it unchanged, and never become
// the last file a reload or an open dialog starts from.
TEST_F(ProjectTest, TheFramesNameTheProjectAndTheFilesItRecorded) {
    apply("VRQ49M8974KT");
    open_image(test_image(600, 20));
    open_image(test_image(200, 21), false);
    const QString code = path("code.bin");
    const QString eeprom = path("eeprom.bin");
    const QByteArray original = read_file(save_project("names.VRQ"));
    ASSERT_EQ(keyed_line(original, "File_Name"), "File_Name: Program File: " + code + "\r");

    testsupport::FormHarness& other = fresh_window();
    Form& g = *other.form;
    open_project(other, path("names.VRQ"));
    EXPECT_EQ(g.c("Frame7").caption(), "Project: names.VRQ (Program File: " + code + ")");
    EXPECT_EQ(g.c("frmDataFlash").caption(), "Project: names.VRQ (Data File: " + eeprom + ")");
    EXPECT_EQ(other.settings.get("Settings", "FilePath", "none"), "none");
    EXPECT_EQ(other.settings.get("Settings", "DataFilePath", "none"), "none");
    EXPECT_EQ(g.buffers.code_file_path, "");

    const QByteArray again = read_file(save_project(other, "again.VRQ"));
    EXPECT_EQ(keyed_line(again, "File_Name"), keyed_line(original, "File_Name"));
    EXPECT_EQ(keyed_line(again, "Dtat_File_Name"), keyed_line(original, "Dtat_File_Name"));

    // Modify leaves both images the project's; a code file loaded then
    // names the code page, and the EEPROM image stays the project's.
    press(g, "comUnlockOptions");
    EXPECT_EQ(g.c("Frame7").caption(), "Project: names.VRQ (Program File: " + code + ")");
    const QString other_code = write_file("other.bin", QByteArray(8, '\x11'));
    other.dialogs.choose_file(other_code);
    press(g, "comLoadFile");
    EXPECT_EQ(g.c("Frame7").caption(), "Program File: " + other_code);
    EXPECT_FALSE(g.buffers.code_file.project_image.has_value());
    EXPECT_TRUE(g.buffers.EEPROM_file.project_image.has_value());
    const QByteArray third = read_file(save_project(other, "third.VRQ"));
    EXPECT_EQ(keyed_line(third, "File_Name"), "File_Name: Program File: " + other_code + "\r");
    EXPECT_EQ(keyed_line(third, "Dtat_File_Name"), keyed_line(original, "Dtat_File_Name"));

    // Another model clears both buffers, and with them the project's images.
    ASSERT_TRUE(apply_model(g, "VRQ44N79"));
    EXPECT_EQ(g.c("Frame7").caption(), "Program File: ");
    EXPECT_EQ(g.c("frmDataFlash").caption(), "Data File: ");
    EXPECT_FALSE(g.buffers.EEPROM_file.project_image.has_value());
}

// A file saved again by an editor as UTF-8 starts with a byte-order mark.
TEST_F(ProjectTest, AByteOrderMarkBeforeTheFileIsSkipped) {
    apply("VRQ44N79");
    open_image(test_image(700, 22));
    c("Option0", 1).set_value(-1);
    QByteArray bytes = read_file(save_project("plain.VRQ"));
    const QByteArray name = keyed_line(bytes, "File_Name");
    bytes.replace(name,
                  "File_Name: Program File: /tmp/Pr\xC3\xBC"
                  "fung.hex\r");
    write_file("marked.VRQ", "\xEF\xBB\xBF" + bytes);

    testsupport::FormHarness& other = fresh_window();
    Form& g = *other.form;
    open_project(other, path("marked.VRQ"));
    EXPECT_EQ(other.dialogs.messages(), QStringList()) << "no old project file";
    EXPECT_TRUE(g.project.project_locked);
    const ProjectPicture opened = picture_of(g);
    const ProjectPicture saved = picture_of(f());
    EXPECT_EQ(opened.model, saved.model);
    EXPECT_EQ(opened.options, saved.options);
    EXPECT_EQ(opened.code, saved.code);
    EXPECT_EQ(g.c("Frame7").caption(),
              QString::fromUtf8("Project: marked.VRQ (Program File: /tmp/Prüfung.hex)"));
}

// List indexes far outside any list, as a fuzzed or damaged file holds them.
TEST_F(ProjectTest, NumbersOutOfRangeLeaveTheirListAsItIs) {
    struct ListKey {
        const char* model;
        const char* key;
        const char* combo;
        int index;
    };
    const ListKey kKeys[] = {{"VRQ44N79", "WDT_Prescalar", "comWDT_Prescalar", 0},
                             {"VRQ44N79", "RC30K_Divder", "comWDT_Prescalar", 1},
                             {"VRQ48N974K", "Low_Voltage_detector", "com_RC_frequency", 4}};
    const char* kValues[] = {"1e300", "7e179", "-1e300", "1e400", "9223372036854775808",
                             "-0.6",  "nan",   "inf"};
    for (const ListKey& k : kKeys) {
        apply(k.model);
        open_image(test_image(300, 23));
        const int start = c(k.combo, k.index).list_index();
        const QByteArray good = read_file(save_project("good.VRQ"));
        const QByteArray line = keyed_line(good, k.key);
        testsupport::FormHarness& other = fresh_window();
        for (const char* value : kValues) {
            SCOPED_TRACE(std::string(k.key) + ": " + value);
            QByteArray edited = good;
            edited.replace(line, QByteArray(k.key) + ": " + value + "\r");
            other.form->project.project_locked = false;
            open_project(other, write_file("huge.VRQ", edited));
            EXPECT_EQ(other.dialogs.messages(), QStringList());
            EXPECT_TRUE(other.form->project.project_locked);
            EXPECT_EQ(other.form->c(k.combo, k.index).list_index(), start);
        }
        comUnlockOptions_click(f());
    }
}

// A hand-made or damaged file that ticks and unticks a serial-number box
// line after line: its number is checked once, and the user is told once.
TEST_F(ProjectTest, ASerialNumberBoxTickedOverAndOverWarnsOnce) {
    apply("VRQ44N79");
    open_image(test_image(1000, 24));
    QStringList lines = QString::fromLatin1(read_file(save_project("ticks.VRQ"))).split("\r\n");
    const int tick = line_of(lines, "Auto_Increase_Enable:");
    QStringList ticks;
    for (int i = 0; i < 100; ++i)
        ticks << "Auto_Increase_Enable: 1"
              << "Auto_Increase_Enable: 0";
    ticks << "Auto_Increase_Enable: 1";
    lines[tick] = ticks.join("\r\n");

    // An address beyond the code area: each tick would be refused.
    lines[line_of(lines, "Auto_Increase_Address:")] = "Auto_Increase_Address: 1FFFF";
    testsupport::FormHarness& first = fresh_window();
    first.dialogs.hold_messages_open(5);
    open_project(first, write_file("bad_ticks.VRQ", lines.join("\r\n").toLatin1()));
    ASSERT_EQ(first.dialogs.messages().size(), 2)
        << first.dialogs.messages().join("\n").toStdString();
    EXPECT_NE(first.dialogs.messages()[0], kWarning);
    EXPECT_EQ(first.dialogs.messages()[1], kWarning);

    // A good address: the number is written once and the field is valid.
    lines[line_of(lines, "Auto_Increase_Address:")] = "Auto_Increase_Address: 0100";
    testsupport::FormHarness& second = fresh_window();
    open_project(second, write_file("good_ticks.VRQ", lines.join("\r\n").toLatin1()));
    EXPECT_EQ(second.dialogs.messages(), QStringList{kWarning});
    EXPECT_TRUE(second.form->buffers.code_auto_increase.valid);
    EXPECT_EQ(second.form->c("cheAuto_Increase").value(), 1);
}

// The option lines of a saved file: the keys of the model's option table in
// the fixed order of the format, one model of every option table.
struct OptionLines {
    const char* model;
    QStringList keys;
};

TEST_F(ProjectTest, OptionLinesFollowTheFixedKeyOrderOfEveryTable) {
    const QStringList kWatchdog = {"Unchangeable_WDT_YES", "Unchangeable_WDT_NO",
                                   "Power_On_Run_WDT_YES", "Power_On_Run_WDT_NO",
                                   "Idle_Run_WDT_YES",     "Idle_Run_WDT_NO"};
    const QStringList kClock = {"Interior_Oscillate", "Exterior_Oscillate"};
    const QStringList kGain = {"Half_Gain_YES", "Half_Gain_NO"};
    const QStringList kP10 = {"Disregard_P10_P11", "P10_P11_00_Download"};
    const QStringList kEEPROM00 = {"Clear_EEPROM_00H", "Clear_EEPROM_Spite"};
    const QStringList kReset = {"LowU_Reset_YES", "LowU_Reset_NO", "WDT_Prescalar"};
    const QStringList kEN810 = {"EN810_200mS_YES", "EN810_200mS_NO"};
    const QStringList kP47 = {"P4_7_As_RESET_NO", "P4_7_As_RESET_YES"};
    const QStringList kTable6 =
        kClock + kGain + kP10 + kEEPROM00 + kWatchdog + kReset + kEN810 + kP47;
    const OptionLines kTables[] = {
        {"VRQ16M843ST", {"Double_speed_YES", "Double_speed_NO"}},  // table 0
        {"VRQ16RJ843KT", {}},                                      // table 1
        {"VRQ16M89SM",                                             // table 2
         QStringList{"Double_speed_YES", "Double_speed_NO"} + kGain + kP10 +
             QStringList{"AUX_RAM_Enable_NO", "AUX_RAM_Enable_YES", "Reset_Close_WDT_NO",
                         "Reset_Close_WDT_YES", "Clear_EEPROM_FFH", "Clear_EEPROM_Spite",
                         "P4_5_As_ALE_NO", "P4_5_As_ALE_YES"}},
        {"VRQ49M8274KT",  // table 4
         kClock + kP10 + kEEPROM00 + QStringList{"Clear_Unused_AP_YES", "Clear_Unused_AP_NO"} +
             kWatchdog + kReset},
        {"VRQ49M8974KT", kClock + kGain + kP10 + kEEPROM00 + kWatchdog + kReset + kEN810},  // 5
        {"VRQ49M8K71D9", kTable6},                                                          // 6
        {"VRQ48N79KT", kTable6},                                                            // 7
        {"VRQ44N79", kTable6 + QStringList{"RC30K_Divder"}},                                // 8
        {"VRQ44N71LJ", kTable6 + QStringList{"RC30K_Divder"}},                              // 9
        {"VRQ48N974K",  // table 10
         kP10 + QStringList{"Clear_EEPROM_FFH", "Clear_EEPROM_Spite"} + kWatchdog +
             QStringList{"LowU_Unwrite_YES", "LowU_Unwrite_NO"} +
             QStringList{"LowU_Reset_YES", "LowU_Reset_NO", "WDT_Prescalar",
                         "Low_Voltage_detector"} +
             kEN810 + kP47},
        {"VRQ40N771", {}},  // series 18: no table
    };
    for (const OptionLines& t : kTables) {
        SCOPED_TRACE(t.model);
        comUnlockOptions_click(f());
        apply(t.model);
        open_image(test_image(100, 25));
        const QStringList lines =
            QString::fromLatin1(read_file(save_project("keys.VRQ"))).split("\r\n");
        QStringList keys;
        for (int i = line_of(lines, "Data_Increase_ASCII:") + 1;
             i < line_of(lines, "buffer_check_sum:"); ++i) {
            keys << lines[i].section(':', 0, 0);
        }
        EXPECT_EQ(keys, t.keys);
    }
}

TEST_F(ProjectTest, TheProjectFolderIsMadeBeforeTheSaveDialog) {
    const QString folder = path("program/VRQ_Project");
    ASSERT_EQ(project_folder(), folder);
    ASSERT_FALSE(QFileInfo::exists(folder));
    open_image(test_image(100, 26));
    h.dialogs.clear();
    press(f(), "comSaveBatchFile");  // the dialog is cancelled
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ASSERT_EQ(h.dialogs.shown().size(), 1u);
    EXPECT_EQ(h.dialogs.shown()[0].request.initial_dir, folder);
    EXPECT_TRUE(QDir(folder).isEmpty()) << "nothing is written";
}

// The program's folder lies on a mount that stops answering: Save Project
// File cannot make the project folder in time, and the log says so, naming
// it, every time; the dialog still opens. Once the mount answers, the folder
// is made.
TEST_F(ProjectTest, AProjectFolderThatCannotBeMadeIsTold) {
    testsupport::BindMount mount(path("place"));
    if (!mount.ok()) GTEST_SKIP() << mount.skip_reason();
    platform::set_program_folder(mount.mount_point());
    // The window's own patience with the place, not the tests' long one.
    f().dialog_start.answer_wait_ms = platform::DialogStart{}.answer_wait_ms;
    const QString folder = project_folder();
    open_image(test_image(100, 29));
    const QString line =
        "The project folder cannot be made now, its file system does not answer: " +
        QDir::toNativeSeparators(folder);
    {
        const testsupport::StoppedDaemon stopped(mount, testsupport::kStoppedDaemonCapMs);
        for (int n = 1; n <= 2; ++n) {
            h.dialogs.clear();
            press(f(), "comSaveBatchFile");  // the dialog is cancelled
            EXPECT_EQ(c("textMsg").text().split("\r\n").count(line), n)
                << c("textMsg").text().toStdString();
            EXPECT_EQ(h.dialogs.shown().size(), 1u);
        }
    }
    EXPECT_TRUE(testsupport::pump_until([&] { return QFileInfo(folder).isDir(); },
                                        testsupport::kPeerWaitMs));
}

// The program's folder, not made yet, lies on a mount that answers every
// question slowly, the making of the project folder's path taking longer
// than the window waits for one answer: the folders are made before the
// dialog opens, and no line says their file system does not answer.
TEST_F(ProjectTest, AProjectFolderOnASlowMountIsMadeUntold) {
    testsupport::SlowMount mount(path("slow"));
    if (!mount.ok()) GTEST_SKIP() << mount.skip_reason();
    platform::set_program_folder(QDir(mount.mount_point()).filePath("tools/isp"));
    // Four times the window's wait, and calls four times as slow as they
    // would need to be against it: the same proportions, with room for the
    // delays a loaded machine adds to every call.
    f().dialog_start.answer_wait_ms = 4 * platform::DialogStart{}.answer_wait_ms;
    open_image(test_image(100, 30));
    // Every name on the way is looked up again for each folder deeper: the
    // longest call (the project folder's making) half the window's wait,
    // all of them together longer.
    mount.set_getattr_ms(4 * 30);
    press(f(), "comSaveBatchFile");  // the dialog is cancelled
    mount.set_getattr_ms(0);
    EXPECT_TRUE(QFileInfo(project_folder()).isDir());
    EXPECT_FALSE(c("textMsg").text().contains("The project folder cannot be made now"))
        << c("textMsg").text().toStdString();
}

// The sum line is the sum of the bytes written, not the file's check sum
// that the box shows (which an edit in the hex view or the user can move).
TEST_F(ProjectTest, TheCodeSumLineIsTheImagesOwnSum) {
    apply("VRQ44N79");
    open_image(test_image(800, 27));
    f().buffers.code_file.data[5] ^= 0x5A;
    c("txtFileCheckSum").set_text("0000001H");
    const QByteArray bytes = read_file(save_project("sum.VRQ"));
    const FileBuffer& code = f().buffers.code_file;
    const std::vector<std::uint8_t> image(code.data.begin(),
                                          code.data.begin() + code.high_address + 1);
    EXPECT_EQ(keyed_line(bytes, "File_Check_Sum"), "File_Check_Sum: 0000001H\r");
    EXPECT_TRUE(bytes.contains("\r\nbuffer_check_sum:  " + QByteArray::number(image_sum(image)) +
                               "\r\nEND\r\n"));
}

// Modify opens the serial-number groups only as far as their boxes allow:
// a ticked group's fields stay closed until it is unticked.
TEST_F(ProjectTest, ModifyLeavesATickedSerialNumberGroupClosed) {
    apply("VRQ49M8974KT");
    open_image(test_image(1000, 28));
    set_serial_numbers(f());
    open_project(h, save_project("ticked.VRQ"));
    ASSERT_TRUE(f().buffers.code_auto_increase.valid);
    ASSERT_TRUE(f().buffers.data_auto_increase.valid);

    press(f(), "comUnlockOptions");
    for (const char* group : {"Auto_Increase", "Data_Auto_Increase"}) {
        SCOPED_TRACE(group);
        const QString box = QStringLiteral("che") + group;
        EXPECT_TRUE(c(box).enabled());
        for (int i = 0; i <= 3; ++i) EXPECT_FALSE(c(QStringLiteral("tex") + group, i).enabled());
        for (int i = 0; i <= 2; ++i) EXPECT_FALSE(c(QStringLiteral("opt") + group, i).enabled());
        c(box).set_value(0);
        for (int i = 0; i <= 3; ++i) EXPECT_TRUE(c(QStringLiteral("tex") + group, i).enabled());
        for (int i = 0; i <= 2; ++i) EXPECT_TRUE(c(QStringLiteral("opt") + group, i).enabled());
    }
    EXPECT_FALSE(f().buffers.code_auto_increase.valid);
    EXPECT_FALSE(f().buffers.data_auto_increase.valid);
}

// A project cut short: after each line end (after its CR, and after its CR
// LF) and at points inside its last lines. Each cut is refused with nothing
// changed, or it loads the whole project. A cut exactly at the end of the
// code image's digits, or one inside them that drops only zero bytes and
// leaves 512 bytes or more, reads as a whole file without an EEPROM image:
// the format cannot tell them apart (see ACutInsideTheZerosThatEndTheCodeImage
// and ADataCheckSumWithoutAnEEPROMImageLoadsAndIsSavedAgain). So the code
// file here fills its image to the last byte, and those cuts are left out.
TEST_F(ProjectTest, AProjectCutShortIsRefusedOrLoadsWhole) {
    apply("VRQ49M8974KT");
    const std::vector<std::uint8_t> code = test_image(1024, 30);
    ASSERT_NE(code.back(), 0);
    open_image(code);
    // The EEPROM image runs on in zero bytes past its file's 200 bytes: a
    // cut there keeps its sum.
    open_image(test_image(200, 31), false);
    const QByteArray full = read_file(save_project("full.VRQ"));
    ASSERT_TRUE(full.endsWith("\r\nData_File_End\r\n"));

    testsupport::FormHarness& other = fresh_window();
    Form& g = *other.form;
    open_project(other, path("full.VRQ"));
    ASSERT_EQ(other.dialogs.messages(), QStringList());
    const ProjectPicture whole = picture_of(g);
    ASSERT_TRUE(whole.eeprom_loaded);
    ASSERT_EQ(whole.eeprom.back(), 0);

    const int code_line = full.indexOf("\r\nEND\r\n") + 7;
    const int code_end = full.indexOf("\r\n", code_line);
    ASSERT_EQ(code_end - code_line, 2 * 1024);
    const int begin_line = code_end + 2;
    const int sum_line = full.indexOf("\r\n", begin_line) + 2;
    const int eeprom_line = full.indexOf("\r\n", sum_line) + 2;
    const int eeprom_end = full.indexOf("\r\n", eeprom_line);
    const int end_line = eeprom_end + 2;

    std::vector<int> cuts;
    for (int i = 0; i < full.size(); ++i)
        if (full[i] == '\r' || full[i] == '\n') cuts.push_back(i + 1);
    for (const int inside :
         {code_line + 1, (code_line + code_end) / 2, code_end - 1, begin_line + 5, sum_line + 10,
          eeprom_line - 3, eeprom_line + 1, eeprom_line + 2 * 200, eeprom_line + 2 * 200 + 1,
          eeprom_end - 2, eeprom_end - 1, eeprom_end, end_line + 4}) {
        cuts.push_back(inside);
    }

    // The cuts have the name of the whole file, which the frames show.
    ASSERT_TRUE(QDir(files.path()).mkdir("cuts"));
    for (const int n : cuts) {
        SCOPED_TRACE(n);
        const QString cut = write_file("cuts/full.VRQ", full.left(n));
        other.dialogs.clear();
        open_project(other, cut);
        EXPECT_EQ(picture_of(g), whole);
        EXPECT_FALSE(operation_blocked(g));
        const QStringList shown = other.dialogs.messages();
        if (n > eeprom_end) {
            EXPECT_EQ(shown, QStringList()) << "the images are whole";
        } else if (n > code_end) {
            EXPECT_EQ(shown, QStringList{kIncomplete});
        } else {
            EXPECT_EQ(shown.size(), 1) << shown.join("|").toStdString();
        }
    }
}

// A 10-byte program is saved as 512 bytes, as the loaders fill the code
// buffer to address 511. A cut inside its zero bytes keeps the sum: it is
// refused while fewer than 512 bytes are left, and from there on it reads as
// a whole file, which has lost its EEPROM image with the line end.
TEST_F(ProjectTest, ACutInsideTheZerosThatEndTheCodeImage) {
    apply("VRQ49M8974KT");
    open_image(test_image(10, 50));
    open_image(test_image(10, 51), false);
    const QByteArray full = read_file(save_project("ten.VRQ"));
    const int code_line = full.indexOf("\r\nEND\r\n") + 7;
    ASSERT_EQ(full.indexOf("\r\n", code_line) - code_line, 2 * 512);
    ASSERT_EQ(full.mid(code_line + 20, 2 * 502), QByteArray(2 * 502, '0'));

    testsupport::FormHarness& other = fresh_window();
    Form& g = *other.form;
    open_project(other, path("ten.VRQ"));
    ASSERT_EQ(other.dialogs.messages(), QStringList());
    const ProjectPicture whole = picture_of(g);
    ASSERT_TRUE(whole.eeprom_loaded);

    ASSERT_TRUE(QDir(files.path()).mkdir("cuts"));
    for (const int digits : {20, 600, 2 * 511}) {
        SCOPED_TRACE(digits);
        other.dialogs.clear();
        open_project(other, write_file("cuts/ten.VRQ", full.left(code_line + digits)));
        EXPECT_EQ(other.dialogs.messages(), QStringList{kIncomplete});
        EXPECT_EQ(picture_of(g), whole);
    }
    for (const int digits : {2 * 511 + 1, 2 * 512}) {
        SCOPED_TRACE(digits);
        other.dialogs.clear();
        open_project(other, write_file("cuts/ten.VRQ", full.left(code_line + digits)));
        EXPECT_EQ(other.dialogs.messages(), QStringList());
        const ProjectPicture opened = picture_of(g);
        EXPECT_EQ(opened.code, whole.code);
        EXPECT_EQ(opened.code_high, 511);
        EXPECT_FALSE(opened.eeprom_loaded);
    }
}

// Every project the window saves opens again with the same images, whatever
// the buffers went through before: no file loaded into one of them, a model
// change, a file loaded over another with and without "Clear Buffer before",
// an EEPROM byte edited or an EEPROM serial number ticked with no EEPROM file.
TEST_F(ProjectTest, EveryProjectTheWindowSavesOpensAgain) {
    struct Scenario {
        const char* label;
        std::function<void(testsupport::FormHarness&)> make;
        std::size_t code_size;  // of the saved code image
        bool eeprom;            // an EEPROM image is saved
        QStringList messages;   // shown when the project opens again
    };
    int file_count = 0;
    // Loads `size` bytes from a binary file of its own into the code or EEPROM buffer.
    const auto load = [&](testsupport::FormHarness& w, std::size_t size, bool code) {
        const std::vector<std::uint8_t> bytes = test_image(size, 60 + file_count);
        const QString file = write_file(QStringLiteral("image%1.bin").arg(++file_count),
                                        QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<qsizetype>(bytes.size())));
        w.dialogs.choose_file(file);
        press(*w.form, code ? "comLoadFile" : "comLoadDataFile");
    };
    const auto model = [](testsupport::FormHarness& w, const char* name) {
        ASSERT_TRUE(apply_model(*w.form, name));
    };
    const Scenario kScenarios[] = {
        {"CodeFileOnly", [&](testsupport::FormHarness& w) { load(w, 10, true); }, 512, false, {}},
        {"CodeAndEEPROMFiles",
         [&](testsupport::FormHarness& w) {
             load(w, 10, true);
             load(w, 10, false);
         },
         512,
         true,
         {}},
        {"EEPROMFileWithoutACodeFile",
         [&](testsupport::FormHarness& w) { load(w, 10, false); },
         1024,
         true,
         {}},
        {"AfterAModelChange",
         [&](testsupport::FormHarness& w) {
             load(w, 1000, true);
             load(w, 3000, false);
             model(w, "VRQ49M8K71D9");
             load(w, 10, true);
         },
         512,
         false,
         {}},
        {"EEPROMFileAfterAModelChange",
         [&](testsupport::FormHarness& w) {
             load(w, 1000, true);
             model(w, "VRQ49M8K71D9");
             load(w, 10, false);
         },
         1024,
         true,
         {}},
        {"SmallFilesOverLargeWithClearBufferBefore",
         [&](testsupport::FormHarness& w) {
             w.form->c("cheClearAP_Buffer").set_value(1);
             w.form->c("cheClearDataBuffer").set_value(1);
             load(w, 1000, true);
             load(w, 3000, false);
             load(w, 10, true);
             load(w, 10, false);
         },
         512,
         true,
         {}},
        {"SmallFilesOverLargeWithoutClearBufferBefore",
         [&](testsupport::FormHarness& w) {
             w.form->c("cheClearAP_Buffer").set_value(0);
             w.form->c("cheClearDataBuffer").set_value(0);
             load(w, 1000, true);
             load(w, 3000, false);
             load(w, 10, true);
             load(w, 10, false);
         },
         1000,
         true,
         {}},
        {"EEPROMByteEditedWithoutAnEEPROMFile",
         [&](testsupport::FormHarness& w) {
             load(w, 10, true);
             Form& g = *w.form;
             platform::Control& view = g.c("tetDataFlash2");
             view.set_selection(static_cast<int>(view.text().indexOf(" 000000   ")) + 10, 1);
             w.dialogs.answer(platform::Answer::Yes);  // "Update the buffer ?"
             int key = '5';
             hex_edit_key_press(g, key, g.buffers.EEPROM_file);
             ASSERT_EQ(w.dialogs.messages(), QStringList{"Update the buffer ?"});
             w.dialogs.clear();
             ASSERT_FALSE(g.buffers.EEPROM_file.loaded);
             ASSERT_FALSE(g.c("txtDataFileCheckSum").text().isEmpty())
                 << "a data check sum without an EEPROM image";
         },
         512,
         false,
         {}},
        {"EEPROMSerialNumberWithoutAnEEPROMFile",
         [&](testsupport::FormHarness& w) {
             load(w, 10, true);
             w.form->c("texData_Auto_Increase", 0).set_text("0010");
             w.form->c("cheData_Auto_Increase").set_value(1);
             ASSERT_TRUE(w.form->buffers.EEPROM_file.loaded);
         },
         512,
         true,
         {kWarning}},
    };
    for (const Scenario& k : kScenarios) {
        SCOPED_TRACE(k.label);
        testsupport::FormHarness& saving = fresh_window();
        Form& s = *saving.form;
        model(saving, "VRQ49M8974KT");
        k.make(saving);
        ASSERT_EQ(saving.dialogs.messages(), QStringList());
        const ProjectPicture saved = picture_of(s);
        ASSERT_EQ(saved.code.size(), k.code_size);
        ASSERT_EQ(saved.eeprom_loaded, k.eeprom);
        const QString project = save_project(saving, QString::fromLatin1(k.label) + ".VRQ");

        testsupport::FormHarness& opening = fresh_window();
        Form& g = *opening.form;
        open_project(opening, project);
        EXPECT_EQ(opening.dialogs.messages(), k.messages);
        EXPECT_TRUE(g.project.project_locked);
        const ProjectPicture opened = picture_of(g);
        EXPECT_EQ(opened.code, saved.code);
        EXPECT_EQ(opened.eeprom_loaded, saved.eeprom_loaded);
        if (saved.eeprom_loaded) {
            EXPECT_EQ(opened.eeprom, saved.eeprom);
        }
        EXPECT_EQ(g.c("txtDataFileCheckSum").text(), s.c("txtDataFileCheckSum").text().trimmed());
    }
}

// The data check-sum line of a file without an EEPROM image is shown as the
// file gives it and written again the same way, and that file opens again:
// the line is no sign that an EEPROM image follows. Writers leave such files
// (see EEPROMByteEditedWithoutAnEEPROMFile in
// EveryProjectTheWindowSavesOpensAgain), so a file cut right after its code
// image cannot be told from them.
TEST_F(ProjectTest, ADataCheckSumWithoutAnEEPROMImageLoadsAndIsSavedAgain) {
    apply("VRQ49M8974KT");
    open_image(test_image(1000, 40));
    QByteArray bytes = read_file(save_project("plain.VRQ"));
    bytes.replace(keyed_line(bytes, "Dtat_File_CheckSum"), "Dtat_File_CheckSum: 0001234H\r");
    write_file("summed.VRQ", bytes);

    testsupport::FormHarness& other = fresh_window();
    Form& g = *other.form;
    open_project(other, path("summed.VRQ"));
    EXPECT_EQ(other.dialogs.messages(), QStringList());
    EXPECT_EQ(g.c("txtDataFileCheckSum").text(), "0001234H");
    EXPECT_FALSE(g.buffers.EEPROM_file.loaded);
    const QByteArray again = read_file(save_project(other, "again.VRQ"));
    EXPECT_EQ(keyed_line(again, "Dtat_File_CheckSum"), "Dtat_File_CheckSum: 0001234H\r");
    EXPECT_FALSE(again.contains("Data_File_Begin"));

    testsupport::FormHarness& third = fresh_window();
    open_project(third, path("again.VRQ"));
    EXPECT_EQ(third.dialogs.messages(), QStringList());
    EXPECT_TRUE(third.form->project.project_locked);
}

// A file whose lines end in a lone CR, or in LF, reads as the one with CR LF.
TEST_F(ProjectTest, LinesEndingInALoneCROrInLFReadAsCRLF) {
    apply("VRQ49M8974KT");
    open_image(test_image(1000, 41));
    open_image(test_image(300, 42), false);
    c("Option0", 1).set_value(-1);
    const QByteArray bytes = read_file(save_project("crlf.VRQ"));
    testsupport::FormHarness& other = fresh_window();
    Form& g = *other.form;
    open_project(other, path("crlf.VRQ"));
    ASSERT_EQ(other.dialogs.messages(), QStringList());
    const ProjectPicture expected = picture_of(g);

    for (const char* line_end : {"\r", "\n"}) {
        SCOPED_TRACE(line_end[0] == '\r' ? "CR" : "LF");
        QByteArray converted = bytes;
        converted.replace("\r\n", line_end);
        const QString file = write_file("converted.VRQ", converted);
        testsupport::FormHarness& fresh = fresh_window();
        open_project(fresh, file);
        EXPECT_EQ(fresh.dialogs.messages(), QStringList());
        ProjectPicture opened = picture_of(*fresh.form);
        // The frames name the file each image came from.
        opened.general.replaceInStrings("converted.VRQ", "crlf.VRQ");
        EXPECT_EQ(opened, expected);
    }
}

// Of two "File_Name" lines the later one names the code image.
TEST_F(ProjectTest, OfTwoFileNameLinesTheLaterHolds) {
    apply("VRQ44N79");
    open_image(test_image(600, 43));
    QByteArray bytes = read_file(save_project("names.VRQ"));
    const QByteArray name = keyed_line(bytes, "File_Name");
    bytes.replace(name,
                  "File_Name: Program File: /first.hex\r\n"
                  "File_Name: Program File: /second.hex\r");
    write_file("two.VRQ", bytes);

    testsupport::FormHarness& other = fresh_window();
    Form& g = *other.form;
    open_project(other, path("two.VRQ"));
    EXPECT_EQ(other.dialogs.messages(), QStringList());
    EXPECT_EQ(g.c("Frame7").caption(), "Project: two.VRQ (Program File: /second.hex)");
    EXPECT_EQ(keyed_line(read_file(save_project(other, "again.VRQ")), "File_Name"),
              "File_Name: Program File: /second.hex\r");
}

}  // namespace
}  // namespace vrq
