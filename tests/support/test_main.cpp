// Every test program runs headless under the offscreen platform with one
// QApplication, created before any test.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

#include "platform/window_system.h"
#include "support/form_fixture.h"
#include "support/serial_station.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::prepare_window_system();
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--other-copy") == 0)
        return testsupport::run_other_copy(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--serial-station") == 0)
        return testsupport::run_serial_station(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
