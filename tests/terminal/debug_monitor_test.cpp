// The register monitor against a simulated target running the debug
// routine: every frame type into its list, the acknowledgement, and the
// repeat requests after a damaged frame or a silence.
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include "link/bytes.h"
#include "shell/model_selection.h"
#include "sim/hex_text.h"
#include "terminal/debug_monitor.h"
#include "terminal_fixture.h"

namespace vrq {
namespace {

using sim::from_hex;

TEST(MonitorRows, ValuesGoIntoTheirColumns) {
    EXPECT_EQ(SFR_row_with_value("E0H  ACC", 90), "E0H  ACC         5AH   90");
    EXPECT_EQ(SFR_row_with_value("D0H  PSW         00H    0", 255), "D0H  PSW         FFH  255");
    const int cells[8] = {0x00, 0x01, -1, 0xFF, 0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ(memory_row_with_cells("08H ", cells), "08H  00 01    FF 10 20 30 40");
    const int keep[8] = {-1, -1, -1, -1, -1, -1, -1, 0xAB};
    EXPECT_EQ(memory_row_with_cells("08H  00 01    FF 10 20 30 40", keep),
              "08H  00 01    FF 10 20 30 AB");
}

TEST_F(TerminalTest, ListsAreFilledPerSeriesAndAddressRange) {
    platform::Control& sfr = c("lst_debug1");
    for (const auto& [series, rows] : {std::pair{2, 41}, {3, 52}, {4, 67}, {16, 67}}) {
        f().chipdb.selected_model.series = series;
        fill_SFR_list(f());
        EXPECT_EQ(sfr.list_count(), rows) << series;
    }
    EXPECT_EQ(sfr.list_item(0), "E0H  ACC");
    EXPECT_EQ(sfr.list_item(66), "F5H  PCA_PWM3");
    f().chipdb.selected_model.series = 1;
    fill_SFR_list(f());
    EXPECT_EQ(sfr.list_count(), 67) << "series 0 and 1 leave the list as it was";

    EXPECT_EQ(c("lst_debug2").list_count(), 32);
    EXPECT_EQ(c("lst_debug2").list_item(31), "F8H ");
    EXPECT_EQ(c("lst_debug3").list_count(), 128);
    EXPECT_EQ(c("lst_debug3").list_item(127), "03F8 ");
    EXPECT_EQ(c("lst_debug4").list_count(), 0) << "no EEPROM rows before the first frame";
    int base = 0x1234;
    fill_EEPROM_address_list(f(), base);
    EXPECT_EQ(base, 0x1200);
    EXPECT_EQ(c("lst_debug4").list_item(0), "1200 ");
    EXPECT_EQ(c("lst_debug4").list_item(63), "13F8 ");
}

class MonitorTest : public TerminalTest {
  protected:
    void SetUp() override {
        TerminalTest::SetUp();
        f().chipdb.selected_model.series = 4;
        fill_SFR_list(f());
        open_terminal();
    }
    // Reports a frame and lets the window take it: the acknowledgement is
    // its sign.
    void report_and_wait_for_ack(const Bytes& wire) {
        const int acks = target().count(0x50);
        target().report(wire);
        ASSERT_TRUE(testsupport::pump_until([&] { return target().count(0x50) > acks; },
                                            testsupport::kPeerWaitMs));
    }
    QString row_of(const char* list, const QString& start) {
        platform::Control& l = c(list);
        for (int r = 0; r < l.list_count(); ++r)
            if (l.list_item(r).startsWith(start)) return l.list_item(r);
        return {};
    }
    // Every byte the terminal has received.
    qint64 received_count() { return f().link.terminal_ring.received_count; }
    bool selected(const QString& start) {
        platform::Control& l = c("lst_debug1");
        for (int r = 0; r < l.list_count(); ++r)
            if (l.list_item(r).startsWith(start)) return l.list_selected(r);
        return false;
    }
};

TEST_F(MonitorTest, SFRFrameFillsTheRowsAndMarksWhatChanged) {
    for (int a = 0x80; a <= 0xFF; ++a) target().sfr[a] = static_cast<std::uint8_t>(a);
    target().acc = 0xE0;
    target().set_pieces(7, 5);  // whatever the reads
    report_and_wait_for_ack(target().SFR_frame(0x80, 128));
    EXPECT_EQ(row_of("lst_debug1", "E0H"), "E0H  ACC         E0H  224");
    EXPECT_EQ(row_of("lst_debug1", "F5H"), "F5H  PCA_PWM3    F5H  245");
    EXPECT_TRUE(selected("E0H")) << "the first values after a refill are all new";

    // Only changed values are marked.
    target().set_pieces(0, 0);
    target().psw = 0x42;
    target().sfr[0xF0] = 0x99;
    report_and_wait_for_ack(target().SFR_frame(0x80, 128));
    EXPECT_EQ(row_of("lst_debug1", "D0H"), "D0H  PSW         42H   66");
    EXPECT_TRUE(selected("D0H"));
    EXPECT_TRUE(selected("F0H"));
    EXPECT_FALSE(selected("E0H"));

    // A run of 90h to 9Fh: rows outside it and the header keep their text.
    target().sfr[0x90] = 0x11;
    target().sfr[0xF0] = 0x55;
    report_and_wait_for_ack(target().SFR_frame(0x90, 16));
    EXPECT_EQ(row_of("lst_debug1", "90H"), "90H  P1          11H   17");
    EXPECT_EQ(row_of("lst_debug1", "F0H"), "F0H  B           99H  153");
    EXPECT_TRUE(selected("F0H")) << "a row the frame does not reach keeps its mark";
}

// The header carries seven registers as the routine saved them, which win
// over the run's values for the same addresses: each one from its own
// place in the header, shown only where the series has a row for it.
TEST_F(MonitorTest, HeaderRegistersWinOverTheRun) {
    target().sfr.fill(0x5A);
    target().psw = 0xD1;
    target().acc = 0xE1;
    target().tcon = 0x89;
    target().t2con = 0xC9;
    target().ccon = 0xD9;
    target().ie = 0xA9;
    target().sp = 0x82;
    const std::pair<const char*, const char*> common[] = {
        {"D0H", "D0H  PSW         D1H  209"}, {"E0H", "E0H  ACC         E1H  225"},
        {"88H", "88H  TCON        89H  137"}, {"A8H", "A8H  IE          A9H  169"},
        {"81H", "81H  SP          82H  130"}, {"F0H", "F0H  B           5AH   90"},
    };
    struct Group {
        int series;
        int rows;
        std::pair<const char*, const char*> shown;
        const char* absent;
    };
    const Group groups[] = {
        {4, 67, {"D8H", "D8H  CCON        D9H  217"}, "C8H"},
        {2, 41, {"C8H", "C8H  T2CON       C9H  201"}, "D8H"},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.series);
        f().chipdb.selected_model.series = g.series;
        fill_SFR_list(f());
        ASSERT_EQ(c("lst_debug1").list_count(), g.rows);
        report_and_wait_for_ack(target().SFR_frame(0x80, 128));
        for (const auto& [address, row] : common) EXPECT_EQ(row_of("lst_debug1", address), row);
        EXPECT_EQ(row_of("lst_debug1", g.shown.first), g.shown.second);
        EXPECT_EQ(row_of("lst_debug1", g.absent), "");
    }
}

TEST_F(MonitorTest, MemoryFramesFillTheirLists) {
    for (int i = 0; i < 256; ++i) target().ram[i] = static_cast<std::uint8_t>(i);
    target().r0 = 0xA0;
    target().r1 = 0xA1;
    report_and_wait_for_ack(target().RAM_frame());
    EXPECT_EQ(c("lst_debug2").list_item(0), "00H  A0 A1 02 03 04 05 06 07")
        << "cells 0 and 1 are R0 and R1 from the header";
    EXPECT_EQ(c("lst_debug2").list_item(31), "F8H  F8 F9 FA FB FC FD FE FF");

    for (int i = 0; i < 1024; ++i) target().xram[i] = static_cast<std::uint8_t>(0x30 + i % 16);
    report_and_wait_for_ack(target().XRAM_frame(20));
    EXPECT_EQ(c("lst_debug3").list_item(2), "0010 30 31 32 33            ")
        << "a short frame fills part of its last row";
    EXPECT_EQ(c("lst_debug3").list_item(3), "0018 ");

    for (int i = 0; i < 0x10000; ++i) target().eeprom[i] = static_cast<std::uint8_t>(i >> 4);
    report_and_wait_for_ack(target().EEPROM_frame(0x0345));
    EXPECT_EQ(c("lst_debug4").list_count(), 64);
    EXPECT_EQ(c("lst_debug4").list_item(0), "0200 20 20 20 20 20 20 20 20");
    EXPECT_EQ(c("lst_debug4").list_item(63), "03F8 3F 3F 3F 3F 3F 3F 3F 3F");
    report_and_wait_for_ack(target().EEPROM_frame(0x0210));
    EXPECT_EQ(c("lst_debug4").list_item(0), "0200 20 20 20 20 20 20 20 20");
}

TEST_F(MonitorTest, EEPROMAddressesFollowTheBlock) {
    for (int i = 0; i < 0x10000; ++i) target().eeprom[i] = static_cast<std::uint8_t>(i >> 8);
    // Each frame: the address it names, the first and last rows shown.
    const std::tuple<int, const char*, const char*> frames[] = {
        {0x0345, "0200 02 02 02 02 02 02 02 02", "03F8 03 03 03 03 03 03 03 03"},
        {0x0210, "0200 02 02 02 02 02 02 02 02", "03F8 03 03 03 03 03 03 03 03"},
        {0x0400, "0400 04 04 04 04 04 04 04 04", "05F8 05 05 05 05 05 05 05 05"},
        {0x2001, "2000 20 20 20 20 20 20 20 20", "21F8 21 21 21 21 21 21 21 21"},
        {0xFFFF, "FE00 FE FE FE FE FE FE FE FE", "FFF8 FF FF FF FF FF FF FF FF"},
        {0x0000, "0000 00 00 00 00 00 00 00 00", "01F8 01 01 01 01 01 01 01 01"},
    };
    for (const auto& [address, first, last] : frames) {
        SCOPED_TRACE(address);
        report_and_wait_for_ack(target().EEPROM_frame(address));
        EXPECT_EQ(c("lst_debug4").list_count(), 64);
        EXPECT_EQ(c("lst_debug4").list_item(0), first);
        EXPECT_EQ(c("lst_debug4").list_item(63), last);
    }
}

TEST_F(MonitorTest, ASilentTargetGetsThreeRepeatRequests) {
    target().set_answer_repeats(false);
    target().cut_next_after(3);  // A5 5A AA, then nothing
    target().report(target().RAM_frame());
    ASSERT_TRUE(testsupport::pump_until([&] { return f().timers.TimerDebug.enabled(); },
                                        testsupport::kPeerWaitMs));
    for (int tick = 0; tick < 4; ++tick) {
        ASSERT_TRUE(f().timers.TimerDebug.enabled()) << tick;
        f().timers.TimerDebug.fire();
    }
    EXPECT_FALSE(f().timers.TimerDebug.enabled());
    ASSERT_TRUE(testsupport::pump_until([&] { return target().commands().size() >= 3; },
                                        testsupport::kPeerWaitMs));
    received_before_a_marker();  // a fourth request would be in by then
    EXPECT_EQ(target().commands(), (std::vector<std::uint8_t>{0x52, 0x52, 0x52}));
}

// A damaged frame is neither shown nor acknowledged but asked for again and
// shown from the repeat. Whether it is asked for does not depend on how the
// reads cut the bytes: text after it in the same read, in a read of its
// own, or the frame itself in small pieces.
TEST_F(MonitorTest, DamagedFrameIsAskedForAgainWhateverTheReads) {
    target().ram.fill(0x5C);
    const Bytes frame = target().RAM_frame();
    const QByteArray text("OK\r\n");
    enum class Split { FrameAlone, OneRead, TextInALaterRead, SmallPieces };
    for (const Split split :
         {Split::FrameAlone, Split::OneRead, Split::TextInALaterRead, Split::SmallPieces}) {
        SCOPED_TRACE(static_cast<int>(split));
        fill_RAM_address_list(f());
        target().clear_commands();
        const qint64 before = received_count();
        const qint64 frame_end = before + static_cast<qint64>(frame.size());
        target().spoil_next_sum();
        if (split == Split::SmallPieces) target().set_pieces(5, 1);
        target().report(frame);
        target().set_pieces(0, 0);
        const qint64 end = split == Split::FrameAlone ? frame_end : frame_end + text.size();
        if (split == Split::OneRead) {
            device().send(text);
        } else if (split != Split::FrameAlone) {
            testsupport::when(
                &f().window, [this, frame_end] { return received_count() >= frame_end; },
                [this, text] { device().send(text); });
        }
        ASSERT_TRUE(testsupport::pump_until([&] { return received_count() == end; },
                                            testsupport::kPeerWaitMs));
        EXPECT_TRUE(f().timers.TimerDebug.enabled());
        EXPECT_EQ(target().count(0x50), 0);
        EXPECT_EQ(c("lst_debug2").list_item(5), "28H ");

        f().timers.TimerDebug.fire();  // the second of silence (measured below)
        ASSERT_TRUE(testsupport::pump_until([&] { return target().count(0x50) == 1; },
                                            testsupport::kPeerWaitMs));
        EXPECT_EQ(target().commands(), (std::vector<std::uint8_t>{0x52, 0x50}));
        EXPECT_EQ(c("lst_debug2").list_item(5), "28H  5C 5C 5C 5C 5C 5C 5C 5C");
        EXPECT_FALSE(f().timers.TimerDebug.enabled());
    }
}

// The repeat requests come one second apart, counted from the last bytes
// received, on the real timer.
TEST_F(MonitorTest, RepeatRequestsComeASecondAfterTheLastBytes) {
    target().set_answer_repeats(false);
    target().spoil_next_sum();
    const Bytes frame = target().RAM_frame();
    target().report(frame);
    ASSERT_TRUE(testsupport::pump_until(
        [&] { return received_count() == static_cast<qint64>(frame.size()); },
        testsupport::kPeerWaitMs));
    run_for(400);  // a pause: a second counted from the frame would come early
    device().send("OK\r\n");
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(testsupport::pump_until([&] { return target().count(0x52) == 1; },
                                        testsupport::kPeerWaitMs));
    const qint64 first = clock.elapsed();
    ASSERT_TRUE(testsupport::pump_until([&] { return target().count(0x52) == 2; },
                                        testsupport::kPeerWaitMs));
    const qint64 second = clock.elapsed();
    // Never before the second has passed; the time after it is the
    // machine's, so the second itself is pinned on the timer and the upper
    // bounds are only far ones. Both requests are timed from the OK: a busy
    // machine can only see a request late, and seeing the first one late
    // would make the gap between the two look short.
    EXPECT_EQ(f().timers.TimerDebug.interval(), 1000);
    EXPECT_GE(first, 1000 - 10);
    EXPECT_LE(first, 10 * 1000);
    EXPECT_GE(second, 2 * 1000 - 10);
    EXPECT_LE(second - first, 10 * 1000);
    EXPECT_EQ(target().commands(), (std::vector<std::uint8_t>{0x52, 0x52}));
}

// A misfit frame and a good one after it: the good one is taken once, and
// nothing is asked for again, whether they come in one read or two.
TEST_F(MonitorTest, AGoodFrameAfterAMisfitOneSettlesIt) {
    target().ram.fill(0x6D);
    const Bytes misfit = target().frame(1, 0, Bytes(100, 0x66));
    for (const bool one_read : {true, false}) {
        SCOPED_TRACE(one_read);
        target().clear_commands();
        const qint64 misfit_end = received_count() + static_cast<qint64>(misfit.size());
        target().report(misfit);
        if (one_read) {
            target().report(target().RAM_frame());
        } else {
            testsupport::when(
                &f().window, [this, misfit_end] { return received_count() >= misfit_end; },
                [this] { target().report(target().RAM_frame()); });
        }
        ASSERT_TRUE(testsupport::pump_until([&] { return target().count(0x50) == 1; },
                                            testsupport::kPeerWaitMs));
        EXPECT_FALSE(f().timers.TimerDebug.enabled());
        received_before_a_marker();  // a request after the acknowledgement would be in by then
        EXPECT_EQ(target().commands(), (std::vector<std::uint8_t>{0x50}));
        EXPECT_EQ(c("lst_debug2").list_item(9), "48H  6D 6D 6D 6D 6D 6D 6D 6D");
    }
}

// A device whose text happens to end in A5h 5Ah has sent no frame and is
// never asked for one; a frame that does go on from there is taken.
TEST_F(MonitorTest, TextEndingInTheStartBytesIsNoFrame) {
    device().send(QByteArray("abc\xA5\x5A"));
    ASSERT_TRUE(
        testsupport::pump_until([&] { return received_count() == 5; }, testsupport::kPeerWaitMs));
    EXPECT_FALSE(f().timers.TimerDebug.enabled());

    target().ram.fill(0x7E);
    const Bytes frame = target().RAM_frame();
    report_and_wait_for_ack(Bytes(frame.begin() + 2, frame.end()));
    EXPECT_EQ(c("lst_debug2").list_item(1), "08H  7E 7E 7E 7E 7E 7E 7E 7E");
    EXPECT_EQ(target().commands(), (std::vector<std::uint8_t>{0x50}));
}

// Values and memory cells stand in columns: every row's value starts at
// the same place, and so does each memory cell; and a row fits its list.
TEST_F(MonitorTest, ValuesAndCellsStandInColumns) {
    for (int a = 0x80; a <= 0xFF; ++a) target().sfr[a] = static_cast<std::uint8_t>(a * 7);
    for (int i = 0; i < 256; ++i) target().ram[i] = static_cast<std::uint8_t>(i * 13);
    for (int i = 0; i < 1024; ++i) target().xram[i] = static_cast<std::uint8_t>(i * 11);
    report_and_wait_for_ack(target().SFR_frame(0x80, 128));
    report_and_wait_for_ack(target().RAM_frame());
    report_and_wait_for_ack(target().XRAM_frame(1024));
    report_and_wait_for_ack(target().EEPROM_frame(0x0400));
    // Character positions where a column starts: the value and its decimal
    // form in the SFR list, the eight cells in the memory lists.
    const std::pair<const char*, std::vector<int>> lists[] = {
        {"lst_debug1", {17, 22}},
        {"lst_debug2", {5, 8, 11, 14, 17, 20, 23, 26}},
        {"lst_debug3", {5, 8, 11, 14, 17, 20, 23, 26}},
        {"lst_debug4", {5, 8, 11, 14, 17, 20, 23, 26}},
    };
    for (const auto& [name, columns] : lists) {
        SCOPED_TRACE(name);
        platform::Control& list = c(name);
        const QFontMetrics metrics(list.widget()->font());
        const QString first = list.list_item(0);
        // A whole row fits beside the scroll bar.
        const int scroll_bar = list.widget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        EXPECT_LE(metrics.horizontalAdvance(first) + scroll_bar + 4, list.widget()->width());
        for (int r = 1; r < list.list_count(); ++r) {
            const QString row = list.list_item(r);
            for (const int column : columns) {
                ASSERT_EQ(metrics.horizontalAdvance(row.left(column)),
                          metrics.horizontalAdvance(first.left(column)))
                    << "row " << r << ": " << row.toStdString();
            }
        }
    }
}

TEST_F(MonitorTest, AFrameOfTheWrongLengthIsAskedForAgain) {
    target().report(target().frame(1, 0, Bytes(100, 0x66)));
    ASSERT_TRUE(testsupport::pump_until([&] { return f().timers.TimerDebug.enabled(); },
                                        testsupport::kPeerWaitMs));
    EXPECT_EQ(target().count(0x50), 0);
    EXPECT_EQ(c("lst_debug2").list_item(0), "00H ");
    // Other types are acknowledged and shown nowhere.
    report_and_wait_for_ack(target().frame(7, 0, Bytes(3, 0x01)));
}

TEST_F(MonitorTest, SilencedAcknowledgementStillShowsAndDropsFrames) {
    c("che_disable_Debug_SFR_232").set_value(1);
    target().ram.fill(0x12);
    target().report(target().RAM_frame());
    ASSERT_TRUE(testsupport::pump_until(
        [&] { return c("lst_debug2").list_item(3) == "18H  12 12 12 12 12 12 12 12"; },
        testsupport::kPeerWaitMs));
    target().cut_next_after(10);
    target().report(target().RAM_frame());
    ASSERT_TRUE(testsupport::pump_until([&] { return f().link.reply_count > 0; },
                                        testsupport::kPeerWaitMs));
    f().timers.TimerDebug.fire();
    EXPECT_EQ(f().link.reply_count, 0) << "the tick still drops the frame in hand";
    received_before_a_marker();  // a request from the tick would be in by then
    EXPECT_TRUE(target().commands().empty());
}

TEST_F(MonitorTest, RetriesEndWithTheTerminal) {
    target().set_answer_repeats(false);
    target().cut_next_after(5);
    target().report(target().RAM_frame());
    ASSERT_TRUE(testsupport::pump_until([&] { return f().timers.TimerDebug.enabled(); },
                                        testsupport::kPeerWaitMs));
    press("comOpenCOM", 0);
    EXPECT_FALSE(f().timers.TimerDebug.enabled());

    // A tick that still comes finds the port in other hands and keeps quiet.
    f().port.set_comm_port(kTerminalComm);
    ASSERT_TRUE(f().port.open());
    f().link.debug_retry_count = 3;
    f().timers.TimerDebug.fire();
    received_before_a_marker();  // a request from the tick would be in by then
    EXPECT_TRUE(target().commands().empty());
    EXPECT_FALSE(f().timers.TimerDebug.enabled());
}

TEST_F(TerminalTest, ContinueOpensThePortAndLetsTheTargetRun) {
    press("comDebugContinue", 1);
    EXPECT_EQ(c("comOpenCOM", 0).caption(), "Close COM");
    EXPECT_EQ(receive_on_device(4), to_qbytes(from_hex("FE AA 54 FE")));
    EXPECT_EQ(c("labSendCount").caption(), "Send counter:4");
}

TEST_F(MonitorTest, MonitorClearRefillsTheLists) {
    target().sfr.fill(0x33);
    target().ram.fill(0x33);
    target().xram.assign(1024, 0x33);
    const auto report_all = [&] {
        report_and_wait_for_ack(target().SFR_frame(0x80, 128));
        report_and_wait_for_ack(target().RAM_frame());
        report_and_wait_for_ack(target().XRAM_frame(1024));
        report_and_wait_for_ack(target().EEPROM_frame(0x1000));
    };
    report_all();
    press("comDebugClear", 0);
    EXPECT_EQ(row_of("lst_debug1", "F0H"), "F0H  B           33H   51")
        << "Clear Receive buffer leaves the monitor alone";
    EXPECT_EQ(c("lst_debug4").list_item(0), "1000 00 00 00 00 00 00 00 00");

    for (const int index : {1, 2}) {
        SCOPED_TRACE(index);
        report_all();
        press("comDebugClear", index);
        EXPECT_EQ(c("lst_debug1").list_count(), 67);
        EXPECT_EQ(c("lst_debug1").list_item(0), "E0H  ACC");
        EXPECT_EQ(c("lst_debug1").list_item(66), "F5H  PCA_PWM3");
        EXPECT_EQ(c("lst_debug2").list_item(0), "00H ");
        EXPECT_EQ(c("lst_debug3").list_item(127), "03F8 ");
        EXPECT_EQ(c("lst_debug4").list_count(), 64);
        EXPECT_EQ(c("lst_debug4").list_item(0), "0000 ");
        EXPECT_EQ(c("lst_debug4").list_item(63), "01F8 ");
    }
    // Bare rows again: the next frame marks every value as new.
    report_and_wait_for_ack(target().SFR_frame(0x80, 128));
    EXPECT_TRUE(selected("F0H"));
    EXPECT_TRUE(selected("E0H"));
}

// The SFR list holds the rows of the applied model's series, bare: applying
// a model refills it (series 0 and 1 have no rows and leave it as it was).
TEST_F(MonitorTest, SFRListFollowsTheModel) {
    target().sfr.fill(0x21);
    const auto apply = [&](const char* model) {
        c("txtDevice").set_text(model);
        ASSERT_EQ(set_MCU_type(f()), model);
    };
    const auto all_bare = [&] {
        platform::Control& list = c("lst_debug1");
        for (int r = 0; r < list.list_count(); ++r)
            if (list.list_item(r).size() > 17) return false;
        return list.list_count() > 0;
    };
    struct Step {
        const char* model;
        int rows;
        int row;
        const char* text;
    };
    const Step steps[] = {
        {"VRQ16M88ST+", 41, 10, "E8H  P4"},         // series 2
        {"VRQ49M4789KT", 52, 29, "C7H  IDLE_CLK"},  // series 3
        {"VRQ49M8274KT", 67, 35, "C7H  CLK_DIV"},   // series 4
        {"VRQ16M88ST+", 41, 40, "B9H  SADEN"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.model);
        report_and_wait_for_ack(target().SFR_frame(0x80, 128));
        ASSERT_FALSE(all_bare());
        apply(step.model);
        EXPECT_EQ(c("lst_debug1").list_count(), step.rows);
        EXPECT_EQ(c("lst_debug1").list_item(step.row), step.text);
        EXPECT_TRUE(all_bare());
    }
    report_and_wait_for_ack(target().SFR_frame(0x80, 128));
    apply("VRQ16M843ST");  // series 0
    EXPECT_EQ(c("lst_debug1").list_count(), 41);
    EXPECT_EQ(row_of("lst_debug1", "F0H"), "F0H  B           21H   33");
}

}  // namespace
}  // namespace vrq
