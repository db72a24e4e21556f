// A change the file watcher takes is programmed as a press of its button
// would be: a build the range rules clear whole as it loads programs no chip.
#include <string>

#include "file_watcher_fixture.h"

namespace vrq {
namespace {

class WatcherEmptyBuffer : public FileWatcher, public ::testing::WithParamInterface<bool> {};

TEST_P(WatcherEmptyBuffer, ABuildClearedWholeAsItLoadsProgramsNoChip) {
    const bool send = GetParam();
    use_chip(kSeries7);  // code 0 to 1FFF, data flash 2000 to F3FF
    c("txtWrite_OK_Count").set_text("0");
    const QString path = open_watched("fw.bin", test_image(256, 41));
    if (send) c("cekReloadFileWhileFileChange1").set_value(1);
    // The next build goes past the code area, where the load clears it.
    c("cheClearAP_Buffer").set_value(1);
    c("txtAP_FileStart").set_text("2000");
    h_.dialogs.clear();

    write_file(path, build_text("fw.bin", test_image(256, 42)), base_);
    tick();                               // seen
    within_deadline([this] { tick(); });  // taken: loaded, then refused
    EXPECT_EQ(
        h_.dialogs.messages(),
        (QStringList{"The file is over the valid scope, and the exceeding part has been cleared.",
                     "Nothing of the code file lies in the code area, so nothing would be "
                     "programmed. Check Start(HEX) and the model, then open the file again."}));
    EXPECT_EQ(c("txtFileCheckSum").text(), "0000000H       ");
    EXPECT_TRUE(chip().received_bytes().isEmpty());
    EXPECT_EQ(c("txtWrite_OK_Count").text(), "0");
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Buttons, WatcherEmptyBuffer, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Send" : "IspProgramming");
                         });

}  // namespace
}  // namespace vrq
