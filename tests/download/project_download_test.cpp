// A model that the device tree does not list, applied from a project file
// and programmed: its image and its options reach the chip (not a reload of
// the last code file), and the project's lock holds after the download.
#include "download/download_command.h"
#include "download_fixture.h"
#include "options/option_exchange.h"
#include "project/project_commands.h"
#include "shell/ui_state.h"
#include "support/qt_printers.h"

namespace vrq {
namespace {

TEST_F(DownloadTest, AProjectAppliesASeries4ModelAndItsChipIsProgrammed) {
    use_chip(kSeries4);
    const std::vector<std::uint8_t> image = test_image(1000, 11);
    const QString code_file = open_code_file(image);
    c("cekReloadFileWhileFileChange").set_value(1);
    Timer12_timer(f());             // the watcher knows the file
    c("Option2", 0).set_value(-1);  // clear the data flash to 00h: not the panel's start
    ASSERT_TRUE(encode_options(f()));
    const OptionByteTable chosen = f().options.option_byte_table;
    h_.dialogs.choose_file(files_.filePath("series4.VRQ"));
    press("comSaveBatchFile");

    // Another model from the tree, its buffers empty; then the project.
    ASSERT_TRUE(apply_model(f(), "VRQ49M8974"));
    ASSERT_FALSE(f().buffers.file_loaded);
    h_.dialogs.choose_file(files_.filePath("series4.VRQ"));
    press("comOpenBatchFile", 0);
    ASSERT_EQ(f().chipdb.selected_model.MCU_type, "VRQ49M8274KT");
    ASSERT_EQ(f().shell.ui_state, 2);
    EXPECT_EQ(c("Option2", 0).value(), -1);
    c("combCommPort").set_list_index(kComm - 1);
    c("textMsg").set_text("");
    // The last code file changes meanwhile; the project's image is the one
    // programmed, reload box or not, and the file watcher leaves it alone.
    rewrite_code_file(code_file, test_image(1000, 12), 5);
    c("cekReloadFile").set_value(1);
    Timer12_timer(f());
    EXPECT_TRUE(loader().erases().empty()) << "the watcher started nothing";

    press("comDownload", 0);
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

}  // namespace
}  // namespace vrq
