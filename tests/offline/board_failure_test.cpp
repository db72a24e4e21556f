// How board jobs end when the board misbehaves or cannot take the image:
// the programming failures, the tries and time-outs of every exchange, and
// the images a board version would not receive. Every way ends with the
// window idle and the port closed.

#include <map>
#include <set>

#include "board_fixture.h"
#include "platform/system.h"

namespace vrq {
namespace {

using Fault = sim::OfflineBoardSim::Fault;
constexpr int kBlock = sim::OfflineBoardSim::kBlock;

// A power-on frame after the second part opened: command 80h, parameter F1h.
bool is_resync(const sim::BoardFrame& frame) {
    return frame.command == 0x80 && frame.data.size() >= 2 && frame.data[1] == 0xF1;
}

int resync_frames(const sim::OfflineBoardSim& board) {
    int count = 0;
    for (const sim::BoardFrame& frame : board.frames()) count += is_resync(frame) ? 1 : 0;
    return count;
}

// Every block frame the board received, answered or not: address and command.
std::vector<std::pair<int, int>> block_frames(const sim::OfflineBoardSim& board) {
    std::vector<std::pair<int, int>> found;
    for (const sim::BoardFrame& frame : board.frames()) {
        if ((frame.command == 0x00 || frame.command == 0x30) && frame.data.size() >= 4)
            found.emplace_back(frame.data[2] << 8 | frame.data[3], frame.command);
    }
    return found;
}

int blocks_at(const sim::OfflineBoardSim& board, int address) {
    int count = 0;
    for (const auto& block : block_frames(board)) count += block.first == address ? 1 : 0;
    return count;
}

// ---- Programming -------------------------------------------------------------------

struct ProgrammingCase {
    const char* label;
    std::uint8_t version;
    void (*arrange)(sim::OfflineBoardSim& board);
    const char* last_line;
    int beeps;
    int (*counted)(const sim::OfflineBoardSim& board);
    int count;  // what `counted` finds on the wire
};

void PrintTo(const ProgrammingCase& c, std::ostream* out) {
    *out << c.label;
}

int erase_frames(const sim::OfflineBoardSim& board) {
    return static_cast<int>(board.frames_with(0x84).size());
}
int open_frames(const sim::OfflineBoardSim& board) {
    return static_cast<int>(board.frames_with(0x86).size());
}
int first_step_blocks(const sim::OfflineBoardSim& board) {
    return blocks_at(board, 0x4000);
}
int tail_blocks(const sim::OfflineBoardSim& board) {
    return blocks_at(board, 0xF600);
}
int data_part_blocks(const sim::OfflineBoardSim& board) {
    return blocks_at(board, 0x2000);
}

const char* const kOnePartDone = "Download OK. / 下载成功。";
const char* const kFailure = "Program failure!";

const ProgrammingCase kProgrammingCases[] = {
    {"EraseNeverAnswered", 0x17,
     [](sim::OfflineBoardSim& b) { b.inject(Fault::NoAnswer, 0x84, -1); }, "Erasing MCU failed.", 0,
     erase_frames, 6},
    // A bad CRC ends a try as a silence does.
    {"EraseAnsweredAtItsSixthTry", 0x17,
     [](sim::OfflineBoardSim& b) {
         b.inject(Fault::NoAnswer, 0x84, 3);
         b.inject(Fault::BadCRC, 0x84, 2);
     },
     kOnePartDone, 0, erase_frames, 6},
    {"StepRefusedSixTimes", 0x17,
     [](sim::OfflineBoardSim& b) { b.inject(Fault::Refuse, kBlock, 6); }, kFailure, 3,
     first_step_blocks, 6},
    {"StepTakenAtItsSixthTry", 0x17,
     [](sim::OfflineBoardSim& b) { b.inject(Fault::Refuse, kBlock, 5); }, kOnePartDone, 0,
     first_step_blocks, 6},
    // A 1.7 board's first part ends at F7FFh; its last 512 bytes, from F600h, are the
    // tail, with three tries.
    {"TailRefusedThreeTimes", 0x17,
     [](sim::OfflineBoardSim& b) { b.inject(Fault::NoAnswer, kBlock, 3, 0xF600); }, kFailure, 3,
     tail_blocks, 3},
    {"TailTakenAtItsThirdTry", 0x17,
     [](sim::OfflineBoardSim& b) { b.inject(Fault::Refuse, kBlock, 2, 0xF600); }, kOnePartDone, 0,
     tail_blocks, 3},
    {"SecondPartNotOpened", 0x16,
     [](sim::OfflineBoardSim& b) { b.inject(Fault::NoAnswer, 0x86, -1); },
     "Opening the second part failed.", 0, open_frames, 6},
    // Two cycles answered, the third never: six tries in it.
    {"ResynchronisationFails", 0x16,
     [](sim::OfflineBoardSim& b) {
         b.on_frame = [&b](const sim::BoardFrame& frame) {
             if (is_resync(frame) && resync_frames(b) > 2) b.inject(Fault::NoAnswer, 0x80);
         };
     },
     "Program failed.", 0, resync_frames, 2 + 6},
    // Six cycles, each answered at its sixth try.
    {"ResynchronisedAtEverySixthTry", 0x16,
     [](sim::OfflineBoardSim& b) {
         b.on_frame = [&b](const sim::BoardFrame& frame) {
             if (is_resync(frame) && resync_frames(b) % 6 != 0) b.inject(Fault::NoAnswer, 0x80);
         };
     },
     "Program OK.", 0, resync_frames, 36},
    {"SecondPartRefusedSixTimes", 0x16,
     [](sim::OfflineBoardSim& b) { b.inject(Fault::Refuse, kBlock, 6, 0x2000); }, kFailure, 3,
     data_part_blocks, 6},
};

class BoardProgrammingFailures : public BoardTest,
                                 public ::testing::WithParamInterface<ProgrammingCase> {};

TEST_P(BoardProgrammingFailures, EndIdleWithThePortClosed) {
    const ProgrammingCase& k = GetParam();
    use_board(k.version);
    time_out_at_once();
    k.arrange(board());
    load_code(test_image(0x400, 3));
    platform::reset_beep_count();
    press("comTJXZ");

    EXPECT_EQ(log_lines().last(), k.last_line);
    EXPECT_EQ(platform::beep_count(), k.beeps);
    EXPECT_EQ(k.counted(board()), k.count);
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    // Only a success says so.
    const QStringList successes = {kOnePartDone, "Program OK."};
    for (const QString& line : successes)
        EXPECT_EQ(log_lines().contains(line), line == k.last_line) << line.toStdString();
    // A repeated step marks its first frame only.
    const auto blocks = block_frames(board());
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        const bool repeated = blocks[i].first == blocks[i - 1].first;
        EXPECT_EQ(blocks[i].second, repeated ? 0x30 : 0x00) << std::hex << blocks[i].first;
    }
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Board, BoardProgrammingFailures, ::testing::ValuesIn(kProgrammingCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Connection tries ----------------------------------------------------------------

struct ConnectCase {
    const char* label;
    void (*arrange)(sim::OfflineBoardSim& board);
    bool connects;
    int version_frames;  // 0Ch, both queries
    int info_frames;     // 0Eh
};

void PrintTo(const ConnectCase& c, std::ostream* out) {
    *out << c.label;
}

// Faults for the second version query only, armed when the board
// information arrives.
void after_info(sim::OfflineBoardSim& b, Fault fault, int times) {
    b.on_frame = [&b, fault, times](const sim::BoardFrame& frame) {
        if (frame.command == 0x0E) b.inject(fault, 0x0C, times);
    };
}

const ConnectCase kConnectCases[] = {
    {"VersionNeverAnswered", [](sim::OfflineBoardSim& b) { b.inject(Fault::NoAnswer, 0x0C, 4); },
     false, 4, 0},
    {"VersionAnsweredAtItsFourthTry",
     [](sim::OfflineBoardSim& b) { b.inject(Fault::NoAnswer, 0x0C, 3); }, true, 4 + 1, 1},
    // A reply of another code is tried again.
    {"VersionOfAnotherKindFourTimes",
     [](sim::OfflineBoardSim& b) { b.inject(Fault::Refuse, 0x0C, 4); }, false, 4, 0},
    {"VersionRightAtItsFourthTry",
     [](sim::OfflineBoardSim& b) { b.inject(Fault::Refuse, 0x0C, 3); }, true, 4 + 1, 1},
    {"InformationNeverAnswered",
     [](sim::OfflineBoardSim& b) { b.inject(Fault::NoAnswer, 0x0E, 4); }, false, 1, 4},
    {"InformationAnsweredAtItsFourthTry",
     [](sim::OfflineBoardSim& b) { b.inject(Fault::BadCRC, 0x0E, 3); }, true, 1 + 1, 4},
    {"SecondVersionNeverAnswered",
     [](sim::OfflineBoardSim& b) { after_info(b, Fault::NoAnswer, 4); }, false, 1 + 4, 1},
    {"SecondVersionAnsweredAtItsFourthTry",
     [](sim::OfflineBoardSim& b) { after_info(b, Fault::NoAnswer, 3); }, true, 1 + 4, 1},
    // Any reply to the second query will do.
    {"SecondVersionOfAnotherKind", [](sim::OfflineBoardSim& b) { after_info(b, Fault::Refuse, 1); },
     true, 1 + 1, 1},
};

class BoardConnectTries : public BoardTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(BoardConnectTries, FourTriesForEachQuery) {
    const ConnectCase& k = GetParam();
    time_out_at_once();
    k.arrange(board());
    load_code(test_image(0x400, 3));
    platform::reset_beep_count();
    press("comTJXZ");

    EXPECT_EQ(static_cast<int>(board().frames_with(0x0C).size()), k.version_frames);
    EXPECT_EQ(static_cast<int>(board().frames_with(0x0E).size()), k.info_frames);
    if (k.connects) {
        EXPECT_EQ(log_lines().last(), kOnePartDone);
    } else {
        EXPECT_EQ(log_lines().last(), "Connection failed!");
        EXPECT_TRUE(board().frames_with(0x84).empty());
        EXPECT_FALSE(log_lines().contains("Connect OK."));
    }
    EXPECT_EQ(platform::beep_count(), 0);
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Board, BoardConnectTries, ::testing::ValuesIn(kConnectCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Time-outs ---------------------------------------------------------------------------

TEST_F(BoardTest, EveryExchangeWaitsItsOwnTime) {
    use_board(0x16);  // two parts: every kind of exchange
    load_code(test_image(0x400, 3));
    // The reply timer as each kind of frame arrives; the version query
    // is asked twice, with different patience.
    std::map<std::string, std::set<int>> waits;
    int versions = 0;
    bool timer_running = true;
    board().on_frame = [&](const sim::BoardFrame& frame) {
        std::string kind;
        switch (frame.command) {
            case 0x80:
                kind = is_resync(frame) ? "80h F1h" : "80h F3h";
                break;
            case 0x0C:
                kind = ++versions == 1 ? "0Ch power-on" : "0Ch query";
                break;
            case 0x0E:
                kind = "0Eh";
                break;
            case 0x84:
                kind = "84h";
                break;
            case 0x86:
                kind = "86h";
                break;
            case 0x00:
            case 0x30:
                kind = "block";
                break;
            default:
                return;  // the sorter's frame waits for nothing
        }
        waits[kind].insert(f().timers.Timer1.interval());
        timer_running = timer_running && f().timers.Timer1.enabled();
    };
    press("comTJXZ");
    ASSERT_EQ(log_lines().last(), "Program OK.");
    const std::map<std::string, std::set<int>> expected = {
        {"80h F3h", {200}}, {"0Ch power-on", {3000}}, {"0Eh", {300}}, {"0Ch query", {300}},
        {"84h", {4000}},    {"block", {600}},         {"86h", {600}}, {"80h F1h", {50}},
    };
    EXPECT_EQ(waits, expected);
    EXPECT_TRUE(timer_running);
}

// ---- Images the board would not receive ---------------------------------------------

struct ReachCase {
    const char* label;
    std::uint8_t version;
    std::uint8_t flag;
    std::size_t code_size;
    std::size_t eeprom_size;  // 0: no EEPROM file
    // The refusal's version, last address taken and image end; no version:
    // the board takes it all.
    const char* board_version;
    const char* reach;
    const char* image_end;
    std::uint8_t capacity_kb = 64;
};

void PrintTo(const ReachCase& c, std::ostream* out) {
    *out << c.label;
}

QString refusal(const ReachCase& k) {
    return QStringLiteral(
               "The off-line board (version %1) takes code and data up to %2 only; the code and "
               "data to download reach %3. Nothing was written to the board.")
        .arg(k.board_version, k.reach, k.image_end);
}

const ReachCase kReachCases[] = {
    {"OnePartCodeBeyondABFF", 0x17, 0, 0xAC01, 0, "1.7", "ABFFh", "AC00h"},
    {"SixtyKilobytesOnOnePart", 0x17, 0, 0xF000, 0, "1.7", "ABFFh", "EFFFh"},
    {"Version15CodeBeyondABFF", 0x15, 0, 0xAC01, 0, "1.5", "ABFFh", "AC00h"},
    {"DataPartCodeBeyondCBFF", 0x16, 0, 0xCC01, 0, "1.6", "CBFFh", "CC00h"},
    // The model's EEPROM lies at F000h-F3FFh.
    {"OnePartEEPROMData", 0x17, 0, 0x400, 0x400, "1.7", "ABFFh", "F3FFh"},
    {"UpperCodeTakesTheEEPROMData", 0x17, 1, 0x400, 0x400, nullptr, nullptr, nullptr},
    // A 48 KB board is given the image up to BFFFh only, which is still more
    // than one part holds: the refusal names what the board is given.
    {"CutAtTheCapacityStillBeyondABFF", 0x17, 0, 0xF000, 0, "1.7", "ABFFh", "BFFFh", 48},
};

class BoardReach : public BoardTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(BoardReach, AnImageBeyondTheBoardsReachIsNotWritten) {
    const ReachCase& k = GetParam();
    use_board(k.version, k.flag, k.capacity_kb);
    load_code(test_image(k.code_size, 5));
    if (k.eeprom_size > 0) load_eeprom(test_image(k.eeprom_size, 6));
    platform::reset_beep_count();
    press("comTJXZ");

    if (k.board_version == nullptr) {
        EXPECT_EQ(log_lines().last(), "Program OK.");
        EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
        // The upper code, EEPROM data included, went in the second part.
        EXPECT_EQ(board().memory(2)[0x4000 + (0xF000 - 0xAC00)], test_image(k.eeprom_size, 6)[0]);
    } else {
        EXPECT_EQ(messages(), QStringList{refusal(k)});
        EXPECT_EQ(log_lines().mid(log_lines().size() - 2),
                  (QStringList{"Connect OK.", refusal(k)}));
        EXPECT_EQ(platform::beep_count(), 3);
        // Connected and asked, then nothing more.
        EXPECT_EQ(board().frames_with(0x0E).size(), 1u);
        EXPECT_TRUE(board().frames_with(0x84).empty());
        EXPECT_TRUE(block_frames(board()).empty());
    }
    expect_idle();
}

INSTANTIATE_TEST_SUITE_P(Board, BoardReach, ::testing::ValuesIn(kReachCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vrq
