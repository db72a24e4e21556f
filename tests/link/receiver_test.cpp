// The receiver, fed the way a serial port delivers bytes: whole, byte by byte,
// and split at every possible place.
#include <gtest/gtest.h>

#include <functional>

#include "link/boot_frame.h"
#include "link/checksums.h"
#include "link/receiver.h"
#include "sim/boot_wire.h"
#include "sim/hex_text.h"

namespace vrq {
namespace {

using sim::from_hex;
using sim::to_hex;

// Feeds bytes to receive_bytes in the reads that cuts mark out and gathers the events of every
// read in order. Each cut is an end offset and the whole size is added as the last end, so an
// empty list means one read of everything. When last is given it holds the result of the final
// read only, which is where the timer and reset flags are checked.
std::vector<ReceiveEvent> feed_chunks(ReceiveState& rx, const Bytes& bytes,
                                      const std::vector<std::size_t>& cuts, bool checksum16 = false,
                                      ReceiveResult* last = nullptr) {
    std::vector<ReceiveEvent> events;
    std::size_t first = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (const std::size_t end : ends) {
        // Skipping here also drops a cut at 0, a repeated cut or one equal to the size, so no
        // empty read is ever made.
        if (end <= first) continue;
        ReceiveResult result = receive_bytes(rx, bytes.data() + first, end - first, checksum16);
        events.insert(events.end(), result.events.begin(), result.events.end());
        if (last) *last = result;
        first = end;
    }
    return events;
}

// Every way of cutting `bytes` into two reads, byte-by-byte reads, and a few
// ragged patterns.
std::vector<std::vector<std::size_t>> chunkings(std::size_t size) {
    // Starts with the empty cut list (one whole read), then one list per two-read split, then one
    // list holding every offset for byte-by-byte reads. For size 4 the lists are {}, {1}, {2}, {3}
    // and {1,2,3}, then {2} and {3} from steps 2 and 3, then two empty lists from steps 5 and 7,
    // which repeat the whole read.
    std::vector<std::vector<std::size_t>> all = {{}};
    for (std::size_t cut = 1; cut < size; ++cut) all.push_back({cut});
    std::vector<std::size_t> single;
    for (std::size_t cut = 1; cut < size; ++cut) single.push_back(cut);
    all.push_back(single);
    for (const std::size_t step : {2u, 3u, 5u, 7u}) {
        std::vector<std::size_t> ragged;
        // The stride grows by cut % 3, so the gaps vary: with step 2 and size 10 the cuts are 2,
        // then 2+2+2=6, then 6+2+0=8, and 8+2+2=12 ends the list.
        for (std::size_t cut = step; cut < size; cut += step + (cut % 3)) ragged.push_back(cut);
        all.push_back(ragged);
    }
    return all;
}

// Renders a cut list for failure messages, for example {3, 5} as "cuts: 3 5".
std::string describe(const std::vector<std::size_t>& cuts) {
    std::string text = "cuts:";
    for (const std::size_t cut : cuts) text += " " + std::to_string(cut);
    return text;
}

// A state ready for boot-loader replies; with hunt set, a reply counts only after the start bytes
// 46h B9h, as SyncHuntAcceptsOnlyWhatFollows46B9 shows.
ReceiveState boot_state(bool hunt = false) {
    ReceiveState rx;
    rx.ISP_receive_enabled = true;
    rx.sync_hunt_mode = hunt;
    return rx;
}

// Builds a CRC-checked board reply: 68h, 00h, a length byte, the code, the data, two CRC bytes and
// the end byte 16h. The length counts the whole frame, so four data bytes give 4 + 4 + 3 = 11. The
// CRC covers every byte from 68h to the last data byte.
Bytes crc_reply(std::uint8_t code, const Bytes& data) {
    Bytes frame = {0x68, 0x00, static_cast<std::uint8_t>(4 + data.size() + 3), code};
    frame.insert(frame.end(), data.begin(), data.end());
    const auto crc = CRC16_table(frame, 0, static_cast<int>(frame.size()));
    frame.push_back((*crc)[0]);
    frame.push_back((*crc)[1]);
    frame.push_back(0x16);
    return frame;
}

// --- boot-loader replies -------------------------------------------------

TEST(BootReceiver, ChecksumExampleBadThenGood) {
    ReceiveState rx = boot_state();
    // The two bytes before 68h are not part of the reply: the reported bytes start at 68h. The bad
    // and good wires differ only in the sum byte.
    auto events = feed_chunks(rx, from_hex("12 34 68 00 07 50 00 57 16"), {});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ReceiveEventKind::BootReplyBadChecksum);
    EXPECT_EQ(to_hex(events[0].bytes), "68 00 07 50 00 57 16");
    EXPECT_TRUE(rx.reply_error);
    EXPECT_FALSE(rx.reply_ready);
    EXPECT_EQ(rx.reply_count, 0);  // cleared for the next reply

    // A fresh state keeps the error flag of the first reply from reaching the second.
    rx = boot_state();
    events = feed_chunks(rx, from_hex("12 34 68 00 07 50 00 BF 16"), {});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ReceiveEventKind::BootReply);
    EXPECT_TRUE(rx.reply_ready);
    EXPECT_FALSE(rx.reply_error);
    // A good reply keeps its full length in reply_count, unlike the bad one above.
    EXPECT_EQ(rx.reply_count, 7);
    EXPECT_EQ(to_hex(Bytes(rx.reply_buffer.begin(), rx.reply_buffer.begin() + 7)),
              "68 00 07 50 00 BF 16");
}

// One reply wire for OneReplyWhereverTheReadsAreCut: crc selects CRC_mode, sum16 is passed to
// receive_bytes as checksum16, hunt turns on the sync hunt, and wire may carry bytes before the
// frame.
struct KindCase {
    const char* what;
    bool crc;
    bool sum16;
    bool hunt;
    Bytes wire;
};

TEST(BootReceiver, OneReplyWhereverTheReadsAreCut) {
    sim::Bytes payload(57);
    // The payload bytes are i * 7 kept to the low eight bits, so the payload is not all one value.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
    const sim::Bytes info8 = sim::chip_frame(0x50, payload, false);
    const sim::Bytes info16 = sim::chip_frame(0x50, payload, true);
    // Four data bytes give a board reply of 11 bytes, which is then placed behind 46h B9h.
    const Bytes crc = crc_reply(0x8F, from_hex("01 02 03 04"));
    Bytes crc_wire = from_hex("46 B9");
    crc_wire.insert(crc_wire.end(), crc.begin(), crc.end());

    const std::vector<KindCase> cases = {
        {"information frame, one-byte sum", false, false, false, info8},
        {"information frame, two-byte sum", false, true, false, info16},
        {"information frame behind 46h B9h, sync hunt", false, false, true, info8},
        {"board reply, CRC", true, false, false, crc_wire},
        {"noise first", false, false, false,
         [&] {
             Bytes b = from_hex("00 7F 12");
             b.insert(b.end(), info8.begin(), info8.end());
             return b;
         }()},
    };
    for (const KindCase& c : cases) {
        // The expected report is the wire from its first 68h on, so a prefix must hold no 68h for
        // this to pick the right start.
        const auto first68 = std::find(c.wire.begin(), c.wire.end(), 0x68);
        const Bytes frame(first68, c.wire.end());
        for (const auto& cuts : chunkings(c.wire.size())) {
            // Each cut list starts from a fresh state, so nothing left by one chunking can help
            // the next.
            ReceiveState rx = boot_state(c.hunt);
            rx.CRC_mode = c.crc;
            const auto events = feed_chunks(rx, c.wire, cuts, c.sum16);
            // Exactly one event for every cut list shows that a reply split across reads is
            // neither reported twice nor lost.
            ASSERT_EQ(events.size(), 1u) << c.what << " " << describe(cuts);
            EXPECT_EQ(events[0].kind, ReceiveEventKind::BootReply)
                << c.what << " " << describe(cuts);
            EXPECT_EQ(events[0].bytes, frame) << c.what;
            EXPECT_TRUE(rx.reply_ready) << c.what << " " << describe(cuts);
            EXPECT_EQ(rx.reply_count, static_cast<int>(frame.size()));
        }
    }
}

TEST(BootReceiver, TinyPiecesWaitForTheLengthField) {
    // Before the first reply of a run no earlier length is known: a reply
    // whose first read holds only 68h (or 68h 00h) is kept, not thrown away.
    ReceiveState rx = boot_state();
    // A new state has no length from an earlier reply to go by.
    ASSERT_EQ(rx.expected_length, 0);
    EXPECT_TRUE(feed_chunks(rx, from_hex("68"), {}).empty());
    // Each lone byte is kept and counted while no event is raised.
    EXPECT_EQ(rx.reply_count, 1);
    EXPECT_TRUE(feed_chunks(rx, from_hex("00"), {}).empty());
    EXPECT_EQ(rx.reply_count, 2);
    const auto events = feed_chunks(rx, from_hex("07 50 00 BF 16"), {});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(rx.reply_ready);

    // A stale length from an earlier reply is not used either.
    rx = boot_state();
    // Sets a length as if left from an earlier reply; the two bytes 68h 00h still do not finish a
    // reply with it.
    rx.expected_length = 2;
    feed_chunks(rx, from_hex("68 00"), {});
    EXPECT_EQ(rx.reply_count, 2);
    EXPECT_FALSE(rx.reply_ready);
    feed_chunks(rx, from_hex("07 50 00 BF 16"), {});
    EXPECT_TRUE(rx.reply_ready);
}

TEST(BootReceiver, SyncHuntAcceptsOnlyWhatFollows46B9) {
    const Bytes reply = from_hex("68 00 07 50 00 BF 16");
    auto with_prefix = [&](const char* prefix) {
        Bytes b = from_hex(prefix);
        b.insert(b.end(), reply.begin(), reply.end());
        return b;
    };
    {
        // Each block uses its own state so the sync flags of one case do not carry into the next.
        ReceiveState rx = boot_state(true);
        // A byte between 46h and B9h breaks the pair, so the reply after it is not accepted.
        feed_chunks(rx, with_prefix("46 41 B9"), {});
        EXPECT_FALSE(rx.reply_ready) << "41h between 46h and B9h";
    }
    {
        ReceiveState rx = boot_state(true);
        feed_chunks(rx, with_prefix("46 B9 00"), {});
        EXPECT_TRUE(rx.reply_ready) << "bytes between B9h and 68h are skipped";
        // Both sync flags are cleared once the reply behind them is taken, so the next reply needs
        // 46h B9h before it again.
        EXPECT_FALSE(rx.sync1_seen);
        EXPECT_FALSE(rx.sync2_seen);
    }
    {
        ReceiveState rx = boot_state(true);
        // The cut at 2 ends the first read right after B9h, so the hunt state must survive into
        // the next read.
        feed_chunks(rx, with_prefix("46 B9"), {2});
        EXPECT_TRUE(rx.reply_ready) << "a read that ends right after B9h keeps the hunt";
    }
    {
        ReceiveState rx = boot_state(true);
        // Without the start bytes a whole valid reply is ignored in hunt mode.
        feed_chunks(rx, reply, {});
        EXPECT_FALSE(rx.reply_ready) << "no 46h B9h";
    }
}

TEST(BootReceiver, NothingKeptUntilReceivingIsEnabled) {
    // boot_state is not used, so ISP_receive_enabled stays at its default.
    ReceiveState rx;
    EXPECT_TRUE(feed_chunks(rx, from_hex("68 00 07 50 00 BF 16"), {}).empty());
    EXPECT_FALSE(rx.reply_ready);
    EXPECT_FALSE(rx.reply_error);
    EXPECT_EQ(rx.reply_count, 0);
}

TEST(BootReceiver, BytesAfterAGoodReplyAreAppendedAndCounted) {
    ReceiveState rx = boot_state();
    feed_chunks(rx, from_hex("68 00 07 50 00 BF 16"), {});
    // The three bytes after a good reply raise no event but add to reply_count: 7 + 3 = 10.
    const auto events = feed_chunks(rx, from_hex("7F 7F 7F"), {});
    EXPECT_TRUE(events.empty()) << "the reply is reported once";
    EXPECT_TRUE(rx.reply_ready);
    EXPECT_EQ(rx.reply_count, 10);

    // Beyond the buffer bytes are counted, not stored; the copy stays inside.
    const Bytes flood(3000, 0x7F);
    // 3000 more bytes bring reply_count to 3010, yet the copy and its count stop at 2101, the size
    // copy_reply_frame returns.
    feed_chunks(rx, flood, {});
    EXPECT_EQ(rx.reply_count, 3010);
    int count = 0;
    const Bytes copy = copy_reply_frame(rx, count);
    EXPECT_EQ(copy.size(), 2101u);
    EXPECT_EQ(count, 2101);
    EXPECT_TRUE(rx.reply_ready);
}

// One malformed boot reply with the drop reason it must produce; sum16 chooses the two-byte sum
// when feeding.
struct LieCase {
    const char* what;
    const char* wire;
    bool sum16;
    DropReason reason;
};

TEST(BootReceiver, LengthsThatLieAreDroppedWithoutAFlag) {
    const LieCase cases[] = {
        {"length 0", "68 00 00 50 16", false, DropReason::BadLength},
        {"length 3", "68 00 03 50 16", false, DropReason::BadLength},
        {"length 5, no room for a code", "68 00 05 6D 16", false, DropReason::BadLength},
        {"length 6 with a two-byte sum", "68 00 06 80 00 EE 16", true, DropReason::BadLength},
        {"length high byte set", "68 01 07 50 00 C0 16", false, DropReason::BadLength},
        {"wrong end byte", "68 00 07 50 00 BF 17", false, DropReason::BadEndByte},
        {"end byte where the length says", "68 00 08 50 00 BF 16 00", false,
         DropReason::BadEndByte},
    };
    // Every chunking must give exactly one drop event, no flag, a zero count and 0 at the buffer's
    // first byte, so a dropped reply leaves nothing for a reader to take.
    for (const LieCase& c : cases) {
        for (const auto& cuts : chunkings(from_hex(c.wire).size())) {
            ReceiveState rx = boot_state();
            const auto events = feed_chunks(rx, from_hex(c.wire), cuts, c.sum16);
            ASSERT_EQ(events.size(), 1u) << c.what << " " << describe(cuts);
            EXPECT_EQ(events[0].kind, ReceiveEventKind::BootReplyDropped) << c.what;
            EXPECT_EQ(events[0].reason, c.reason) << c.what;
            EXPECT_FALSE(rx.reply_ready) << c.what;
            EXPECT_FALSE(rx.reply_error) << c.what;
            EXPECT_EQ(rx.reply_count, 0) << c.what;
            EXPECT_EQ(rx.reply_buffer[0], 0) << c.what;
        }
    }
}

TEST(BootReceiver, LongLengthWaitsThenTheNextReplyIsFound) {
    ReceiveState rx = boot_state();
    // The length byte FFh asks for 255 bytes; only ten arrive, so the receiver waits and counts
    // them without an event.
    EXPECT_TRUE(feed_chunks(rx, from_hex("68 00 FF 50 01 02 03 04 05 06"), {}).empty());
    EXPECT_EQ(rx.reply_count, 10);
    Bytes rest(245, 0x00);  // up to the 255th byte, which is no end byte
    // The 245 zero bytes make 10 + 245 = 255; the last of them stands where the end byte belongs,
    // so the reply is dropped as BadEndByte.
    const auto events = feed_chunks(rx, rest, {});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].reason, DropReason::BadEndByte);
    // After the drop the receiver looks for 68h again and takes the next reply whole.
    feed_chunks(rx, from_hex("68 00 07 50 00 BF 16"), {});
    EXPECT_TRUE(rx.reply_ready);
}

TEST(BootReceiver, BoardReplyWithBadCrcStaysUntilTheLinkIsReset) {
    // Flips the low bit of the first CRC byte (the last byte is 16h), so only the check fails.
    Bytes reply = crc_reply(0x80, from_hex("11 22"));
    reply[reply.size() - 2] ^= 0x01;
    ReceiveState rx = boot_state();
    rx.CRC_mode = true;
    rx.sync1_seen = true;  // a board reply leaves the hunt flags alone
    auto events = feed_chunks(rx, reply, {});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ReceiveEventKind::BootReplyBadChecksum);
    EXPECT_TRUE(rx.reply_error);
    // In CRC mode the bad reply keeps its full length in reply_count, unlike the one-byte-sum case
    // above where the count is cleared.
    EXPECT_EQ(rx.reply_count, static_cast<int>(reply.size()));
    EXPECT_TRUE(rx.sync1_seen);
    // A later byte gives no second report while reply_error stands.
    EXPECT_TRUE(feed_chunks(rx, from_hex("00"), {}).empty()) << "reported once";

    // reset_receive_state clears the count and the sync flag but not the buffer, and the next
    // reply is then taken and checked normally.
    reset_receive_state(rx);
    EXPECT_EQ(rx.reply_count, 0);
    EXPECT_FALSE(rx.sync1_seen);
    EXPECT_EQ(rx.reply_buffer[0], 0x68) << "the reset keeps the bytes";
    events = feed_chunks(rx, crc_reply(0x80, from_hex("11 22")), {});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ReceiveEventKind::BootReply);
}

TEST(BootReceiver, TwoByteSumBadCheckClearsForTheNextReply) {
    ReceiveState rx = boot_state();
    // Both sync flags are preset, and the first two bytes of the chip_frame output are left off
    // when feeding.
    rx.sync1_seen = rx.sync2_seen = true;
    Bytes bad = sim::chip_frame(0x8F, {}, true);
    // Flips one bit in the second-to-last byte.
    bad[bad.size() - 2] ^= 0x10;
    feed_chunks(rx, Bytes(bad.begin() + 2, bad.end()), {}, true);
    EXPECT_TRUE(rx.reply_error);
    // With the two-byte sum a bad check clears reply_count and sync1_seen, so the good reply fed
    // next is taken from its start.
    EXPECT_EQ(rx.reply_count, 0);
    EXPECT_FALSE(rx.sync1_seen);
    const Bytes good = sim::chip_frame(0x8F, {}, true);
    feed_chunks(rx, Bytes(good.begin() + 2, good.end()), {}, true);
    EXPECT_TRUE(rx.reply_ready);
}

// --- ISP DEMO replies ------------------------------------------------------

ReceiveState demo_state() {
    // A state for ISP DEMO replies; both switches are on, so these tests also show the demo switch
    // winning over the debug one.
    ReceiveState rx;
    rx.demo_mode = true;
    rx.debug_receive_mode = true;  // the demo switch is tested first
    return rx;
}

TEST(DemoReceiver, ExampleWhereverTheReadsAreCut) {
    // The leading 00h comes before the start bytes 5Ah A5h and is skipped.
    const Bytes good = from_hex("00 5A A5 00 08 B0 01 B7 16");
    for (const auto& cuts : chunkings(good.size())) {
        ReceiveState rx = demo_state();
        const auto events = feed_chunks(rx, good, cuts);
        ASSERT_EQ(events.size(), 1u) << describe(cuts);
        EXPECT_EQ(events[0].kind, ReceiveEventKind::DemoReply);
        // A demo reply sets demo_reply_ready, not reply_ready, so the two readers stay apart.
        EXPECT_TRUE(rx.demo_reply_ready);
        EXPECT_FALSE(rx.reply_ready);
    }
    // Only the sum byte differs from the good wire (B6h for B7h), and there is no leading 00h.
    const Bytes bad_sum = from_hex("5A A5 00 08 B0 01 B6 16");
    for (const auto& cuts : chunkings(bad_sum.size())) {
        ReceiveState rx = demo_state();
        const auto events = feed_chunks(rx, bad_sum, cuts);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].reason, DropReason::BadSum);
        EXPECT_FALSE(rx.demo_reply_ready);
        EXPECT_EQ(rx.reply_count, 0);
    }
}

TEST(DemoReceiver, BadEndByteResetsTheLink) {
    ReceiveState rx = demo_state();
    ReceiveResult last;
    // The end byte is 17h where the good wire has 16h; last carries the final read's result, where
    // reset_link_requested is checked.
    const auto events = feed_chunks(rx, from_hex("5A A5 00 08 B0 01 B7 17"), {}, false, &last);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].reason, DropReason::BadEndByte);
    EXPECT_TRUE(last.reset_link_requested);
    EXPECT_EQ(rx.reply_count, 0);
    EXPECT_FALSE(rx.demo_reply_ready);
}

TEST(DemoReceiver, LengthsThatLieAreDroppedAtOnce) {
    // None of these wires reaches an end byte, so each drop as BadLength, with a link reset asked
    // for, comes from the bytes shown alone.
    for (const char* wire : {"5A A5 09 00 B0", "5A A5 00 04 B0", "5A A5 00 00 B0 01"}) {
        ReceiveState rx = demo_state();
        ReceiveResult last;
        const auto events = feed_chunks(rx, from_hex(wire), {}, false, &last);
        ASSERT_EQ(events.size(), 1u) << wire;
        EXPECT_EQ(events[0].reason, DropReason::BadLength) << wire;
        EXPECT_TRUE(last.reset_link_requested) << wire;
        EXPECT_EQ(rx.reply_count, 0) << wire;
    }
}

TEST(DemoReceiver, StartBytesAreMatchedOneAtATime) {
    ReceiveState rx = demo_state();
    // After 5Ah the receiver expects A5h; the second 5Ah fails that match and is not retried as a
    // first start byte, so the frame is missed.
    feed_chunks(rx, from_hex("5A 5A A5 00 08 B0 01 B7 16"), {});
    EXPECT_FALSE(rx.demo_reply_ready) << "the second 5Ah is not taken as a new start";
    rx = demo_state();
    // A byte between the two tries lets the second 5Ah start a fresh match.
    feed_chunks(rx, from_hex("5A 00 5A A5 00 08 B0 01 B7 16"), {});
    EXPECT_TRUE(rx.demo_reply_ready);
}

// --- terminal bytes and debug frames ------------------------------------------

Bytes debug_frame(std::uint8_t type, const Bytes& data) {
    // Builds a debug frame: AAh, a two-byte length with the high byte first, the type, twelve
    // fixed header bytes, the data and a one-byte sum. The length counts the whole frame, 16
    // header bytes plus data plus the sum, so two data bytes give 19, written 00h 13h. The sum is
    // byte_sum over every earlier byte, kept to its low eight bits.
    const int length = 16 + static_cast<int>(data.size()) + 1;
    Bytes frame = {0xAA,
                   static_cast<std::uint8_t>(length >> 8),
                   static_cast<std::uint8_t>(length),
                   type,
                   0x00,
                   0x00,
                   0x80,
                   1,
                   2,
                   3,
                   4,
                   5,
                   6,
                   7,
                   0x11,
                   0x10};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(static_cast<std::uint8_t>(byte_sum(frame.data(), frame.size()) & 0xFF));
    return frame;
}

// A state for terminal bytes and debug frames, without the demo switch.
ReceiveState terminal_state() {
    ReceiveState rx;
    rx.debug_receive_mode = true;
    return rx;
}

TEST(DebugReceiver, FrameFoundWhereverTheReadsAreCut) {
    const Bytes frame = debug_frame(0, from_hex("12 34"));
    // Confirms the length field of the 19-byte frame before the receiver sees it.
    ASSERT_EQ(to_hex(Bytes(frame.begin(), frame.begin() + 4)), "AA 00 13 00");
    // Two text bytes and the start pair A5h 5Ah come before the frame's AAh.
    Bytes wire = from_hex("41 42 A5 5A");
    wire.insert(wire.end(), frame.begin(), frame.end());
    for (const auto& cuts : chunkings(wire.size())) {
        ReceiveState rx = terminal_state();
        ReceiveResult last;
        std::vector<ReceiveEvent> debug;
        for (const ReceiveEvent& e : feed_chunks(rx, wire, cuts, false, &last))
            if (e.kind != ReceiveEventKind::TerminalBytes) debug.push_back(e);
        ASSERT_EQ(debug.size(), 1u) << describe(cuts);
        EXPECT_EQ(debug[0].kind, ReceiveEventKind::DebugFrame);
        EXPECT_EQ(debug[0].bytes, frame);
        // A frame handed over whole leaves nothing for the retry timer, while the display timer is
        // on.
        EXPECT_FALSE(last.debug_timer_on) << "handed over: nothing to drop";
        EXPECT_TRUE(last.display_timer_on);
        EXPECT_EQ(rx.reply_count, 0);
        // Every byte, the frame's included, reaches the terminal ring: from 0, its count and write
        // position both end at the wire size.
        EXPECT_EQ(rx.terminal_ring.received_count, static_cast<qint64>(wire.size()));
        EXPECT_EQ(rx.terminal_ring.write_position, static_cast<int>(wire.size()));
    }
}

TEST(DebugReceiver, HuntRestartsOnTheRightByte) {
    const Bytes frame = debug_frame(0, Bytes(3, 0x55));
    {
        ReceiveState rx = terminal_state();
        // The 00h after A5h 5Ah is not AAh, so the hunt restarts, and the frame's own AAh, with no
        // start pair before it, is not taken.
        Bytes wire = from_hex("A5 5A 00");
        wire.insert(wire.end(), frame.begin(), frame.end());
        int found = 0;
        for (const auto& e : feed_chunks(rx, wire, {}))
            found += e.kind == ReceiveEventKind::DebugFrame;
        EXPECT_EQ(found, 0) << "A5 5A 00: back to hunting, the bare frame has no start";
    }
    {
        ReceiveState rx = terminal_state();
        // The second A5h ends the first try and also begins a new one, so A5h 5Ah AAh is matched.
        Bytes wire = from_hex("A5 A5 5A");
        wire.insert(wire.end(), frame.begin(), frame.end());
        int found = 0;
        for (const auto& e : feed_chunks(rx, wire, {}))
            found += e.kind == ReceiveEventKind::DebugFrame;
        EXPECT_EQ(found, 1) << "A5 A5 5A AA: found at the second A5h";
    }
}

TEST(DebugReceiver, StartedFrameKeepsTheTimerRunning) {
    // The wire holds the start pair and only the first 8 bytes of a type-2 frame.
    const Bytes frame = debug_frame(2, Bytes(10, 0x01));
    Bytes wire = from_hex("A5 5A");
    wire.insert(wire.end(), frame.begin(), frame.begin() + 8);
    // Cut anywhere after the frame's AAh, the target then falling silent.
    for (std::size_t end = 3; end <= wire.size(); ++end) {
        ReceiveState rx = terminal_state();
        ReceiveResult last;
        // The cut at end - 1 puts the last byte in its own read, and the result of that read
        // decides the timer.
        feed_chunks(rx, Bytes(wire.begin(), wire.begin() + end), {end - 1}, false, &last);
        EXPECT_TRUE(last.debug_timer_on) << "cut after " << end << " bytes";
        // Once a frame has begun the retry count is 3, however far the frame got.
        EXPECT_EQ(rx.debug_retry_count, 3);
    }
}

// Concatenates byte vectors in the order given.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Whether a frame is asked for again depends on the bytes alone, not on how
// the reads cut them: a damaged frame, or one of a length its type cannot
// have, is owed a repeat request whatever follows it, until a good frame
// takes its place. Bytes that merely end in A5h 5Ah are no frame.
TEST(DebugReceiver, RepeatOwedWhateverTheReadsAreCut) {
    using K = ReceiveEventKind;
    const Bytes start = from_hex("A5 5A");
    Bytes damaged = debug_frame(0, from_hex("01 02"));
    damaged.back() ^= 0xFF;
    const Bytes misfit = debug_frame(3, Bytes(20, 0x44));  // an EEPROM block has 512 bytes
    const Bytes good = debug_frame(0, from_hex("12 34"));
    const Bytes text = from_hex("4F 4B 0D 0A");
    struct Case {
        const char* what;
        Bytes wire;
        std::vector<K> frames;
        bool timer_on;
    };
    // After a damaged or misfit frame the timer stays on even when only text follows; a good frame
    // after a misfit turns it off, and a lone AAh after the start pair turns it on without any
    // frame event.
    const Case cases[] = {
        {"damaged, then text", joined({start, damaged, text}), {K::DebugFrameBadCheck}, true},
        {"misfit, then text", joined({start, misfit, text}), {K::DebugFrameDropped}, true},
        {"misfit, then good",
         joined({start, misfit, start, good}),
         {K::DebugFrameDropped, K::DebugFrame},
         false},
        {"good, then damaged",
         joined({start, good, start, damaged}),
         {K::DebugFrame, K::DebugFrameBadCheck},
         true},
        {"text ending in the start bytes", joined({text, start}), {}, false},
        {"start bytes, then no frame", joined({start, text}), {}, false},
        {"a frame's first byte", joined({text, start, from_hex("AA")}), {}, true},
    };
    // Each wire is checked under every chunking with a fresh state, so events and timer flag must
    // depend on the bytes alone.
    for (const Case& c : cases) {
        for (const auto& cuts : chunkings(c.wire.size())) {
            ReceiveState rx = terminal_state();
            ReceiveResult last;
            std::vector<K> frames;
            for (const ReceiveEvent& e : feed_chunks(rx, c.wire, cuts, false, &last))
                if (e.kind != K::TerminalBytes) frames.push_back(e.kind);
            EXPECT_EQ(frames, c.frames) << c.what << ", " << describe(cuts);
            EXPECT_EQ(last.debug_timer_on, c.timer_on) << c.what << ", " << describe(cuts);
        }
    }
}

TEST(DebugReceiver, ARepeatRequestSettlesWhatWasOwed) {
    // Inverting the last byte, the sum, damages the frame without touching its length.
    Bytes damaged = debug_frame(0, from_hex("01 02"));
    damaged.back() ^= 0xFF;
    ReceiveState rx = terminal_state();
    ReceiveResult last;
    feed_chunks(rx, joined({from_hex("A5 5A"), damaged}), {}, false, &last);
    ASSERT_TRUE(last.debug_timer_on);
    // drop_debug_frame settles the repeat that was owed; text bytes after it do not turn the timer
    // back on.
    drop_debug_frame(rx);
    feed_chunks(rx, from_hex("4F 4B"), {}, false, &last);
    EXPECT_FALSE(last.debug_timer_on) << "only bytes that begin a frame wake the timer again";

    // A frame cut off by the tick is not finished by the bytes after it.
    const Bytes good = debug_frame(0, from_hex("12 34"));
    // Nine bytes of the good frame arrive, then drop_debug_frame cuts it off.
    feed_chunks(rx, joined({from_hex("A5 5A"), Bytes(good.begin(), good.begin() + 9)}), {});
    drop_debug_frame(rx);
    // The remaining bytes come out only as terminal bytes, and the timer stays off.
    const auto events = feed_chunks(rx, Bytes(good.begin() + 9, good.end()), {}, false, &last);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ReceiveEventKind::TerminalBytes);
    EXPECT_FALSE(last.debug_timer_on);
}

TEST(DebugReceiver, EachFrameTypeHasItsLengths) {
    // Builds a zero-filled frame of 17 + data bytes with only the type byte set; the length bytes
    // stay zero, so these checks rest on the vector's size and type.
    const auto frame = [](std::uint8_t type, int data) {
        Bytes f(17 + static_cast<std::size_t>(data));
        f[3] = type;
        return f;
    };
    EXPECT_TRUE(debug_frame_fits(frame(0, 0)));
    EXPECT_TRUE(debug_frame_fits(frame(0, 128)));
    // Type 0 takes up to 128 data bytes; one more fails.
    EXPECT_FALSE(debug_frame_fits(frame(0, 129)));
    EXPECT_TRUE(debug_frame_fits(frame(1, 256)));
    // For type 1, 256 data bytes fit and 255 do not.
    EXPECT_FALSE(debug_frame_fits(frame(1, 255)));
    EXPECT_TRUE(debug_frame_fits(frame(2, 1024)));
    EXPECT_FALSE(debug_frame_fits(frame(2, 1025)));
    EXPECT_TRUE(debug_frame_fits(frame(3, 512)));
    EXPECT_FALSE(debug_frame_fits(frame(3, 20)));
    // Type 9 with 3 data bytes fits as well.
    EXPECT_TRUE(debug_frame_fits(frame(9, 3)));
}

TEST(DebugReceiver, DamagedFrameRestartsTheHuntAtOnce) {
    // The damaged frame is type 3 with 4 data bytes and an inverted sum.
    Bytes bad = debug_frame(3, Bytes(4, 0x20));
    bad.back() ^= 0xFF;
    const Bytes good = debug_frame(0, Bytes(3, 0x55));
    Bytes wire = from_hex("A5 5A");
    wire.insert(wire.end(), bad.begin(), bad.end());
    // bad_end marks where the damaged frame ends, used both as a cut and to feed the damaged frame
    // alone.
    const std::size_t bad_end = wire.size();
    wire.insert(wire.end(), {0xA5, 0x5A});
    wire.insert(wire.end(), good.begin(), good.end());
    // The repeat follows in the same read or in a later one.
    for (const std::vector<std::size_t>& cuts :
         {std::vector<std::size_t>{}, std::vector<std::size_t>{bad_end}}) {
        ReceiveState rx = terminal_state();
        ReceiveResult last;
        std::vector<ReceiveEventKind> kinds;
        for (const ReceiveEvent& e : feed_chunks(rx, wire, cuts, false, &last))
            if (e.kind != ReceiveEventKind::TerminalBytes) kinds.push_back(e.kind);
        // Whether the good frame follows in the same read or the next, the damaged one is reported
        // first and the good one second, and the good frame leaves the timer off.
        ASSERT_EQ(kinds.size(), 2u);
        EXPECT_EQ(kinds[0], ReceiveEventKind::DebugFrameBadCheck);
        EXPECT_EQ(kinds[1], ReceiveEventKind::DebugFrame);
        EXPECT_FALSE(last.debug_timer_on);
    }
    // Alone, the damaged frame leaves the timer running for the repeat.
    ReceiveState rx = terminal_state();
    ReceiveResult last;
    feed_chunks(rx, Bytes(wire.begin(), wire.begin() + bad_end), {}, false, &last);
    EXPECT_TRUE(last.debug_timer_on);
    // A damaged debug frame leaves reply_count at 0 and sync1_seen false.
    EXPECT_EQ(rx.reply_count, 0);
    EXPECT_FALSE(rx.sync1_seen);
}

TEST(DebugReceiver, FramesBackToBackInOneReadAreAllFound) {
    Bytes wire;
    // Three frames of types 0, 1 and 2 with 8, 256 and 8 data bytes, each behind its own start
    // pair, all in one read.
    for (const auto& [type, size] :
         {std::pair<std::uint8_t, std::size_t>{0, 8}, {1, 256}, {2, 8}}) {
        const Bytes frame = debug_frame(type, Bytes(size, type));
        wire.insert(wire.end(), {0xA5, 0x5A});
        wire.insert(wire.end(), frame.begin(), frame.end());
    }
    ReceiveState rx = terminal_state();
    int found = 0;
    for (const ReceiveEvent& e : feed_chunks(rx, wire, {}))
        found += e.kind == ReceiveEventKind::DebugFrame;
    // Every frame in the read is found, not only the first.
    EXPECT_EQ(found, 3);
}

TEST(DebugReceiver, LengthsThatLieAreDropped) {
    // Three frame heads whose length fields cannot be right; each gives two events, the second a
    // DebugFrameDropped.
    for (const char* wire : {"A5 5A AA 00 05 00", "A5 5A AA 04 4C 00", "A5 5A AA 00 00 00"}) {
        ReceiveState rx = terminal_state();
        const auto events = feed_chunks(rx, from_hex(wire), {});
        ASSERT_EQ(events.size(), 2u) << wire;
        EXPECT_EQ(events[1].kind, ReceiveEventKind::DebugFrameDropped) << wire;
        EXPECT_EQ(rx.reply_count, 0);
        EXPECT_FALSE(rx.sync1_seen);
    }
    // The longest frame (1099 bytes) still passes.
    const Bytes longest = debug_frame(9, Bytes(1099 - 17, 0x33));
    Bytes wire = from_hex("A5 5A");
    wire.insert(wire.end(), longest.begin(), longest.end());
    wire.insert(wire.end(), 200, 0x00);  // more bytes in the same read
    ReceiveState rx = terminal_state();
    const auto events = feed_chunks(rx, wire, {});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, ReceiveEventKind::DebugFrame);
}

TEST(TerminalRings, FullRingCountsButDoesNotStore) {
    ReceiveState rx = terminal_state();
    // With write at 100 and read at 103, positions 100 and 101 take bytes and 102 stays empty,
    // since the write position may not reach the read position.
    rx.terminal_ring.write_position = 100;
    rx.terminal_ring.read_position = 103;  // room for two more bytes
    feed_chunks(rx, from_hex("01 02 03 04"), {});
    // All four bytes are counted in received_count though only two are stored.
    EXPECT_EQ(rx.terminal_ring.received_count, 4);
    EXPECT_EQ(rx.terminal_ring.write_position, 102);
    EXPECT_EQ(rx.terminal_ring.data[101], 0x02);
    EXPECT_EQ(rx.terminal_ring.data[102], 0x00);

    // Wrapping: position 244999 is followed by 0; with read at 0 it is full.
    rx = terminal_state();
    // Starting two short of the end, 0Ah is stored and write_position stops at kRingPositions - 1,
    // because the next position after it is 0, where reading stands.
    rx.terminal_ring.write_position = kRingPositions - 2;
    rx.terminal_ring.read_position = 0;
    feed_chunks(rx, from_hex("0A 0B 0C"), {});
    EXPECT_EQ(rx.terminal_ring.data[kRingPositions - 2], 0x0A);
    EXPECT_EQ(rx.terminal_ring.write_position, kRingPositions - 1);
    EXPECT_EQ(rx.terminal_ring.data[kRingPositions], 0x00) << "index 245000 is never written";
}

TEST(TerminalRings, FullCaptureKeepsTheNewestByteLast) {
    ReceiveState rx = terminal_state();
    // Here the write position reaches the last slot and stays there; the newest byte overwrites
    // that slot, so 01h sits at kRingPositions - 2 and 04h, not 02h, ends up at the end.
    rx.compare_ring.write_position = kRingPositions - 2;
    feed_chunks(rx, from_hex("01 02 03 04"), {});
    EXPECT_EQ(rx.compare_ring.data[kRingPositions - 2], 0x01);
    EXPECT_EQ(rx.compare_ring.write_position, kRingPositions - 1);
    EXPECT_EQ(rx.compare_ring.data[kRingPositions - 1], 0x04);
    // The same bytes also go to the terminal ring, starting from 0.
    EXPECT_EQ(rx.terminal_ring.write_position, 4) << "the terminal ring is separate";
}

TEST(ReceiveHelpers, ModeSwitchDropsAHalfAssembledFrame) {
    // A boot-loader reply cut off after its length field, then a switch.
    const Bytes head = from_hex("68 00 14 50 01 01");
    // A boot-loader reply whose length says 20 bytes stops after six; switching to either other
    // mode must throw those bytes away and clear every ready and error flag.
    for (const ReceiveMode next : {ReceiveMode::Demo, ReceiveMode::Terminal}) {
        ReceiveState rx = boot_state();
        feed_chunks(rx, head, {});
        ASSERT_GT(rx.reply_count, 0);
        set_receive_mode(rx, next);
        EXPECT_EQ(receive_mode(rx), next);
        EXPECT_EQ(rx.reply_count, 0);
        EXPECT_FALSE(rx.reply_ready || rx.demo_reply_ready || rx.reply_error);
    }
    // A DemoFrame cut off, then back to the boot loader: the rest of it and
    // a whole reply after it yield only that reply.
    ReceiveState rx = demo_state();
    feed_chunks(rx, from_hex("5A A5 00 08"), {});
    set_receive_mode(rx, ReceiveMode::BootLoader);
    // ISP_receive_enabled is set again after the switch, before boot bytes are fed.
    rx.ISP_receive_enabled = true;
    // The length 14h is 20: four header bytes, 14 data bytes, the sum and 16h, the sum being
    // byte_sum over the first 18 bytes kept to eight bits.
    Bytes reply = from_hex("68 00 14 50");
    reply.insert(reply.end(), 14, 0x01);
    reply.push_back(static_cast<std::uint8_t>(byte_sum(reply.data(), reply.size()) & 0xFF));
    reply.push_back(0x16);
    // The first four bytes would finish the demo frame begun before the switch; in boot-loader
    // mode they must raise no event, so only the reply after them is reported.
    Bytes wire = from_hex("B0 01 B7 16");
    wire.insert(wire.end(), reply.begin(), reply.end());
    const auto events = feed_chunks(rx, wire, {});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ReceiveEventKind::BootReply);
    EXPECT_FALSE(rx.demo_reply_ready);
}

TEST(ReceiveHelpers, LinkResetKeepsTheBytes) {
    ReceiveState rx = boot_state();
    Bytes reply = from_hex("68 00 14 50");
    reply.insert(reply.end(), 14, 0x01);
    reply.push_back(static_cast<std::uint8_t>(byte_sum(reply.data(), reply.size()) & 0xFF));
    reply.push_back(0x16);
    ASSERT_EQ(reply.size(), 20u);
    feed_chunks(rx, reply, {});
    ASSERT_TRUE(rx.reply_ready);
    int count = 0;
    // copy_reply_frame returns a 2101-byte copy here with count set to the reply's 20 bytes, the
    // end byte at index 19.
    const Bytes copy = copy_reply_frame(rx, count);
    EXPECT_EQ(copy.size(), 2101u);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(copy[19], 0x16);

    // The reset clears the count and the ready flag but leaves the buffer, so the code byte is
    // still at index 3.
    reset_receive_state(rx);
    EXPECT_EQ(rx.reply_count, 0);
    EXPECT_FALSE(rx.reply_ready);
    EXPECT_EQ(rx.reply_buffer[3], 0x50) << "a reset keeps the bytes";
}

}  // namespace
}  // namespace vrq
