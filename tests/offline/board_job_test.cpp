// Whole board jobs from the Off-Line page's button against the simulated
// board: what goes on the wire, what the board ends up holding, and how
// every failure ends.

#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <utility>

#include "board_fixture.h"
#include "buffers/buffers_form.h"
#include "buffers/given_numbers.h"
#include "download/stop.h"
#include "link/checksums.h"
#include "offline/board_programming.h"
#include "platform/process_lock.h"
#include "platform/system.h"
#include "support/event_pump.h"
#include "support/press_endings.h"
#include "support/serial_number_texts.h"

namespace vrq {
namespace {

using testsupport::kAnotherCopy;

constexpr std::uint8_t kPowerOn = 0x80;

// The board's memory from `first` to `last` equals `expected` from `from`.
::testing::AssertionResult board_holds(const sim::OfflineBoardSim& board, int part, int first,
                                       int last, const std::vector<std::uint8_t>& expected,
                                       int from) {
    for (int a = first; a <= last; ++a) {
        if (!board.written(part, a))
            return ::testing::AssertionFailure() << "not written at " << std::hex << a;
        const int i = from + (a - first);
        const int want = i < static_cast<int>(expected.size()) ? expected[i] : 0;
        if (board.memory(part)[a] != want)
            return ::testing::AssertionFailure()
                   << "at " << std::hex << a << ": " << int(board.memory(part)[a]) << " instead of "
                   << want;
    }
    return ::testing::AssertionSuccess();
}

// The board checks its own copy: the header CRC and the CRC of every code
// page it holds.
void expect_board_checks_pass(const sim::OfflineBoardSim& board) {
    const sim::Bytes& m = board.memory(1);
    const std::uint16_t header = sim::board_crc16(m.data() + 0xEC00, 0xFE);
    EXPECT_EQ(m[0xECFE], header & 0xFF);
    EXPECT_EQ(m[0xECFF], header >> 8);
    for (int k = 0; k < 0xAC00 / 128; ++k) {
        const std::uint16_t page = sim::board_crc16(m.data() + 0x4000 + 128 * k, 128);
        ASSERT_EQ(m[0xF000 + 2 * k] | m[0xF000 + 2 * k + 1] << 8, page) << "page " << k;
    }
}

struct BoardCase {
    const char* label;
    std::uint8_t version;
    std::uint8_t flag;
    std::size_t code_size;  // up to the last address the board receives
    int first_part_end;
    enum { None, DataPart, UpperCode } second_part;
    const char* version_line;
    const char* last_line;
};

void PrintTo(const BoardCase& c, std::ostream* out) {
    *out << c.label;
}

class BoardVersions : public BoardTest, public ::testing::WithParamInterface<BoardCase> {};

const BoardCase kBoardCases[] = {
    {"OnePart17", 0x17, 0, 0xAC00, 0xF7FF, BoardCase::None, "Version: 1.7",
     "Download OK. / 下载成功。"},
    {"TwoParts16", 0x16, 0, 0xCC00, 0xF3FF, BoardCase::DataPart, "Version: 1.6", "Program OK."},
    {"FlagMovesUpperCode", 0x17, 1, 0xF000, 0xF7FF, BoardCase::UpperCode, "Version: 1.7",
     "Program OK."},
    // Compared by its byte value: 1Ah comes after 1.7.
    {"Version1A", 0x1A, 0, 0xAC00, 0xF7FF, BoardCase::None, "Version: 1.A",
     "Download OK. / 下载成功。"},
};

TEST_P(BoardVersions, TheBoardReceivesTheImageInItsParts) {
    const BoardCase& k = GetParam();
    use_board(k.version, k.flag);
    load_code(test_image(k.code_size, 7));
    const std::vector<std::uint8_t> buffer_before = f().buffers.code_file.data;
    c("txt_download_max").set_text("1 000");
    // The line settings each kind of frame went out with (a pseudo-terminal
    // carries no parity bit, so the board cannot tell).
    std::map<int, QString> settings;
    board().on_frame = [this, &settings](const sim::BoardFrame& frame) {
        settings.emplace(frame.command, f().port.settings());
    };
    press("comTJXZ");

    const QStringList expected_log = {"We are trying to connect to target MCU ... ",
                                      "Please turn power on.",
                                      k.version_line,
                                      "Connect OK.",
                                      "we are  processing data, please wait...",
                                      "We are erasing MCU flash ...",
                                      "We are programming ...",
                                      k.last_line};
    EXPECT_EQ(log_lines(), expected_log);
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    expect_idle();

    // The sorter's frame first, then power-on frames each with one AAh.
    const auto& frames = board().frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].raw,
              (sim::Bytes{0x46, 0xB9, 0x6A, 0x00, 0x13, 0xF0, 0x01, 0x04, 0x00, 0x02, 0x03,
                          0x04, 0x05, 0x06, 0x07, 0x08, 0x01, 0x95, 0x7F, 0x07, 0x16}));
    for (const sim::BoardFrame& frame : frames) EXPECT_TRUE(frame.good);
    EXPECT_EQ(settings[0xF0], "115200,e,8,1");
    EXPECT_EQ(settings[kPowerOn], "115200,n,8,1");
    const auto power_on = board().frames_with(kPowerOn);
    const int expected_power_on = k.second_part == BoardCase::None ? 12 : 18;
    ASSERT_EQ(static_cast<int>(power_on.size()), expected_power_on);
    EXPECT_EQ(power_on[0].raw.size(), 15u);
    EXPECT_EQ(power_on[0].data[1], 0xF3);
    EXPECT_EQ(board().filler_bytes(), 1);
    // A command frame: series 7, model code D17E.
    const auto info = board().frames_with(0x0E);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].data, (sim::Bytes{0x07, 0x00, 0x36, 0x01, 0xD1, 0x7E}));
    EXPECT_EQ(board().frames_with(0x0C).size(), 2u);
    EXPECT_EQ(board().erases(), 1);

    // The first part: the image the window built, the code in its place, and
    // a board that finds its CRCs right.
    const BoardImage& image = f().offline.board_image;
    const std::vector<std::uint8_t> built(image.begin(), image.end());
    EXPECT_TRUE(board_holds(board(), 1, 0x8C00, k.first_part_end, built, 0x8C00));
    EXPECT_TRUE(board_holds(board(), 1, 0x4000, 0xEBFF, code_, 0));
    EXPECT_FALSE(board().written(1, k.first_part_end + 1));
    EXPECT_FALSE(board().written(1, 0x3FFF));
    expect_board_checks_pass(board());
    // "1 000" chips: a thousand set bits from EE00h.
    EXPECT_EQ(board().memory(1)[0xEE7C], 0xFF);
    EXPECT_EQ(board().memory(1)[0xEE7D], 0x00);
    EXPECT_EQ(board().memory(1)[0xED00], 0x00);

    const auto& blocks = board().blocks();
    for (const sim::BoardBlock& block : blocks) {
        EXPECT_EQ(block.count, 128);
        EXPECT_EQ(block.command, 0x00);
    }
    switch (k.second_part) {
        case BoardCase::None:
            EXPECT_TRUE(board().frames_with(0x86).empty());
            EXPECT_EQ(blocks.size(),
                      static_cast<std::size_t>((k.first_part_end + 1 - 0x4000) / 128));
            break;
        case BoardCase::DataPart:
            EXPECT_EQ(board().frames_with(0x86).size(), 1u);
            for (int i = 12; i < 18; ++i) EXPECT_EQ(power_on[i].data[1], 0xF1);
            EXPECT_TRUE(board_holds(board(), 2, 0x2000, 0x3FFF, code_, 0xAC00));
            EXPECT_FALSE(board().written(2, 0x4000));
            break;
        case BoardCase::UpperCode:
            EXPECT_EQ(board().frames_with(0x86).size(), 1u);
            // The file ends at EFFFh; the rest of the part is empty.
            EXPECT_TRUE(board_holds(board(), 2, 0x4000, 0x8BFF, code_, 0xAC00));
            EXPECT_FALSE(board().written(2, 0x8C00));
            EXPECT_FALSE(board().written(2, 0x3FFF));
            break;
    }
    // The user's code buffer is the file, untouched.
    EXPECT_EQ(f().buffers.code_file.data, buffer_before);
    EXPECT_EQ(f().offline.board_version,
              QString::number(k.version, 16).toUpper().rightJustified(2, '0'));
    EXPECT_EQ(f().offline.board_capacity, 0xF400);
    // The size of the last range written, hidden with the progress bar.
    const char* last_range = k.second_part == BoardCase::DataPart    ? "8.000K"
                             : k.second_part == BoardCase::UpperCode ? "19.000K"
                                                                     : "46.000K";
    EXPECT_EQ(c("labKbyte").caption(), last_range);
    EXPECT_FALSE(c("labKbyte").visible());
    EXPECT_FALSE(c("ProgressBar1").visible());
    EXPECT_EQ(platform::beep_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Board, BoardVersions, ::testing::ValuesIn(kBoardCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(BoardTest, NothingGoesOnTheWireWithoutACodeFileOrAValidCount) {
    press("comTJXZ");
    EXPECT_EQ(messages(), QStringList{"Please open code file."});
    EXPECT_TRUE(board().frames().empty());
    expect_idle();

    load_code(test_image(0x400, 7));
    const struct {
        const char* count;
        const char* message;
    } refused[] = {
        {"0", "The number of MCU is too small."},
        {"", "The number of MCU is too small."},
        {"many", "The number of MCU is too small."},
        // Not ten, nor one.
        {"10,000", "The number of MCU is too small."},
        {"1.5", "The number of MCU is too small."},
        {"1000001",
         "The number of MCU should be less than or equal to 1000000 on an off-line progam board."},
    };
    for (const auto& r : refused) {
        h_.dialogs.clear();
        c("textMsg").set_text("old");
        c("txt_download_max").set_text(r.count);
        press("comTJXZ");
        EXPECT_EQ(messages(), QStringList{r.message}) << r.count;
        EXPECT_EQ(c("textMsg").text(), "");
        EXPECT_TRUE(board().frames().empty());
        expect_idle();
    }
}

TEST_F(BoardTest, AWrongOrEmptyBoardFailsTheConnection) {
    load_code(test_image(0x400, 7));
    for (const bool wrong_code : {true, false}) {
        use_board(0x17);
        if (wrong_code) {
            board().profile().info_code = 0x0F;
        } else {
            board().profile().capacity_kb = 0;
        }
        press("comTJXZ");
        EXPECT_EQ(log_lines().last(), "Connection failed!");
        EXPECT_TRUE(board().frames_with(0x84).empty());
        EXPECT_EQ(f().offline.board_capacity, 0);
        EXPECT_TRUE(messages().isEmpty());
        expect_idle();
    }
}

TEST_F(BoardTest, ARefusedBlockRepeatsItsStepMarked) {
    load_code(test_image(0x400, 7));
    board().inject(sim::OfflineBoardSim::Fault::Refuse, sim::OfflineBoardSim::kBlock, 1);
    // A reply with a bad CRC is another refusal.
    board().inject(sim::OfflineBoardSim::Fault::BadCRC, sim::OfflineBoardSim::kBlock, 1);
    press("comTJXZ");
    EXPECT_EQ(log_lines().last(), "Download OK. / 下载成功。");
    const auto& blocks = board().blocks();
    ASSERT_GE(blocks.size(), 4u);
    // Refused, then again with its first frame marked 30h; the second try
    // also fails, the third goes through.
    EXPECT_EQ(blocks[0].address, 0x4000);
    EXPECT_EQ(blocks[0].command, 0x00);
    EXPECT_EQ(blocks[1].address, 0x4000);
    EXPECT_EQ(blocks[1].command, 0x30);
    EXPECT_EQ(blocks[2].address, 0x4000);
    EXPECT_EQ(blocks[2].command, 0x30);
    EXPECT_EQ(blocks[3].address, 0x4080);
    EXPECT_EQ(blocks[3].command, 0x00);
    EXPECT_EQ(blocks.size(), (0xF800 - 0x4000) / 128 + 2u);
    EXPECT_TRUE(board_holds(board(), 1, 0x4000, 0x43FF, code_, 0));
    expect_idle();
}

TEST_F(BoardTest, ABoardThatNeverAnswersFailsAfterEveryPowerOnFrame) {
    load_code(test_image(0x400, 7));
    board().power_off();
    // Each try times out as soon as its AAh byte is in (the reply timer's
    // event, as if its 200 ms had passed).
    board().on_outside_byte = [this](std::uint8_t byte) {
        if (byte == 0xAA) f().timers.Timer1.fire();
    };
    press("comTJXZ");
    // The last try may end on its reply timer before its AAh is read.
    testsupport::pump_until([this] { return board().filler_bytes() >= 20001; },
                            testsupport::kPeerWaitMs);
    EXPECT_EQ(static_cast<int>(board().frames_with(kPowerOn).size()), 20001);
    EXPECT_EQ(board().filler_bytes(), 20001);
    EXPECT_EQ(log_lines(), (QStringList{"We are trying to connect to target MCU ... ",
                                        "Please turn power on.", "Connection failed!"}));
    EXPECT_EQ(platform::beep_count(), 0);
    expect_idle();
}

TEST_F(BoardTest, ABoardThatFallsSilentAfterItsFirstAnswerFails) {
    load_code(test_image(0x400, 7));
    board().on_frame = [this](const sim::BoardFrame& frame) {
        if (frame.command != kPowerOn) return;
        // Answers the first power-on frame only.
        if (board().frames_with(kPowerOn).size() > 1) {
            board().power_off();
            f().timers.Timer1.fire();
        }
    };
    press("comTJXZ");
    // One answered, then a confirmation pass of 201 unanswered frames.
    EXPECT_EQ(static_cast<int>(board().frames_with(kPowerOn).size()), 1 + 201);
    EXPECT_EQ(board().filler_bytes(), 1);
    EXPECT_EQ(log_lines().last(), "Connection failed!");
    EXPECT_TRUE(board().frames_with(0x0C).empty());
    expect_idle();
}

TEST_F(BoardTest, StopDuringProgrammingEndsTheJobAndStartsNoOther) {
    load_code(test_image(0x400, 7));
    int nested_frames = -1;
    bool waited_inside = false;
    board().on_frame = [&](const sim::BoardFrame& frame) {
        if (frame.command != 0x00 || board().blocks().size() != 10) return;
        press("comStop_Download");
        // The window is idle again while the job unwinds: the button must
        // not start a second job inside it. One started would wait for the
        // board's power (it is busy with the job outside): a Stop ends its
        // waits.
        const std::size_t before = board().frames().size();
        waited_inside = testsupport::runs_event_loop([this] { press("comTJXZ"); },
                                                     [this] { comStop_Download_click(f()); });
        nested_frames = static_cast<int>(board().frames().size() - before);
    };
    press("comTJXZ");
    EXPECT_FALSE(waited_inside);
    EXPECT_EQ(nested_frames, 0);
    EXPECT_EQ(board().frames_with(0xF0).size(), 1u);
    EXPECT_EQ(log_lines().count("Operation stopped. "), 1);
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_FALSE(log_lines().contains("Program failure!"));
    EXPECT_EQ(platform::beep_count(), 1);
    // A stopped range leaves its progress showing.
    EXPECT_TRUE(c("ProgressBar1").visible());
    EXPECT_TRUE(c("labKbyte").visible());
    expect_idle();
}

// A Stop the user clicked while the program stalled, which comes in with
// the board's answer to the erase: no block is written after it.
TEST_F(BoardTest, AStopThatComesWithTheErasesAnswerWritesNoBlock) {
    load_code(test_image(0x400, 7));
    std::size_t frames_at_click = 0;
    const testsupport::StopWithAnswer stop(
        f(), "comStop_Download",
        [this] {
            return f().link.reply_ready && !board().frames().empty() &&
                   board().frames().back().command == 0x84;
        },
        [&] { frames_at_click = board().frames().size(); });
    press("comTJXZ");

    ASSERT_TRUE(stop.clicked()) << log_lines().join("\n").toStdString();
    testsupport::let_frames_arrive();
    EXPECT_EQ(board().frames().size(), frames_at_click) << "a frame went out after the Stop";
    EXPECT_TRUE(board().blocks().empty());
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_EQ(platform::beep_count(), 1);
    expect_idle();
}

// The same click, still with the window system when the board's answer to
// a frame is read: the program asks the window system for it before the
// next frame, and the log tells the erase only when its frame went out.
struct HeldStopRow {
    const char* label;
    std::uint8_t answered;  // the command of the frame whose answer brings the click
    std::size_t nth;        // and how many of its frames the board has heard by then
};

void PrintTo(const HeldStopRow& row, std::ostream* out) {
    *out << row.label;
}

const HeldStopRow kHeldStops[] = {
    // The version asked once more after the board's information.
    {"VersionBeforeTheErase", 0x0C, 2},
    {"BlockBeforeTheNext", 0x00, 2},
};

class BoardStopHeldByTheWindowSystem : public BoardTest,
                                       public ::testing::WithParamInterface<HeldStopRow> {};

TEST_P(BoardStopHeldByTheWindowSystem, SendsNothingMore) {
    const HeldStopRow& row = GetParam();
    load_code(test_image(0x400, 7));
    std::size_t frames_at_click = 0;
    const testsupport::StopWithAnswer stop(
        f(), "comStop_Download",
        [this, &row] {
            return f().link.reply_ready && board().frames().back().command == row.answered &&
                   board().frames_with(row.answered).size() == row.nth;
        },
        [&] { frames_at_click = board().frames().size(); },
        testsupport::ClickWaits::InTheWindowSystem);
    press("comTJXZ");

    ASSERT_TRUE(stop.clicked()) << log_lines().join("\n").toStdString();
    testsupport::let_frames_arrive();
    EXPECT_EQ(board().frames().size(), frames_at_click) << "a frame went out after the Stop";
    EXPECT_EQ(log_lines().contains("We are erasing MCU flash ..."),
              !board().frames_with(0x84).empty())
        << log_lines().join("\n").toStdString();
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_EQ(log_lines().count("Operation stopped. "), 1);
    EXPECT_EQ(platform::beep_count(), 1);
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Frames, BoardStopHeldByTheWindowSystem, ::testing::ValuesIn(kHeldStops),
                         [](const auto& info) { return std::string(info.param.label); });

// The window closed while the board answers a block: the job ends with no
// beep and no line, and no further frame reaches the board.
TEST_F(BoardTest, ClosingTheWindowWhileABlockIsAnsweredEndsTheJobSilently) {
    load_code(test_image(0x400, 7));
    f().window.show();
    platform::reset_beep_count();
    testsupport::PressEnd end(f(), testsupport::Ending::Close, "comStop_Download");
    // As the board takes the second block: every frame written so far is in.
    std::size_t frames_at_close = 0;
    board().on_frame = [&](const sim::BoardFrame&) {
        if (end.came() || board().blocks().size() != 2) return;
        frames_at_close = board().frames().size();
        end();
    };
    press("comTJXZ");

    EXPECT_TRUE(end.ended_as_asked());
    testsupport::let_frames_arrive();
    EXPECT_EQ(board().frames().size(), frames_at_close);
}

TEST_F(BoardTest, StopWhileWaitingForPowerEndsTheJob) {
    load_code(test_image(0x400, 7));
    board().power_off();
    board().on_frame = [this](const sim::BoardFrame& frame) {
        if (frame.command == kPowerOn && board().frames_with(kPowerOn).size() == 3)
            press("comStop_Download");
    };
    press("comTJXZ");
    EXPECT_EQ(board().frames_with(kPowerOn).size(), 3u);
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_EQ(platform::beep_count(), 1);
    expect_idle();
}

// The chip-count limit the board's image holds: 2048 for each bit set from
// ED00h on, one for each bit set from EE00h on.
int board_count_limit(const sim::OfflineBoardSim& board) {
    const sim::Bytes& m = board.memory(1);
    int limit = 0;
    for (int a = 0; a < 0x100; ++a) {
        limit += 2048 * __builtin_popcount(m[0xED00 + a]);
        limit += __builtin_popcount(m[0xEE00 + a]);
    }
    return limit;
}

// A new limit typed into its box while the board's press waits for the
// board's power, as the user types it (the box's text selected, the new
// count): the board is written with the limit the window shows then.
TEST_F(BoardTest, TheBoardGetsTheLimitTheWindowShowsWhenItIsWritten) {
    load_code(test_image(0x400, 7));
    platform::Control& box = c("txt_download_max");
    box.set_text("10");
    board().power_off();
    bool typed_in_the_wait = false;
    board().on_frame = [&](const sim::BoardFrame& frame) {
        if (frame.command != kPowerOn || board().frames_with(kPowerOn).size() != 3) return;
        typed_in_the_wait = log_lines().last() == "Please turn power on.";
        QTest::keyClick(box.widget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box.widget(), "5");
        board().power_on();
    };
    // The wait for power lasts an hour: a job still running then is ended.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [this] {
        ADD_FAILURE() << "the job still ran after " << testsupport::kJobWaitMs << " ms; stopped";
        comStop_Download_click(f());
    });
    deadline.start(testsupport::kJobWaitMs);
    press("comTJXZ");

    ASSERT_TRUE(typed_in_the_wait);
    EXPECT_EQ(log_lines().last(), "Download OK. / 下载成功。") << c("textMsg").text().toStdString();
    EXPECT_EQ(board_count_limit(board()), box.text().toInt()) << box.text().toStdString();
    expect_idle();
}

TEST_F(BoardTest, APortThatCannotBeReopenedWithoutParityFailsAtOnce) {
    load_code(test_image(0x400, 7));
    board().on_frame = [this](const sim::BoardFrame& frame) {
        // The device goes away while the sorter's frame is on its way.
        if (frame.command == 0xF0)
            h_.settings.put("Ports", QStringLiteral("COM%1").arg(kComm), files_.filePath("gone"));
    };
    press("comTJXZ");
    EXPECT_EQ(log_lines(),
              (QStringList{"", "Open COM port failed!",
                           "The COM port is opened by another Program or the COM port does not "
                           "exist.",
                           QStringLiteral("COM%1 (%2): No such file or directory")
                               .arg(kComm)
                               .arg(files_.filePath("gone"))}));
    EXPECT_TRUE(board().frames_with(kPowerOn).empty());
    EXPECT_EQ(platform::beep_count(), 0);
    expect_idle();
}

TEST_F(BoardTest, ABoardSmallerThanTheImageWarnsAndTakesWhatFits) {
    use_board(0x17, 0, 8);
    load_code(test_image(0x2401, 7));
    press("comTJXZ");
    EXPECT_EQ(messages(),
              QStringList{"The maximum size of downloading code and data is 8K, The exceeding "
                          "part won't be downloaded."});
    EXPECT_EQ(log_lines().last(), "Download OK. / 下载成功。");
    const sim::Bytes& m = board().memory(1);
    EXPECT_EQ(sim::Bytes(m.begin() + 0xEC70, m.begin() + 0xEC73), (sim::Bytes{0x00, 0x1F, 0xFF}));
    EXPECT_EQ(sim::Bytes(m.begin() + 0xEC43, m.begin() + 0xEC46), (sim::Bytes{0x00, 0x5F, 0xFF}));
    EXPECT_EQ(f().offline.board_capacity, 0x2000);
    expect_idle();
}

// An image up to EFFFh is more than a one-part board receives, but a board
// of 8 or 32 KB is only given its capacity's worth: the size warning, not a
// refusal, and the board gets the image up to its capacity.
TEST_F(BoardTest, ASmallBoardIsGivenItsCapacityOfALargeImage) {
    const struct {
        std::uint8_t capacity_kb;
        const char* size_message;
        sim::Bytes code_last;
        sim::Bytes board_end;
    } cases[] = {
        {8,
         "The maximum size of downloading code and data is 8K, The exceeding part won't be "
         "downloaded.",
         {0x00, 0x1F, 0xFF},
         {0x00, 0x5F, 0xFF}},
        {32,
         "The maximum size of downloading code and data is 32K, The exceeding part won't be "
         "downloaded.",
         {0x00, 0x7F, 0xFF},
         {0x00, 0xBF, 0xFF}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.capacity_kb));
        use_board(0x17, 0, k.capacity_kb);
        load_code(test_image(0xF000, 9));  // up to EFFFh
        h_.dialogs.clear();
        platform::reset_beep_count();
        press("comTJXZ");

        EXPECT_EQ(messages(), QStringList{k.size_message});
        const QStringList expected_log = {"We are trying to connect to target MCU ... ",
                                          "Please turn power on.",
                                          "Version: 1.7",
                                          "Connect OK.",
                                          "we are  processing data, please wait...",
                                          "We are erasing MCU flash ...",
                                          "We are programming ...",
                                          "Download OK. / 下载成功。"};
        EXPECT_EQ(log_lines(), expected_log);
        const int capacity = k.capacity_kb * 1024;
        EXPECT_TRUE(board_holds(board(), 1, 0x4000, 0x4000 + capacity - 1, code_, 0));
        const sim::Bytes& m = board().memory(1);
        EXPECT_EQ(sim::Bytes(m.begin() + 0xEC70, m.begin() + 0xEC73), k.code_last);
        EXPECT_EQ(sim::Bytes(m.begin() + 0xEC43, m.begin() + 0xEC46), k.board_end);
        expect_board_checks_pass(board());
        EXPECT_EQ(f().offline.board_capacity, capacity);
        EXPECT_EQ(platform::beep_count(), 0);
        expect_idle();
    }
}

TEST_F(BoardTest, SerialNumbersGoToTheBoardAndEachJobStartsAfresh) {
    load_code(test_image(0x400, 7));
    tick_code_serial_field("1000");
    const std::vector<std::uint8_t> buffer_before = f().buffers.code_file.data;

    press("comTJXZ");
    ASSERT_EQ(log_lines().last(), "Download OK. / 下载成功。");
    const sim::Bytes& m = board().memory(1);
    EXPECT_EQ(sim::Bytes(m.begin() + 0xEC80, m.begin() + 0xEC8B),
              (sim::Bytes{0x01, 0x00, 0x00, 0x7E, 0x02, 0x00, 0x00, 0x80, 0x02, 0x01, 0x00}));
    EXPECT_EQ(sim::Bytes(m.begin() + 0xEC90, m.begin() + 0xEC94),
              (sim::Bytes{0x00, 0x00, 0x03, 0xE8}));
    for (int a = 0x7E; a <= 0x81; ++a) EXPECT_EQ(m[0x4000 + a], 0xFF);
    EXPECT_EQ(m[0x4000 + 0x7D], code_[0x7D]);
    EXPECT_EQ(m[0xED40], 0xFF);
    EXPECT_EQ(m[0xF400], 0xFF);
    EXPECT_EQ(m[0xF5FF], 0xFF);
    expect_board_checks_pass(board());
    // The field is the board's to fill: the user's buffer keeps its number.
    EXPECT_EQ(f().buffers.code_file.data, buffer_before);

    c("cheAuto_Increase").set_value(0);
    press("comTJXZ");
    ASSERT_EQ(log_lines().last(), "Download OK. / 下载成功。");
    EXPECT_EQ(m[0xEC80], 0x00);
    EXPECT_EQ(m[0xEC8A], 0xFF);
    EXPECT_EQ(m[0xED40], 0x00);
    EXPECT_EQ(m[0xF400], 0x00);
    EXPECT_EQ(m[0xF5FF], 0x00);
}

// Another copy of the program held the numbers while this window's field
// was ticked at 1000, and left a record (as the build before wrote it) of
// every number below 2000 given out: the board job asks about 1000 before
// the board is called, and Cancel stops it there. The board's numbers are
// recorded as given out once it is loaded: the window's next tick asks
// about them.
TEST_F(BoardTest, TheBoardAsksAboutNumbersGivenOutAndRecordsItsOwn) {
    load_code(test_image(0x400, 7));
    auto other_copy = std::make_unique<platform::ProcessLock>(serial_numbers_lock_path(f()));
    ASSERT_EQ(other_copy->take(), platform::ProcessLock::Take::Held);
    testsupport::tick_serial_field(f(), false, "0081", "4", "1000", "1", AutoIncrease::Hex);
    ASSERT_EQ(messages(), QStringList{kAnotherCopy});
    const QByteArray body = "[Auto_Increase]\ndirection=1\nnext_value=2000\n";
    ASSERT_TRUE(
        other_copy->write_text("check=" + QByteArray::number(qChecksum(body), 16) + "\n" + body));
    other_copy.reset();

    const QString settings = h_.settings.real_file_path();
    const auto question = [&settings](const char* asked, const char* holding, const char* ranges,
                                      const char* past) {
        return testsupport::given_out_question(settings, {asked, holding, ranges, "up", past});
    };
    h_.dialogs.clear();
    press("comTJXZ");
    EXPECT_EQ(messages(),
              QStringList{question("The serial number 00000001000 of the code file, one of those "
                                   "the off-line board would give its 10 chips from Next Value "
                                   "1000,",
                                   "00000000000 to 00000001999", "00000000000 to 00000001999",
                                   "00000002000")});
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_TRUE(board().frames().empty()) << "the board was called";

    c("cheAuto_Increase").set_value(0);
    testsupport::set_next_value_anew(f(), h_.dialogs, false, "2000");
    h_.dialogs.clear();
    press("comTJXZ");
    ASSERT_EQ(log_lines().last(), "Download OK. / 下载成功。") << c("textMsg").text().toStdString();
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    const sim::Bytes& m = board().memory(1);
    EXPECT_EQ(sim::Bytes(m.begin() + 0xEC90, m.begin() + 0xEC94),
              (sim::Bytes{0x00, 0x00, 0x07, 0xD0}));
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "00000002000") << "Next Value moved";

    c("cheAuto_Increase").set_value(0);
    h_.dialogs.clear();
    c("cheAuto_Increase").set_value(1);
    EXPECT_EQ(messages(), QStringList{question("Next Value 00000002000 of the code file",
                                               "00000000000 to 00000002009",
                                               "00000000000 to 00000002009", "00000002010")});
}

// The board's numbers are asked about before its power is awaited, and
// recorded once it has answered: a number of them given out meanwhile (an
// edit, a tool) loads no board.
TEST_F(BoardTest, ANumberOfTheBoardsGivenOutDuringItsPowerWaitLoadsNoBoard) {
    load_code(test_image(0x400, 7));
    tick_code_serial_field("1000");
    bool edited = false;
    board().on_frame = [this, &edited](const sim::BoardFrame&) {
        if (std::exchange(edited, true)) return;
        platform::SettingsStore edit(h_.settings_dir.path());
        edit.put("Auto_Increase", "given_out", "1005");
        ASSERT_TRUE(edit.sync()) << edit.error().toStdString();
    };
    h_.dialogs.clear();
    press("comTJXZ");
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    EXPECT_EQ(board().erases(), 0) << "the board was loaded";
    EXPECT_EQ(log_lines()
                  .filter(QRegularExpression("^Auto increment \\(code file\\): the "
                                             "settings file .*: no board is loaded\\. "
                                             "Operation stopped\\.$"))
                  .size(),
              1)
        << c("textMsg").text().toStdString();
    expect_idle();
}

// A record of 100 000 runs of 3 to 7 even numbers by steps of 2 to 10 000
// with many remainders, and a board of 1 000 000 chips counting by 202
// from an odd number, which crosses them all and meets none: the window
// answers all through the job (the numbers are asked about and recorded by
// the runs they meet, not one by one), and the board is loaded and its
// numbers recorded.
TEST_F(BoardTest, AMillionChipsOverALargeRecordKeepTheWindowAnswering) {
    QString record = QStringLiteral("hex");
    for (int i = 0; i < 100000; ++i) {
        const qint64 step = 2 * (1 + i % 5000);
        const qint64 first = 1000 + 2000LL * i + 2 * (i % 50);
        record += QStringLiteral(" %1-%2/%3").arg(first).arg(first + step * (2 + i % 5)).arg(step);
    }
    h_.settings.put("Auto_Increase", "given_out", record);
    ASSERT_TRUE(h_.settings.sync()) << h_.settings.error().toStdString();
    load_code(test_image(0x400, 7));
    testsupport::tick_serial_field(f(), false, "0081", "4", "1001", "202", AutoIncrease::Hex);
    ASSERT_TRUE(f().buffers.code_auto_increase.valid) << messages().join("|").toStdString();
    c("txt_download_max").set_text("1000000");

    // The most processor time the window's thread spent without serving its
    // events: counted in processor time, not on the clock, so a machine
    // busy with other work does not make the window look frozen. A lookup
    // of each number in each run takes many minutes of it.
    const auto thread_ms = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
    };
    qint64 served_at = 0;
    qint64 longest = 0;
    const auto served = [&] {
        const qint64 now = thread_ms();
        longest = std::max(longest, now - served_at);
        served_at = now;
    };
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, served);
    h_.dialogs.clear();
    served_at = thread_ms();
    beat.start();
    press("comTJXZ");
    served();
    beat.stop();
    ASSERT_EQ(log_lines().last(), "Download OK. / 下载成功。") << c("textMsg").text().toStdString();
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    EXPECT_LT(longest, 10000) << "the window went " << longest
                              << " ms of processor time without serving its events";
    const std::vector<QString> stored = h_.settings.stored_values("Auto_Increase", "given_out");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored.front().contains(" 1001-202000799/202 ")) << "the board's numbers";
}

TEST_F(BoardTest, ASerialNumberTheBoardCannotCountToStopsTheJob) {
    load_code(test_image(0x400, 7));
    tick_code_serial_field("2147483638");
    c("txt_download_max").set_text("11");
    h_.dialogs.clear();
    platform::reset_beep_count();
    press("comTJXZ");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].endsWith("or decrease the limitation of the number of MCU."));
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_TRUE(board().frames().empty()) << "the board was called";
    EXPECT_EQ(platform::beep_count(), 1);
    expect_idle();
}

// One serial-number field on the auto-increment page, ticked.
struct PageField {
    bool data;  // the EEPROM field, else the code field
    const char* address;
    const char* bytes;
    const char* next;
    const char* inc;
};

void tick_field(Form& f, const PageField& k) {
    testsupport::tick_serial_field(f, k.data, k.address, k.bytes, k.next, k.inc,
                                   AutoIncrease::Decimal);
}

// A ticked serial-number field that ISP Programming refuses, or that the
// board cannot count through, stops the job with the refusal's message
// before anything goes to the board, in either buffer; a field that fits its
// last chip's number is loaded with its descriptor.
TEST_F(BoardTest, SerialFieldsTheBoardCannotNumberAreRefusedBeforeTheBoardIsCalled) {
    load_code(test_image(0x1400, 9));
    const QString too_small = "The number of bytes is too small.";
    const QString inc_byte =
        "The off-line board keeps Inc. of the automatic increment in the %1 in one byte: it must "
        "be a number from 1 to 255.";
    const QString last_of_10 =
        "The last of the 10 chips of the off-line board would get the serial number 104, which "
        "the automatic increment in the %1 can not hold.\r\nPlease decrease Next Value or the "
        "increment value, or decrease the limitation of the number of MCU.";
    const QString code = "user code file";
    const QString data = "EEPROM data file";
    const struct {
        const char* label;
        PageField field;
        QString message;
        bool another_copy = false;  // another copy of the program numbers chips meanwhile
    } cases[] = {
        {"a full field, as after a run that stopped at 99",
         {false, "0FFF", "1", "100", "1"},
         too_small},
        {"Inc. 0",
         {false, "0FFF", "1", "5", "0"},
         "Inc. of the automatic increment in the user code file must be a number other than 0: "
         "every chip would get the same serial number."},
        {"Inc. 256", {false, "0FFF", "1", "5", "256"}, inc_byte.arg(code)},
        {"95 to 104 in a field that holds 99",
         {false, "0FFF", "1", "95", "1"},
         last_of_10.arg(code)},
        {"an Inc. no Next Value can step by",
         {false, "0FFF", "1", "5", "99999999999999999999"},
         "Inc. of the automatic increment in the user code file must lie between -2147483647 and "
         "2147483647: Next Value can not step by more than it can hold."},
        {"no bytes", {false, "0FFF", "0", "0", "1"}, too_small},
        {"a position beyond the code",
         {false, "F400", "1", "5", "1"},
         "The address of auto increament in the buffer is too big."},
        {"EEPROM: Inc. 256", {true, "01FF", "1", "5", "256"}, inc_byte.arg(data)},
        {"EEPROM: 95 to 104 in a field that holds 99",
         {true, "01FF", "1", "95", "1"},
         last_of_10.arg(data)},
        {"EEPROM: Inc. 0",
         {true, "01FF", "1", "5", "0"},
         "Inc. of the automatic increment in the EEPROM data file must be a number other than 0: "
         "every chip would get the same serial number."},
        {"EEPROM: a position beyond the data flash",
         {true, "0400", "1", "5", "1"},
         "The address of auto increament in the data buffer is too big."},
        {"another copy numbers chips", {false, "0FFF", "1", "90", "1"}, kAnotherCopy, true},
        {"another copy, EEPROM", {true, "01FF", "1", "90", "1"}, kAnotherCopy, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        c("cheAuto_Increase").set_value(0);
        c("cheData_Auto_Increase").set_value(0);
        platform::ProcessLock other_copy(serial_numbers_lock_path(f()));
        if (k.another_copy) {
            ASSERT_EQ(other_copy.take(), platform::ProcessLock::Take::Held);
        }
        tick_field(f(), k.field);
        c("txt_download_max").set_text("10");
        h_.dialogs.clear();
        platform::reset_beep_count();
        press("comTJXZ");
        EXPECT_EQ(messages(), QStringList{k.message});
        EXPECT_EQ(log_lines().last(), "Operation stopped. ");
        EXPECT_EQ(platform::beep_count(), 1);
        EXPECT_TRUE(board().frames().empty()) << "the board was called";
        expect_idle();
    }

    // 90 to 99 in both fields: the last chip's numbers fit. The data field
    // takes the image up to the data flash: a board that takes a second part.
    use_board(0x17, 1);
    c("cheAuto_Increase").set_value(0);
    tick_field(f(), {false, "0FFF", "1", "90", "1"});
    tick_field(f(), {true, "01FF", "1", "90", "1"});
    ASSERT_TRUE(f().buffers.code_auto_increase.valid) << messages().join("|").toStdString();
    ASSERT_TRUE(f().buffers.data_auto_increase.valid) << messages().join("|").toStdString();
    h_.dialogs.clear();
    press("comTJXZ");
    ASSERT_EQ(log_lines().last(), "Program OK.") << c("textMsg").text().toStdString();
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    const sim::Bytes& m = board().memory(1);
    EXPECT_EQ(sim::Bytes(m.begin() + 0xEC80, m.begin() + 0xEC8B),
              (sim::Bytes{0x01, 0x00, 0x0F, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}));
    EXPECT_EQ(sim::Bytes(m.begin() + 0xEC90, m.begin() + 0xEC94),
              (sim::Bytes{0x00, 0x00, 0x00, 0x5A}));
    // The data field at F1FFh of the chip: F000h is where its buffer lies.
    EXPECT_EQ(sim::Bytes(m.begin() + 0xECDC, m.begin() + 0xECE7),
              (sim::Bytes{0x01, 0x00, 0xF1, 0xFF, 0x01, 0x00, 0xF0, 0x00, 0x00, 0x01, 0x01}));
    EXPECT_EQ(sim::Bytes(m.begin() + 0xECEC, m.begin() + 0xECF0),
              (sim::Bytes{0x00, 0x00, 0x00, 0x5A}));
    EXPECT_EQ(m[0x4000 + 0x0FFF], 0xFF);
    EXPECT_EQ(m[0xED40], 0xFF);
    expect_board_checks_pass(board());
    expect_idle();
}

// A negative Inc., which ISP Programming counts down by, is no step the
// board takes: refused before anything goes to the board. (Its own test:
// the fields above count up, and a field that counted up is asked about
// before it counts down.)
TEST_F(BoardTest, ANegativeIncIsRefusedBeforeTheBoardIsCalled) {
    load_code(test_image(0x1400, 9));
    tick_field(f(), {false, "0FFF", "1", "50", "-1"});
    ASSERT_TRUE(f().buffers.code_auto_increase.valid) << messages().join("|").toStdString();
    c("txt_download_max").set_text("10");
    h_.dialogs.clear();
    platform::reset_beep_count();
    press("comTJXZ");
    EXPECT_EQ(messages(), QStringList{"The off-line board keeps Inc. of the automatic increment "
                                      "in the user code file in one byte: it must be a number "
                                      "from 1 to 255."});
    EXPECT_EQ(log_lines().last(), "Operation stopped. ");
    EXPECT_EQ(platform::beep_count(), 1);
    EXPECT_TRUE(board().frames().empty()) << "the board was called";
    expect_idle();
}

// The board reads a field's address and Bytes as the window and its checks
// read them, white space around them and all: its chips get their number
// where a chip programmed from the window gets it.
TEST_F(BoardTest, TheBoardNumbersTheFieldTheWindowShows) {
    load_code(test_image(0x2400, 9));
    const struct {
        const char* address;
        const char* bytes;
        std::uint8_t high;  // of the address
    } cases[] = {
        {"0FFF  ", "1", 0x0F},     {"0FFF\t", "1", 0x0F}, {"0FFF\u00A0", "1", 0x0F},
        {"1FFF ", "1", 0x1F},      {"1FFF\t", "1", 0x1F}, {"0FFF", "\t1", 0x0F},
        {"0FFF", "1\u00A0", 0x0F},
    };
    // Each board gives one chip a number of its own: 90, 91 ...
    c("txt_download_max").set_text("1");
    int next = 90;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.address << "|" << k.bytes);
        use_board(0x17);
        const QByteArray first = QByteArray::number(next++);
        tick_field(f(), {false, k.address, k.bytes, first.constData(), "1"});
        ASSERT_TRUE(f().buffers.code_auto_increase.valid) << messages().join("|").toStdString();
        EXPECT_EQ(f().buffers.code_auto_increase.address, k.high << 8 | 0xFF);
        h_.dialogs.clear();
        press("comTJXZ");
        ASSERT_EQ(log_lines().last(), "Download OK. / 下载成功。")
            << c("textMsg").text().toStdString();
        EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
        const sim::Bytes& m = board().memory(1);
        EXPECT_EQ(sim::Bytes(m.begin() + 0xEC80, m.begin() + 0xEC8B),
                  (sim::Bytes{0x01, 0x00, k.high, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}));
        EXPECT_EQ(m[0x4000 + (k.high << 8 | 0xFF)], 0xFF);
        // Every other byte of the image is the code's own.
        for (const int a : {0x00FF, 0x0FFF, 0x1FFF}) {
            if (a != (k.high << 8 | 0xFF)) {
                EXPECT_EQ(m[0x4000 + a], code_[a]) << a;
            }
        }
        expect_idle();
    }
}

TEST_F(BoardTest, ARefusedBlockWhileTheWindowClosesUnloadsItSoon) {
    f().shell.window_closing = true;
    f().download.stop_requested = true;
    const BoardImage image = blank_board_image();
    EXPECT_EQ(send_board_block(f(), image, 0x4000, 128, false), -1);
    EXPECT_TRUE(f().timers.Timer4.enabled());
    f().timers.Timer4.set_enabled(false);
    f().shell.window_closing = false;
}

}  // namespace
}  // namespace vrq
