// A model that the device tree does not list, applied from a project file
// and programmed: its image and its options reach the chip (not a reload of
// the last code file), and the project's lock holds after the download.
// Unlocking the options (Modify) leaves the project's image the one to
// program, reload box or file watcher.
#include "download/download_command.h"
#include "download_fixture.h"
#include "options/option_exchange.h"
#include "project/project_commands.h"
#include "shell/ui_state.h"
#include "support/qt_printers.h"

namespace vrq {
namespace {

class ProjectDownload : public DownloadTest {
  protected:
    // A series-4 project saved from `image` in the code file `code_file`
    // (which the file watcher has seen) and the options `choose_options`
    // sets, then opened after another model was picked in the tree. The
    // code file changes afterwards, so a reload would read other bytes than
    // the project's.
    // `edit` changes the saved file's text before it is opened.
    void open_project(const std::vector<std::uint8_t>& image,
                      const std::function<void()>& choose_options = {},
                      const std::function<void(QByteArray&)>& edit = {}) {
        use_chip(kSeries4);
        code_file = open_code_file(image);
        c("cekReloadFileWhileFileChange").set_value(1);
        f().timers.Timer12.fire();  // the watcher knows the file
        c("cekReloadFileWhileFileChange").set_value(0);
        if (choose_options) choose_options();
        h_.dialogs.choose_file(files_.filePath("series4.VRQ"));
        press("comSaveBatchFile");
        if (edit) {
            QFile file(files_.filePath("series4.VRQ"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray bytes = file.readAll();
            file.close();
            edit(bytes);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }

        ASSERT_TRUE(apply_model(f(), "VRQ49M8974"));
        ASSERT_FALSE(f().buffers.file_loaded);
        h_.dialogs.choose_file(files_.filePath("series4.VRQ"));
        press("comOpenBatchFile", 0);
        ASSERT_EQ(f().chipdb.selected_model.MCU_type, "VRQ49M8274KT");
        ASSERT_EQ(f().shell.ui_state, 2);
        c("combCommPort").set_list_index(kComm - 1);
        c("textMsg").set_text("");
        rewrite_code_file(code_file, test_image(1000, 12), 5);
    }

    QString code_file;
};

TEST_F(ProjectDownload, AProjectAppliesASeries4ModelAndItsChipIsProgrammed) {
    OptionByteTable chosen;
    const std::vector<std::uint8_t> image = test_image(1000, 11);
    open_project(image, [&] {
        c("Option2", 0).set_value(-1);  // clear the data flash to 00h: not the panel's start
        ASSERT_TRUE(encode_options(f()));
        chosen = f().options.option_byte_table;
    });
    EXPECT_EQ(c("Option2", 0).value(), -1);
    // The project's image is the one programmed, reload box or not, and the
    // file watcher leaves it alone.
    c("cekReloadFile").set_value(1);
    c("cekReloadFileWhileFileChange").set_value(1);
    within_deadline([this] { f().timers.Timer12.fire(); });
    EXPECT_TRUE(loader().erases().empty()) << "the watcher started nothing";

    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(h_.dialogs.messages(), QStringList());
    EXPECT_TRUE(flash_holds(image));
    ASSERT_EQ(chip().option_commands().writes.size(), 1u);
    for (std::size_t n = 0; n < 16; ++n) {
        EXPECT_EQ(chip().option_commands().writes[0].bytes[n], chosen[n].value) << "byte " << n;
    }
    EXPECT_TRUE(logged("Encrypt OK")) << log().toStdString();
    EXPECT_EQ(f().shell.ui_state, 2) << "the project's lock holds";
    EXPECT_TRUE(f().project.project_locked);
    EXPECT_FALSE(c("comStop_Download").enabled());
    EXPECT_FALSE(f().port.is_open());
}

TEST_F(ProjectDownload, AfterModifyTheReloadBeforeADownloadLeavesTheProjectsImage) {
    const std::vector<std::uint8_t> image = test_image(1000, 13);
    open_project(image);
    press("comUnlockOptions");
    ASSERT_FALSE(f().project.project_locked);
    c("cekReloadFile").set_value(1);
    EXPECT_EQ(c("Frame7").caption(), "Project: series4.VRQ (Program File: " + code_file + ")")
        << "the code page names the image a download programs";

    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(h_.dialogs.messages(), QStringList());
    EXPECT_TRUE(flash_holds(image));
    EXPECT_TRUE(logged("Encrypt OK")) << log().toStdString();
    EXPECT_EQ(f().shell.ui_state, 0);
}

TEST_F(ProjectDownload, AfterModifyTheFileWatcherLeavesTheProjectsImage) {
    const std::vector<std::uint8_t> image = test_image(1000, 14);
    open_project(image);
    press("comUnlockOptions");
    c("cekReloadFileWhileFileChange").set_value(1);
    for (int tick = 0; tick < 2; ++tick) within_deadline([this] { f().timers.Timer12.fire(); });
    EXPECT_TRUE(loader().erases().empty()) << "the watcher started nothing";
    EXPECT_EQ(h_.dialogs.messages(), QStringList());

    within_deadline([this] { press("comDownload", 0); });
    EXPECT_TRUE(flash_holds(image));
    EXPECT_TRUE(logged("Encrypt OK")) << log().toStdString();
}

// A project of a model without an EEPROM buffer whose file ticks the EEPROM
// serial number: the box stays unticked, also after Modify, and the chip is
// programmed.
TEST_F(ProjectDownload, ADataSerialNumberOfAModelWithoutEEPROMStaysOff) {
    const std::vector<std::uint8_t> image = test_image(1000, 15);
    open_project(image, {}, [](QByteArray& bytes) {
        ASSERT_TRUE(bytes.contains("\r\nData_Increase_Enable: 0\r\n"));
        bytes.replace("\r\nData_Increase_Enable: 0\r\n", "\r\nData_Increase_Enable: 1\r\n");
    });
    EXPECT_EQ(h_.dialogs.messages(), QStringList());
    EXPECT_EQ(c("cheData_Auto_Increase").value(), 0);
    EXPECT_FALSE(f().buffers.EEPROM_file.loaded);
    press("comUnlockOptions");
    EXPECT_EQ(c("cheData_Auto_Increase").value(), 0);
    EXPECT_FALSE(c("cheData_Auto_Increase").enabled());

    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(h_.dialogs.messages(), QStringList());
    EXPECT_TRUE(flash_holds(image));
    EXPECT_TRUE(logged("Encrypt OK")) << log().toStdString();
}

// After Modify a code file loaded again is the one to program: the watcher
// and the reload before a download follow it. Once the project is opened
// again, its image is the one to program and they leave the file alone.
TEST_F(ProjectDownload, ACodeFileLoadedAfterModifyIsWatchedUntilTheProjectIsOpenedAgain) {
    const std::vector<std::uint8_t> image = test_image(1000, 16);
    open_project(image);
    press("comUnlockOptions");
    const QString loaded = open_code_file(test_image(1000, 17), "after.hex");
    ASSERT_EQ(f().buffers.code_file_path, loaded);

    c("cekReloadFileWhileFileChange").set_value(1);
    f().timers.Timer12.fire();  // the watcher takes the new file
    const std::vector<std::uint8_t> changed = test_image(1000, 18);
    rewrite_code_file(loaded, changed, 5);
    f().timers.Timer12.fire();  // seen; taken once it stays so for a tick
    within_deadline([this] { f().timers.Timer12.fire(); });
    EXPECT_EQ(loader().exits(), 1) << "the change started a download";
    EXPECT_TRUE(flash_holds(changed));

    c("cekReloadFileWhileFileChange").set_value(0);
    c("cekReloadFile").set_value(1);
    const std::vector<std::uint8_t> changed_again = test_image(1000, 19);
    rewrite_code_file(loaded, changed_again, 10);
    chip().power_on();  // the next chip
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(loader().exits(), 2);
    EXPECT_TRUE(flash_holds(changed_again)) << "reloaded before the download";

    h_.dialogs.choose_file(files_.filePath("series4.VRQ"));
    press("comOpenBatchFile", 0);
    ASSERT_TRUE(f().project.project_locked);
    rewrite_code_file(loaded, test_image(1000, 20), 15);
    c("cekReloadFileWhileFileChange").set_value(1);
    chip().power_on();
    for (int tick = 0; tick < 2; ++tick) within_deadline([this] { f().timers.Timer12.fire(); });
    EXPECT_EQ(loader().exits(), 2) << "the watcher started nothing";
    within_deadline([this] { press("comDownload", 0); });
    EXPECT_EQ(loader().exits(), 3);
    EXPECT_TRUE(flash_holds(image)) << "the project's image, not the file";
    EXPECT_EQ(h_.dialogs.messages(), QStringList());
}

}  // namespace
}  // namespace vrq
