// SPDX-License-Identifier: MIT
// The display's start-up against the in-memory panel (pauses recorded, not slept), the
// font payload loader, the welcome and blank screens, and the display's stop.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "log_capture.hpp"
#include "panel/display_sender.hpp"
#include "panel_test_support.hpp"

namespace torvane {
namespace {

using testing::hex;
using testing::LogCapture;
using testing::MemoryPanel;
using testing::reports_of;

// Destination used by every start-up and font test here; it is the first two bytes of every
// command.
constexpr DestId PFP3N{0x31, 0xBB};

// The initialisation sequence written out from the panel's protocol tables.
Bytes expected_init_stream(DestId d) {
    // Builds a command: destination, two zero bytes, the 13-byte head, then any payload.
    auto cmd = [&](std::string_view head13_hex, const Bytes& payload = {}) {
        Bytes c{d[0], d[1], 0, 0};
        const Bytes head = hex(head13_hex);
        c.insert(c.end(), head.begin(), head.end());
        c.insert(c.end(), payload.begin(), payload.end());
        return c;
    };
    Bytes s;
    auto add = [&](const Bytes& c) { s.insert(s.end(), c.begin(), c.end()); };
    add(cmd("1E 01 00 00 00 00 00 00 00 00 00 00 00"));
    add(cmd("18 01 00 00 00 00 00 00 00 08 00 00 00", hex("32 00 13 00 0E 00 18 00")));
    const char* palette[] = {"00 00 00 FF", "00 A5 FF FF", "FF FF FF FF", "FF FF 00 FF", "3D FF 00 FF", "FF 63 FF FF",
                             "00 00 FF FF", "00 FF FF FF", "FF 99 00 FF", "77 77 77 FF", "5E 73 79 FF"};
    // One 19 01 entry command with a 14-byte payload: kind, zero, four value bytes, the entry
    // number and seven zeros.
    auto entry = [&](int kind, const Bytes& value, int number) {
        Bytes p{static_cast<std::uint8_t>(kind), 0};
        p.insert(p.end(), value.begin(), value.end());
        p.insert(p.end(), {static_cast<std::uint8_t>(number), 0, 0, 0, 0, 0, 0, 0});
        add(cmd("19 01 00 00 00 00 00 00 00 0E 00 00 00", p));
    };
    // Entries are numbered 2 through 28: two of kind 1, eleven palette colours of kind 2, the same
    // eleven of kind 3, and three of kind 4.
    entry(1, hex("01 00 00 00"), 2);
    entry(1, hex("02 00 00 00"), 3);
    for (int i = 0; i < 11; ++i) entry(2, hex(palette[i]), 4 + i);
    for (int i = 0; i < 11; ++i) entry(3, hex(palette[i]), 15 + i);
    for (int i = 0; i < 3; ++i) entry(4, Bytes{static_cast<std::uint8_t>(i), 0, 0, 0}, 26 + i);
    // Together with the first two commands and the last one, this gives 31 commands: sizes 17, 25,
    // 27 × 31, 18 and 17, which total 914 bytes.
    add(cmd("1A 01 00 00 00 00 00 00 00 01 00 00 00", hex("02")));
    add(cmd("1C 01 00 00 00 00 00 00 00 00 00 00 00"));
    return s;
}

// Six commands of 18, 17, 21, 21, 25 and 17 bytes, 119 bytes in all.
Bytes expected_clear_stream(DestId d) {
    Bytes s;
    auto add = [&](std::string_view rest) {
        s.insert(s.end(), {d[0], d[1], 0, 0});
        const Bytes b = hex(rest);
        s.insert(s.end(), b.begin(), b.end());
    };
    add("04 01 00 00 00 00 00 00 00 01 00 00 00 0E");
    add("03 01 00 00 00 00 00 00 00 00 00 00 00");
    add("12 01 00 00 00 00 00 00 00 04 00 00 00 FF 06 07 0D");
    add("13 01 00 00 00 00 00 00 00 04 00 00 00 FF 06 07 0D");
    add("10 01 00 00 00 00 00 00 00 08 00 00 00 00 00 00 00 80 02 E0 01");
    add("03 01 00 00 00 00 00 00 00 00 00 00 00");
    return s;
}

// Walks a stream of concatenated commands by their sizes and zeroes bytes 8..10 of each, so the
// comparison ignores the stamp.
Bytes unstamped(Bytes stream, const std::vector<std::size_t>& command_sizes) {
    std::size_t at = 0;
    for (std::size_t n : command_sizes) {
        stream[at + 8] = stream[at + 9] = stream[at + 10] = 0;
        at += n;
    }
    return stream;
}

class DisplayStartup : public ::testing::Test {
protected:
    DisplayStartup() {
        // Instead of sleeping, records each pause with the number of reports already written, so
        // tests can place it.
        sender.set_sleep([this](double s) { pauses.push_back({s, panel->written_count()}); });
        sender.set_time_source([] { return TimeStamp{0x10, 0x20, 0x30}; });
        // The test font container, base64-encoded in lines, replaces the payload the sender would
        // otherwise load.
        sender.use_font_payload(testing::base64_lines(testing::font_container()));
    }

    struct Pause {
        double seconds;
        std::size_t after_reports;
    };

    SessionState session;
    std::shared_ptr<MemoryPanel> panel = std::make_shared<MemoryPanel>();
    Mutex hid_lock;
    DirectHidDisplaySender sender{session, panel, hid_lock, PFP3N};
    std::vector<Pause> pauses;
};

TEST_F(DisplayStartup, SendsFontsInitAndClearAs462NumberedReports) {
    LogCapture logs(session.status, false);
    sender.start();
    const auto reports = reports_of(*panel);
    // Report indices: 0 large head, 1..220 large data, 221 small head, 222..441 small data,
    // 442..458 init, 459..461 clear.
    ASSERT_EQ(reports.size(), 462u);

    // Each of the six calls skips one number after its reports, which leaves gaps at 2, 223, 225,
    // 190 and 208, with a wrap from 255 to 0 in the small data.
    std::vector<int> expected_numbers{1};
    for (int n = 3; n <= 222; ++n) expected_numbers.push_back(n);
    expected_numbers.push_back(224);
    for (int n = 226; n <= 255; ++n) expected_numbers.push_back(n);
    for (int n = 0; n <= 189; ++n) expected_numbers.push_back(n);
    for (int n = 191; n <= 207; ++n) expected_numbers.push_back(n);
    for (int n = 209; n <= 211; ++n) expected_numbers.push_back(n);
    std::vector<int> numbers;
    for (const Bytes& r : reports) {
        ASSERT_EQ(r.size(), 64u);
        ASSERT_EQ(r[0], 0xF0);
        numbers.push_back(r[2]);
    }
    EXPECT_EQ(numbers, expected_numbers);

    // First report: the whole large font description, stamped.
    Bytes first = hex("F0 00 01 2A");
    Bytes head{0x31, 0xBB};
    const Bytes body = testing::font_head_body(1);
    head.insert(head.end(), body.begin(), body.end());
    // The stamp sits at offsets 8..10 of the head like any command.
    head[8] = 0x10, head[9] = 0x20, head[10] = 0x30;
    first.insert(first.end(), head.begin(), head.end());
    first.resize(64, 0);
    EXPECT_EQ(reports[0], first);

    // The large font's data begins in the report numbered 3.
    EXPECT_EQ(reports[1][2], 3);
    // Report index 1 opens the large data with code 07 01 after the destination.
    EXPECT_EQ(Bytes(reports[1].begin() + 4, reports[1].begin() + 10), hex("31 BB 00 00 07 01"));

    // Initialisation (17 reports) and clear (3 reports) carry exactly their tables.
    const std::vector<Bytes> init_reports(reports.begin() + 442, reports.begin() + 459);
    const std::vector<Bytes> clear_reports(reports.begin() + 459, reports.end());
    // These are the sizes unstamped needs to find each command's stamp; they match the 31 commands
    // of expected_init_stream.
    std::vector<std::size_t> init_sizes{17, 25};
    init_sizes.insert(init_sizes.end(), 27, 31);
    init_sizes.insert(init_sizes.end(), {18, 17});
    const Bytes init_stream = testing::command_stream(init_reports);
    ASSERT_EQ(init_stream.size(), 914u);
    EXPECT_EQ(unstamped(init_stream, init_sizes), expected_init_stream(PFP3N));
    const Bytes clear_stream = testing::command_stream(clear_reports);
    ASSERT_EQ(clear_stream.size(), 119u);
    EXPECT_EQ(unstamped(clear_stream, {18, 17, 21, 21, 25, 17}), expected_clear_stream(PFP3N));
    // The clear commands carry the time source's stamp; unstamped only hid it for the comparison.
    EXPECT_EQ(clear_stream[8], 0x10);

    EXPECT_TRUE(sender.started());
    const auto lines = logs.lines();
    // With debug off, only the font credit line and the ready line are logged.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("[CDU] "));
    EXPECT_NE(lines[0].find("DejaVu Sans Mono"), std::string::npos);
    EXPECT_NE(lines[0].find("Bitstream Vera"), std::string::npos);
    EXPECT_EQ(lines[1], "[CDU] ready");
}

TEST_F(DisplayStartup, PausesFallBetweenTheCalls) {
    sender.start();
    std::vector<double> seconds;
    std::vector<std::size_t> after;
    for (const auto& p : pauses) seconds.push_back(p.seconds), after.push_back(p.after_reports);
    // Pauses: 0.3 s before the first write, 0.05 s after each font head, 0.2 s after each font's
    // data, and 0.1 s after init and after clear.
    EXPECT_EQ(seconds, (std::vector<double>{0.3, 0.05, 0.2, 0.05, 0.2, 0.1, 0.1}));
    EXPECT_EQ(after, (std::vector<std::size_t>{0, 1, 221, 222, 442, 459, 462}));
}

TEST_F(DisplayStartup, SequencesHaveTheirSizes) {
    const auto init = sender.pfp_init_commands();
    const auto clear = sender.clear_commands();
    std::size_t init_bytes = 0, clear_bytes = 0;
    for (const auto& c : init) init_bytes += c.size();
    for (const auto& c : clear) clear_bytes += c.size();
    EXPECT_EQ(init.size(), 31u);
    EXPECT_EQ(init_bytes, 914u);
    EXPECT_EQ(clear.size(), 6u);
    EXPECT_EQ(clear_bytes, 119u);
}

TEST_F(DisplayStartup, FramesWaitForTheStartUp) {
    // Before start, line and welcome frames are dropped; force_blank_display still writes its 16
    // frame reports.
    sender.send_lines({"HELLO"}, nullptr);
    sender.show_welcome_screen("1.59");
    EXPECT_EQ(panel->written_count(), 0u);
    sender.force_blank_display();  // the blank frame goes out regardless
    EXPECT_EQ(panel->written_count(), 16u);
    EXPECT_EQ(testing::frame_stream(reports_of(*panel)), display_to_bytes(make_blank_display()));
}

TEST_F(DisplayStartup, SendLinesAfterStartSendsTheEncodedFrame) {
    sender.start();
    panel->clear_written();
    LogCapture logs(session.status, true);
    const std::vector<std::string> lines{"ABC"};
    sender.send_lines(lines, nullptr);
    const auto reports = reports_of(*panel);
    ASSERT_EQ(reports.size(), 16u);
    // The frame must equal the encoding of the same lines with a null second argument and 'w'.
    EXPECT_EQ(testing::frame_stream(reports), display_to_bytes(lines_to_display_cells(lines, nullptr, 'w')));
    EXPECT_TRUE(logs.contains("[CDU] direct HID frame sent"));
}

TEST_F(DisplayStartup, WriteFailureStopsTheStartUpAndFramesStayOff) {
    // The very first report, the font head, fails, so started stays false and later frames are
    // dropped.
    panel->set_write_result(0);
    EXPECT_THROW(sender.start(), IoError);
    EXPECT_EQ(panel->written_count(), 1u);
    EXPECT_FALSE(sender.started());
    panel->set_write_result(-1);
    panel->clear_written();
    sender.send_lines({"X"}, nullptr);
    EXPECT_EQ(panel->written_count(), 0u);
}

TEST_F(DisplayStartup, WelcomeScreenShowsNameVersionAndCredits) {
    sender.start();
    panel->clear_written();
    std::vector<double> waited;
    sender.set_sleep([&](double s) { waited.push_back(s); });
    // The welcome screen is held for the given 3.0 seconds through the sender's sleep.
    sender.show_welcome_screen("1.59", 3.0);
    EXPECT_EQ(waited, std::vector<double>{3.0});
    const Bytes stream = testing::frame_stream(reports_of(*panel));

    // Decode the frame back into rows of text with their format values.
    std::vector<std::string> rows(14);
    // Decodes cells one by one and groups them into rows of 24 by the cell index.
    std::vector<std::vector<int>> values(14);
    std::size_t pos = 0;
    for (int i = 0; i < FMC_CELLS; ++i) {
        testing::DecodedCell cell;
        ASSERT_TRUE(testing::decode_cell(stream, pos, cell));
        rows[i / 24] += cell.utf8;
        values[i / 24].push_back(cell.value);
    }
    EXPECT_EQ(rows[3], "        Torvane         ");
    EXPECT_EQ(rows[5], "      BRIDGE v1.59      ");
    // Colours cycle c, g, y, w, m over "Torvane".
    EXPECT_EQ(std::vector<int>(values[3].begin() + 8, values[3].begin() + 15),
              (std::vector<int>{99, 132, 231, 66, 165, 99, 132}));
    // g, c, w, y over "BRIDGE v1.59"; the space is white.
    EXPECT_EQ(std::vector<int>(values[5].begin() + 6, values[5].begin() + 13),
              (std::vector<int>{132, 99, 66, 231, 132, 99, 66}));

    // Strips spaces at both ends; an all-space row becomes empty.
    auto trimmed = [](const std::string& s) {
        const auto b = s.find_first_not_of(' ');
        return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
    };
    EXPECT_FALSE(trimmed(rows[8]).empty());
    EXPECT_NE(rows[8].find("Torvane"), std::string::npos);
    EXPECT_NE(rows[11].find("DejaVu"), std::string::npos);
    EXPECT_NE(rows[12].find("DejaVu"), std::string::npos);
    EXPECT_NE(rows[12].find("Bitstream"), std::string::npos);
    // The credits span the full width: row 11 has text in column 0 and row 12 in column 23.
    EXPECT_NE(rows[11][0], ' ');   // row 11 starts in column 0
    EXPECT_NE(rows[12][23], ' ');  // row 12 ends in the last column
    for (int col = 0; col < 24; ++col) {
        // Font credits are small and white (66 + 363), spaces are large white.
        const int v11 = values[11][col], v12 = values[12][col];
        // A small white cell is 66 + 363 = 429; only spaces may keep the large white value 66.
        EXPECT_TRUE(v11 == 429 || (v11 == 66 && rows[11][col] == ' ')) << col;
        EXPECT_TRUE(v12 == 429 || (v12 == 66 && rows[12][col] == ' ')) << col;
    }
    // Every row other than 3, 5, 8, 11 and 12 must be blank.
    for (int r : {0, 1, 2, 4, 6, 7, 9, 10, 13}) EXPECT_EQ(trimmed(rows[r]), "") << "row " << r;
}

// After start, stop sends one blank frame and leaves started true.
TEST_F(DisplayStartup, StopBlanksTheScreenOnceMore) {
    sender.start();
    panel->clear_written();
    sender.stop();
    EXPECT_EQ(testing::frame_stream(reports_of(*panel)), display_to_bytes(make_blank_display()));
    EXPECT_TRUE(sender.started());  // stop does not reset the start-up
}

// A closed panel makes stop a silent no-op, even with debug logging on.
TEST_F(DisplayStartup, StopAfterCloseIsSilent) {
    LogCapture logs(session.status, true);
    panel->close();
    EXPECT_NO_THROW(sender.stop());
    EXPECT_TRUE(logs.lines().empty());
}

// An unplugged panel's error is swallowed either way; it appears in the log only when debug is on.
TEST_F(DisplayStartup, StopLogsOtherErrorsAtDebugLevel) {
    panel->unplug();
    {
        LogCapture quiet(session.status, false);
        EXPECT_NO_THROW(sender.stop());
        EXPECT_TRUE(quiet.lines().empty());
    }
    LogCapture logs(session.status, true);
    EXPECT_NO_THROW(sender.stop());
    EXPECT_EQ(logs.lines(), std::vector<std::string>{"[CDU] shutdown error: IOError: write error: device disconnected"});
}

// ---- Font payload -------------------------------------------------------------------------

std::string font_error_of(std::string_view payload) {
    try {
        load_font_commands(payload, PFP3N);
    } catch (const FontError& e) {
        return e.what();
    }
    return "no error";
}

TEST(FontPayload, LoadsSectionsWithTheDestinationInFront) {
    // The payload gives four named sections, each command prefixed with the destination; heads use
    // code 06 01 and data uses 07 01.
    const auto fonts = load_font_commands(testing::base64_lines(testing::font_container()), PFP3N);
    ASSERT_EQ(fonts.size(), 4u);
    EXPECT_EQ(fonts.at("large_head").size(), 1u);
    EXPECT_EQ(fonts.at("large_data").size(), 23u);
    EXPECT_EQ(fonts.at("small_head").size(), 1u);
    EXPECT_EQ(fonts.at("small_data").size(), 23u);
    for (const char* s : {"large_head", "small_head"})
        for (const Bytes& c : fonts.at(s)) EXPECT_EQ(Bytes(c.begin(), c.begin() + 6), hex("31 BB 00 00 06 01"));
    for (const char* s : {"large_data", "small_data"})
        for (const Bytes& c : fonts.at(s)) EXPECT_EQ(Bytes(c.begin(), c.begin() + 6), hex("31 BB 00 00 07 01"));
    // Byte 17 holds the font number: 2 for the small font.
    EXPECT_EQ(fonts.at("small_head")[0][17], 2);  // the font number
    EXPECT_EQ(fonts.at("large_data")[22].size(), 365u);
}

TEST(FontPayload, EveryFaultIsAFontErrorNamingTheCause) {
    const Bytes good = testing::font_container();
    Bytes bad_header = good;
    // Changing the fifth container byte is enough to fail the header check.
    bad_header[4] = '2';
    Bytes extra = good;
    extra.push_back(0);
    // 100 bytes end inside the first command body and 49 bytes end inside a size field; both count
    // as a truncated command.
    const Bytes cut(good.begin(), good.begin() + 100);     // inside the first data body
    const Bytes cut_size(good.begin(), good.begin() + 49);  // inside a size field
    // Five bytes are kept, with no sections after them.
    const Bytes no_sections(good.begin(), good.begin() + 5);
    const std::string prefix = "Embedded MCDU font could not be loaded: ";

    EXPECT_EQ(font_error_of(testing::base64_lines(bad_header)), prefix + "ValueError: invalid font payload header");
    EXPECT_EQ(font_error_of(testing::base64_lines(extra)), prefix + "ValueError: unexpected trailing font data");
    EXPECT_EQ(font_error_of(testing::base64_lines(cut)), prefix + "ValueError: truncated font command");
    EXPECT_EQ(font_error_of(testing::base64_lines(cut_size)), prefix + "ValueError: truncated font command");
    EXPECT_TRUE(font_error_of(testing::base64_lines(no_sections)).starts_with(prefix + "ValueError: truncated"));
    // An empty payload decodes to no bytes, so it fails at the header.
    EXPECT_EQ(font_error_of(""), prefix + "ValueError: invalid font payload header");

    std::string invalid = testing::base64_lines(good);
    // '*' is outside the base64 alphabet.
    invalid[10] = '*';
    EXPECT_TRUE(font_error_of(invalid).starts_with(prefix + "ValueError: invalid base64"));
    std::string padded = testing::base64_lines(good);
    padded.back() = '=';  // replaces the final line break: length no longer a multiple of 4
    EXPECT_TRUE(font_error_of(padded).starts_with(prefix + "ValueError: invalid base64"));
}

// A bad payload is found when start loads the fonts, before any write, so nothing is sent and
// started stays false.
TEST_F(DisplayStartup, FontErrorsFailBeforeAnythingIsSent) {
    Bytes extra = testing::font_container();
    extra.push_back(0);
    std::string invalid = testing::base64_lines(testing::font_container());
    // '!' is outside the base64 alphabet.
    invalid[3] = '!';
    // The third payload is well-formed base64 that is too short to be a font container.
    for (const std::string& payload : {testing::base64_lines(extra), invalid, std::string("UEZQRjE=")}) {
        LogCapture logs(session.status, false);
        sender.use_font_payload(payload);
        EXPECT_THROW(sender.start(), FontError);
        EXPECT_EQ(panel->written_count(), 0u);
        EXPECT_FALSE(sender.started());
        EXPECT_FALSE(logs.contains("[CDU] ready"));
    }
}

}  // namespace
}  // namespace torvane

namespace torvane {
namespace {

TEST(EmbeddedFont, PayloadLoadsWithTheLayoutOfBothFonts) {
    // An empty embedded payload would make every later check here meaningless, so the test stops
    // at once.
    ASSERT_FALSE(EMBEDDED_PFP_FONT_PAYLOAD_B64.empty()) << "the build embedded no font payload";
    const auto fonts = load_embedded_font_commands(PFP3N);
    // Sizes as sent: the 2-byte destination plus the stored body.
    const std::vector<std::size_t> data_sizes = [] {
        // A full chunk's command is a 29-byte head plus 512 glyph bytes = 541; the last is 29 +
        // 336 = 365; 2 of each count is the destination.
        std::vector<std::size_t> s(22, 2 + 539);
        s.push_back(2 + 363);
        return s;
    }();
    auto sizes = [&](const char* section) {
        std::vector<std::size_t> out;
        for (const Bytes& c : fonts.at(section)) out.push_back(c.size());
        return out;
    };
    EXPECT_EQ(sizes("large_head"), std::vector<std::size_t>{42});
    EXPECT_EQ(sizes("small_head"), std::vector<std::size_t>{42});
    EXPECT_EQ(sizes("large_data"), data_sizes);
    EXPECT_EQ(sizes("small_data"), data_sizes);

    for (std::uint8_t font : {1, 2}) {
        const Bytes& head = fonts.at(font == 1 ? "large_head" : "small_head")[0];
        // 42 bytes: the head with length 0x19 = 25 at index 13, the font number in bytes 17..20,
        // then 21 fixed bytes.
        Bytes expected = hex("31 BB 00 00 06 01 00 00 00 00 00 00 00 19 00 00 00");
        expected.insert(expected.end(), {font, 0, 0, 0});
        const Bytes rest = hex("17 00 20 00 64 00 00 00 74 00 00 00 00 00 00 00 69 2D 00 00 00");
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(head, expected) << "font " << int(font);

        // The data chunks follow one another through the 11,600-byte glyph table.
        const auto& data = fonts.at(font == 1 ? "large_data" : "small_data");
        Bytes table;
        for (std::size_t i = 0; i < data.size(); ++i) {
            const Bytes& c = data[i];
            const std::uint32_t chunk = i < 22 ? 512 : 336;
            EXPECT_EQ(Bytes(c.begin(), c.begin() + 6), hex("31 BB 00 00 07 01"));
            // Little-endian fields: index 13 is 12 + chunk, index 21 is the table offset i × 512,
            // index 25 is the chunk size; glyph bytes start at 29.
            EXPECT_EQ(c[13] | (c[14] << 8), static_cast<int>(12 + chunk));
            EXPECT_EQ(c[17], font);
            EXPECT_EQ(c[21] | (c[22] << 8), static_cast<int>(i * 512));
            EXPECT_EQ(c[25] | (c[26] << 8), static_cast<int>(chunk));
            table.insert(table.end(), c.begin() + 29, c.end());
        }
        // 22 × 512 + 336 = 11,600 bytes.
        ASSERT_EQ(table.size(), 11600u);
        // Record 33 is "A" (U+0041), record 95 the degree sign, 110 onwards code 0.
        EXPECT_EQ(Bytes(table.begin() + 33 * 100, table.begin() + 33 * 100 + 4), hex("41 00 00 00"));
        EXPECT_EQ(Bytes(table.begin() + 95 * 100, table.begin() + 95 * 100 + 4), hex("B0 00 00 00"));
        EXPECT_EQ(Bytes(table.begin() + 110 * 100, table.end()), Bytes(600, 0));
    }
}

// With the real payload, start-up also writes 462 reports; the no-op sleep skips the real pauses.
TEST(EmbeddedFont, StartUpWithTheEmbeddedPayload) {
    SessionState session;
    auto panel = std::make_shared<MemoryPanel>();
    Mutex hid_lock;
    DirectHidDisplaySender sender(session, panel, hid_lock, PFP3N);
    sender.set_sleep([](double) {});
    LogCapture logs(session.status, false);
    sender.start();
    EXPECT_EQ(panel->written_count(), 462u);
    EXPECT_TRUE(sender.started());
}

}  // namespace
}  // namespace torvane
