// The self-defined command's text and format, and the model codes a user
// program reports.
#include <gtest/gtest.h>

#include "demo/demo_models.h"
#include "demo/user_command.h"
#include "link/port_control.h"
#include "sim/hex_text.h"

namespace vrq {
namespace {

struct CommandCase {
    const char* text;
    const char* bytes;  // sent, as hex
};

TEST(UserCommand, TextGivesTheBytesSent) {
    const CommandCase cases[] = {
        {"12 34 56 78 90 AB CD EF 1234567890ABCDEF\r\n",
         "12 34 56 78 90 AB CD EF 12 34 56 78 90 AB CD EF"},
        {"1 2 3", "01 02 03"},
        {"123", "12 03"},
        {"12,34", "12 04"},  // the pair ",3" is a separator pair, dropped whole
        {"ab cd", "AB CD"},
        {"  12 - 34  ", "12 34"},
        {"12\r\n34", "12 34"},
        {"1\r\n2", "01"},  // the digit takes the CR; the LF pair swallows the 2
    };
    for (const CommandCase& c : cases) {
        const UserCommand command = parse_user_command(QString::fromLatin1(c.text));
        EXPECT_TRUE(command.accepted) << c.text;
        EXPECT_EQ(sim::to_hex(command.bytes), c.bytes) << c.text;
    }
}

TEST(UserCommand, NothingOrNoHexIsRefused) {
    // Each would go out as bytes the user never typed (a lone 00h, or a
    // letter read as 0).
    for (const char* text : {"", "   ", "--", "\r\n", "GZ", "1G", "12 XY", "12:34", "0x12"}) {
        EXPECT_FALSE(parse_user_command(QString::fromLatin1(text)).accepted) << text;
    }
    EXPECT_FALSE(parse_user_command(QStringLiteral("12 \u00e934")).accepted);
}

TEST(UserCommand, PortSettingsOfAFormat) {
    EXPECT_EQ(port_settings_text(" 38400 ", "None", "8", "1"), "38400,N,8,1");
    EXPECT_EQ(port_settings_text("9600", "Even", " 7", "1.5 "), "9600,E,7,1.5");
    EXPECT_EQ(port_settings_text("115200", "Odd", "5", "2"), "115200,O,5,2");
}

TEST(DemoModels, CodesNameTheirModel) {
    const DemoModel* m = find_demo_model("4002");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->model_name, "VRQ16M89SM");
    EXPECT_STREQ(m->chip_code_1, "F0");
    EXPECT_STREQ(m->chip_code_2, "02");
    m = find_demo_model("0516");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->model_name, "VRQ16M/RJ843ST+");
    EXPECT_EQ(QString(m->chip_code_1) + m->chip_code_2, "F110");
    for (const char* unlisted : {"1234", "0007", "4", "", "4002 "})
        EXPECT_EQ(find_demo_model(unlisted), nullptr) << unlisted;
}

}  // namespace
}  // namespace vrq
