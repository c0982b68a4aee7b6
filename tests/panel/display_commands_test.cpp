// SPDX-License-Identifier: MIT
// The display's report transport: command reports (F0) with their sequence numbers and
// time stamps, frame reports (F2), and the one writer's checks.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "panel/display_sender.hpp"
#include "panel_test_support.hpp"

namespace torvane {
namespace {

using testing::hex;
using testing::MemoryPanel;
using testing::reports_of;

// Three distinct bytes, so a test can see exactly where the sender writes the stamp in each
// command.
constexpr TimeStamp STAMP{0xA1, 0xB2, 0xC3};

// Every test here gets a sender with a fixed time source, writing to an in-memory panel for
// destination 33 BB.
class DisplayTransport : public ::testing::Test {
protected:
    DisplayTransport() { sender.set_time_source([] { return STAMP; }); }

    // A command of n bytes: dest, then bytes counting up from 2 (so stamp bytes stand out).
    static Bytes command_of(std::size_t n) {
        Bytes c(n);
        c[0] = 0x33;
        c[1] = 0xBB;
        // Byte i holds i, so the last byte of a 17-byte command is 16, which the 56/57 test
        // checks.
        for (std::size_t i = 2; i < n; ++i) c[i] = static_cast<std::uint8_t>(i);
        return c;
    }

    SessionState session;
    std::shared_ptr<MemoryPanel> panel = std::make_shared<MemoryPanel>();
    Mutex hid_lock;
    // The sender shares the session, the panel and the lock with the test; its destination is
    // given outright.
    DirectHidDisplaySender sender{session, panel, hid_lock, DestId{0x33, 0xBB}};
};

TEST_F(DisplayTransport, EmptyCommandListWritesNothingAndKeepsTheCounter) {
    sender.send_display_commands({});
    EXPECT_EQ(panel->written_count(), 0u);
    EXPECT_EQ(sender.counter(), 0);
}

TEST_F(DisplayTransport, SingleCommandGivesOneStampedReport) {
    const Bytes cmd = display_command(sender.dest(), "1E01");
    ASSERT_EQ(cmd, hex("33 BB 00 00 1E 01 00 00 00 00 00 00 00 00 00 00 00"));
    sender.send_display_commands({cmd});
    const auto reports = reports_of(*panel);
    ASSERT_EQ(reports.size(), 1u);
    // Report head: F0, 00, sequence number 1, then 0x11 = 17 command bytes; the command follows
    // with the stamp in its bytes 8..10, zero-padded to 64.
    Bytes expected = hex("F0 00 01 11  33 BB 00 00 1E 01 00 00 A1 B2 C3 00 00 00 00 00 00");
    expected.resize(64, 0);
    EXPECT_EQ(reports[0], expected);
}

// A report holds up to 56 command bytes after its 4-byte head: 40 + 16 = 56 fills one report,
// while 40 + 17 = 57 spills one byte into a second report whose length byte is 1.
TEST_F(DisplayTransport, StreamsOf56And57Bytes) {
    sender.send_display_commands({command_of(40), command_of(16)});
    auto reports = reports_of(*panel);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0][3], 56);
    // The head and 56 command bytes end at byte 60, so bytes 60..63 are padding.
    EXPECT_EQ(std::vector<std::uint8_t>(reports[0].begin() + 60, reports[0].end()), Bytes(4, 0));

    panel->clear_written();
    sender.send_display_commands({command_of(40), command_of(17)});
    reports = reports_of(*panel);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0][3], 56);
    EXPECT_EQ(reports[1][3], 1);
    EXPECT_EQ(reports[1][4], 16);  // the last byte of the second command
    EXPECT_EQ(Bytes(reports[1].begin() + 5, reports[1].end()), Bytes(59, 0));
}

TEST_F(DisplayTransport, CommandsFlowAcrossReportsAndAllShareTheStamp) {
    // The second command's stamp bytes (stream offsets 58..60) straddle the report boundary.
    const Bytes a = command_of(50);
    const Bytes b = command_of(70);
    sender.send_display_commands({a, b});
    const auto reports = reports_of(*panel);
    // The second command begins at stream offset 50, so its stamp at 58..60 falls on both sides of
    // the 56-byte boundary.
    ASSERT_EQ(reports.size(), 3u);  // 120 bytes: 56 + 56 + 8
    Bytes expected;
    for (Bytes c : {a, b}) {
        // The expected stream is the two commands with the stamp written into bytes 8..10 of each.
        c[8] = STAMP[0], c[9] = STAMP[1], c[10] = STAMP[2];
        expected.insert(expected.end(), c.begin(), c.end());
    }
    EXPECT_EQ(testing::command_stream(reports), expected);
    EXPECT_EQ(reports[2][3], 8);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i][0], 0xF0);
        EXPECT_EQ(reports[i][1], 0x00);
        // Within one call the reports are numbered 1, 2, 3 with no gaps.
        EXPECT_EQ(reports[i][2], i + 1);
    }
}

TEST_F(DisplayTransport, EachCallTakesItsOwnStamp) {
    int calls = 0;
    // The counting time source shows the stamp is read once per call: both commands of the first
    // call carry 1, and the second call carries 2.
    sender.set_time_source([&] { return TimeStamp{static_cast<std::uint8_t>(++calls), 0, 0}; });
    sender.send_display_commands({command_of(17), command_of(17)});
    sender.send_display_commands({command_of(17)});
    const auto reports = reports_of(*panel);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(calls, 2);
    // Offset 4 skips the report head; 4 + 17 + 8 is the second command's stamp in the same report.
    EXPECT_EQ(reports[0][4 + 8], 1);
    EXPECT_EQ(reports[0][4 + 17 + 8], 1);
    EXPECT_EQ(reports[1][4 + 8], 2);
}

// A successful call advances the counter by its reports plus one, so the second call's report is
// 3, not 2.
TEST_F(DisplayTransport, SuccessiveCallsSkipOneSequenceNumber) {
    sender.send_display_commands({command_of(17)});
    sender.send_display_commands({command_of(17)});
    const auto reports = reports_of(*panel);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0][2], 1);
    EXPECT_EQ(reports[1][2], 3);
}

TEST_F(DisplayTransport, SequenceNumberAfter255Is0) {
    // 127 calls at two numbers each reach 254; the three reports then take 255, wrap to 0, then 1.
    for (int i = 0; i < 127; ++i) sender.send_display_commands({command_of(17)});  // two numbers each
    ASSERT_EQ(sender.counter(), 254);
    panel->clear_written();
    sender.send_display_commands({command_of(150)});  // three reports
    const auto reports = reports_of(*panel);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0][2], 255);
    EXPECT_EQ(reports[1][2], 0);
    EXPECT_EQ(reports[2][2], 1);
}

// Layout: destination, two zeros, the two code bytes, seven zeros, then the payload length at
// index 13 (here 8), three zeros and the payload.
TEST_F(DisplayTransport, FullCommandLaysOutDestHeaderAndPayload) {
    const Bytes payload = hex("00 00 00 00 80 02 E0 01");
    EXPECT_EQ(display_command(sender.dest(), "1001", payload),
              hex("33 BB 00 00 10 01 00 00 00 00 00 00 00 08 00 00 00 00 00 00 00 80 02 E0 01"));
    // The font data head carries no length of its own.
    EXPECT_EQ(display_command(sender.dest(), "0701"), hex("33 BB 00 00 07 01 00 00 00 00 00 00 00"));
    // An unknown command code is refused rather than given a guessed head.
    EXPECT_THROW(display_command(sender.dest(), "9901"), InvalidValueError);
}

// A frame report carries 63 data bytes after its F2 byte, so 1008 = 16 × 63 bytes fill exactly 16
// reports.
TEST_F(DisplayTransport, FrameStreamOf1008BytesIs16FullReports) {
    Bytes stream(1008);
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<std::uint8_t>(i * 7 + 1);
    sender.send_cdu_display_bytes(stream);
    const auto reports = reports_of(*panel);
    ASSERT_EQ(reports.size(), 16u);
    for (const Bytes& r : reports) {
        ASSERT_EQ(r.size(), 64u);
        EXPECT_EQ(r[0], 0xF2);
    }
    EXPECT_EQ(testing::frame_stream(reports), stream);
}

// 1009 = 16 × 63 + 1, so the 17th report holds one data byte and then zeros.
TEST_F(DisplayTransport, FrameStreamOf1009BytesPadsThe17thReport) {
    Bytes stream(1009, 0x5A);
    sender.send_cdu_display_bytes(stream);
    const auto reports = reports_of(*panel);
    ASSERT_EQ(reports.size(), 17u);
    Bytes last(64, 0);
    last[0] = 0xF2;
    last[1] = 0x5A;
    EXPECT_EQ(reports[16], last);
    EXPECT_EQ(sender.counter(), 0);  // frames carry no sequence number
}

// An empty frame stream yields no reports at all, not one report of padding.
TEST_F(DisplayTransport, EmptyFrameStreamWritesNothing) {
    sender.send_cdu_display_bytes({});
    EXPECT_EQ(panel->written_count(), 0u);
}

// A write result of 0 raises IoError on the first report and abandons the rest of that frame.
TEST_F(DisplayTransport, WriteOfZeroBytesEndsTheFrame) {
    panel->set_write_result(0);
    try {
        sender.force_blank_display();
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "hid.write returned 0 bytes");
    }
    EXPECT_EQ(panel->written_count(), 1u);  // the rest of the frame is not attempted

    panel->set_write_result(-1);
    panel->clear_written();
    // Once the panel's write result is back at -1, the failure has left nothing behind: the blank
    // frame goes out as all 16 reports.
    sender.force_blank_display();  // the next frame goes out whole
    EXPECT_EQ(panel->written_count(), 16u);
}

// The failing report had already taken number 1, and the extra skip that a successful call adds is
// not applied.
TEST_F(DisplayTransport, FailedCommandWriteKeepsTheCounterItReached) {
    panel->set_write_result(0);
    EXPECT_THROW(sender.send_display_commands({command_of(150)}), IoError);
    EXPECT_EQ(panel->written_count(), 1u);
    EXPECT_EQ(sender.counter(), 1);
}

// A closed panel surfaces as the not-open InvalidValueError and an unplugged one as IoError; the
// sender passes both on without wrapping them.
TEST_F(DisplayTransport, DeviceErrorsPassThroughUnchanged) {
    panel->close();
    try {
        sender.force_blank_display();
        FAIL() << "no error";
    } catch (const InvalidValueError& e) {
        EXPECT_TRUE(is_not_open_error(e));
    }
    auto gone = std::make_shared<MemoryPanel>();
    // Built without a destination argument; only its error on an unplugged panel is checked.
    DirectHidDisplaySender other(session, gone, hid_lock);
    gone->unplug();
    EXPECT_THROW(other.force_blank_display(), IoError);
}

// Without an explicit destination, the sender takes it from session.device.dest when it is built.
TEST_F(DisplayTransport, DestDefaultsToTheConfiguredPanel) {
    session.device.dest.store(DestId{0x34, 0xBB});
    DirectHidDisplaySender defaulted(session, panel, hid_lock);
    EXPECT_EQ(defaulted.dest(), (DestId{0x34, 0xBB}));
    EXPECT_EQ(defaulted.clear_commands().front()[0], 0x34);  // the commands it makes carry it
}

// Byte 0 is millisecond / 4, byte 1 is second × 3, byte 2 is minute: 999 / 4 = 249 and 59 × 3 =
// 177.
TEST(TimeStampBytes, QuarterMillisecondsTripleSecondsAndMinutes) {
    EXPECT_EQ(time_bytes_from({}), (TimeStamp{0, 0, 0}));
    EXPECT_EQ(time_bytes_from({.minute = 59, .second = 59, .millisecond = 999}), (TimeStamp{249, 177, 59}));
    // Second 60 gives 180, outside the 0..177 range of ordinary seconds, and 3 ms / 4 rounds down
    // to 0.
    EXPECT_EQ(time_bytes_from({.minute = 7, .second = 60, .millisecond = 3}), (TimeStamp{0, 180, 7}));  // a leap second
    // The date and the hour do not reach the stamp.
    EXPECT_EQ(time_bytes_from({2026, 12, 17, 23, 7, 60, 3}), (TimeStamp{0, 180, 7}));
}

// Without a time source of its own the sender stamps its commands with the local time.
TEST(TimeStampBytes, CommandsAreStampedWithTheTimeOfDay) {
    SessionState session;
    auto panel = std::make_shared<MemoryPanel>();
    Mutex hid_lock;
    DirectHidDisplaySender sender{session, panel, hid_lock, DestId{0x33, 0xBB}};
    sender.send_display_commands({display_command(sender.dest(), "1E01")});
    const auto reports = reports_of(*panel);
    ASSERT_EQ(reports.size(), 1u);
    // Report offsets 12..14 are the 4-byte head plus the stamp's offsets 8..10 in the command.
    const std::uint8_t quarter_ms = reports[0][12], triple_s = reports[0][13], minute = reports[0][14];
    EXPECT_LE(quarter_ms, 249);
    // The real clock is unknown, so only the ranges and the multiple of 3 can be checked.
    EXPECT_EQ(triple_s % 3, 0);
    EXPECT_LE(triple_s, 177);
    EXPECT_LE(minute, 59);
}

}  // namespace
}  // namespace torvane
