// SPDX-License-Identifier: MIT
// The panel's checks and decoding against hand-built report streams.

#include <gtest/gtest.h>

#include "core/format_value.hpp"
#include "core/panel_decoder.hpp"
#include "report_builder.hpp"

namespace torvane::vpanel {
namespace {

using namespace testing;
// The destination the fixture's decoder answers to; reports built for {0x31, 0xBB} differ from it
// in the first byte, so this decoder must reject them.
constexpr DestId PFP7{0x33, 0xBB};

// Each test gets a fresh decoder with a session already begun. `counter` is the sender's sequence
// counter, shared by every pack_call in one test so that numbering carries on from call to call as
// it would on the wire.
class DecoderTest : public ::testing::Test {
protected:
    PanelDecoder decoder{PFP7};
    std::uint8_t counter = 0;

    // A session must be begun before reports are accepted; the sequence test shows that this
    // resets the expected first sequence number to 1.
    void SetUp() override { decoder.begin_session(); }
    void send(const std::vector<Report>& reports) {
        for (const Report& r : reports) decoder.accept(r);
    }
    // Sends the six start-up calls back to back, so the decoder has both fonts and its
    // initialisation before any frame arrives.
    void start_up() { send(flatten(startup_calls(PFP7, counter))); }
    std::string row_text(int row) const {
        std::string s;
        // The display is row-major, so cell (row, c) is at row * COLUMNS + c. The cast to char is
        // only meaningful for ASCII cells.
        for (int c = 0; c < COLUMNS; ++c) s += static_cast<char>(decoder.display()[static_cast<std::size_t>(row * COLUMNS + c)].ch);
        return s;
    }
    // Joins the recent violation messages so that a failing expectation prints them.
    std::string violations() const {
        std::string all;
        for (const auto& v : decoder.violations().recent()) all += v + "\n";
        return all;
    }
};

// The table shows the marker arithmetic: a white cell is 0x42, and adding 1 (0x43) or 2 (0x44)
// makes it the first-cell or last-cell marker. Green follows the same pattern, with 0x84 plain and
// 0x85 first, and so does 720 plain with 722 last.
TEST(FormatValue, DecodesTheTellingEncodings) {
    struct Case {
        int value;
        char letter;
        bool inverse, small;
        FrameMarker marker;
    };
    const Case cases[] = {
        {0x43, 'w', false, false, FrameMarker::first}, {0x42, 'w', false, false, FrameMarker::none},
        {0x44, 'w', false, false, FrameMarker::last},  {0x84, 'g', false, false, FrameMarker::none},
        {0x85, 'g', false, false, FrameMarker::first}, {0x5D, 'w', true, false, FrameMarker::none},
        {0x1CE, 'c', false, true, FrameMarker::none},  {0x1C8, 'w', true, true, FrameMarker::none},
        {0x108, 'o', false, false, FrameMarker::none}, {0, 'a', false, false, FrameMarker::none},
        {720, 'k', true, true, FrameMarker::none},     {722, 'k', true, true, FrameMarker::last},
        {297, 'e', false, false, FrameMarker::none},
    };
    for (const Case& c : cases) {
        auto info = decode_format_value(c.value);
        ASSERT_TRUE(info) << c.value;
        EXPECT_EQ(info->letter, c.letter) << c.value;
        EXPECT_EQ(info->inverse, c.inverse) << c.value;
        EXPECT_EQ(info->small, c.small) << c.value;
        EXPECT_EQ(info->marker, c.marker) << c.value;
    }
    // Values in the gaps and past the top of the encoding must give an empty optional, not a
    // guessed cell.
    for (int bad : {33, 33 + 363, 6, 369, 726, 1000, 0x2FF}) EXPECT_FALSE(decode_format_value(bad)) << bad;
}

// Start-up is 1 + 220 + 1 + 220 + 17 + 3 = 462 command reports, one per report rather than per
// command.
TEST_F(DecoderTest, ValidStartUpLoadsBothFontsWithoutViolations) {
    EXPECT_FALSE(decoder.ready());
    start_up();
    EXPECT_EQ(decoder.violations().count(), 0u) << violations();
    EXPECT_TRUE(decoder.ready());
    for (int font : {LARGE_FONT, SMALL_FONT}) {
        const Font& f = decoder.font(font);
        ASSERT_TRUE(f.complete);
        EXPECT_EQ(f.glyphs.size(), 110u);
        EXPECT_EQ(f.glyphs.at(U'A'), test_glyph(U'A'));
        EXPECT_EQ(f.glyphs.at(U'\u2588'), test_glyph(U'\u2588'));
    }
    DecoderStats s = decoder.stats();
    EXPECT_EQ(s.command_reports, 462u);
    ASSERT_EQ(s.calls.size(), 6u);
    // Each row is {first_seq, last_seq, reports} for one call. pack_call numbers the reports and
    // then skips one number, so call 2 starts at 3. Call 4 starts at 226 and the 8-bit counter
    // wraps: 226 + 219 = 445, and 445 - 256 = 189. Call 5 therefore starts at 191.
    const int expected[6][3] = {{1, 1, 1}, {3, 222, 220}, {224, 224, 1}, {226, 189, 220}, {191, 207, 17}, {209, 211, 3}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(s.calls[i].first_seq, expected[i][0]) << i;
        EXPECT_EQ(s.calls[i].last_seq, expected[i][1]) << i;
        EXPECT_EQ(s.calls[i].reports, expected[i][2]) << i;
    }
}

TEST_F(DecoderTest, FrameWithMarkersDecodesEveryCell) {
    start_up();
    // The display has 336 cells, and each ASCII cell takes three bytes (two format bytes and one
    // character), which gives 1008 bytes. The four special cells below add 1 + 2 + 2 bytes of
    // UTF-8 in total, making 1013 bytes, so a seventeenth report is needed.
    Display d = text_display({"", "", "  HELLO"}, 'g');
    d[0] = Cell{U'\u00B0', 'c', true, false};       // first cell, multi-byte
    d[24] = Cell{U'X', 'w', false, true};           // inverse
    d[335] = Cell{U'\u2588', 'm', false, false};    // last cell, three bytes
    d[100] = Cell{U'\u2190', 'r', true, true};      // small inverse arrow
    Bytes stream = encode_frame(d);
    ASSERT_GT(stream.size(), 1008u);  // multi-byte characters straddle report borders
    auto reports = frame_reports(stream);
    ASSERT_EQ(reports.size(), 17u);
    send(reports);
    EXPECT_EQ(decoder.violations().count(), 0u) << violations();
    // The whole display must round-trip cell for cell, including colour, inverse and small flags.
    EXPECT_EQ(decoder.display(), d);
    EXPECT_EQ(row_text(2), "  HELLO                 ");
    EXPECT_EQ(decoder.stats().frames, 1u);
}

// A blank frame is 336 cells of three bytes each. Cell i starts at byte 3i, so byte 0 is the first
// cell's low format byte (0x42 + 1), byte 3 is the second cell's plain 0x42, and byte 1005 (= 3 *
// 335) is the last cell's 0x42 + 2.
TEST_F(DecoderTest, BlankFrameIsExactlySixteenReports) {
    start_up();
    Bytes stream = encode_frame(blank_display());
    ASSERT_EQ(stream.size(), 1008u);
    EXPECT_EQ(stream[0], 0x43);
    EXPECT_EQ(stream[3], 0x42);
    EXPECT_EQ(stream[1005], 0x44);
    send(frame_reports(stream));
    EXPECT_EQ(decoder.violations().count(), 0u) << violations();
    EXPECT_EQ(decoder.stats().frames, 1u);
}

TEST_F(DecoderTest, InterleavedFramesAreDetectedAndTheWholeFrameWins) {
    start_up();
    auto a = frame_reports(encode_frame(text_display({"FRAME A"})));
    auto b = frame_reports(encode_frame(text_display({"FRAME B"})));
    // Builds the wire order: the first eight reports of A, then all of B, then the rest of A. Only
    // B arrives as an unbroken frame.
    std::vector<Report> wire(a.begin(), a.begin() + 8);
    wire.insert(wire.end(), b.begin(), b.end());
    wire.insert(wire.end(), a.begin() + 8, a.end());
    send(wire);
    EXPECT_GE(decoder.violations().count(), 1u);
    EXPECT_LE(decoder.violations().count(), 2u) << violations();  // one per broken frame, not per report
    EXPECT_NE(violations().find("interleaved"), std::string::npos) << violations();
    EXPECT_EQ(row_text(0).substr(0, 7), "FRAME B");
    // Only B counts as a frame; neither half of A may be drawn.
    EXPECT_EQ(decoder.stats().frames, 1u);

    // The next whole frame is accepted again without complaint.
    auto before = decoder.violations().count();
    send(frame_reports(encode_frame(text_display({"FRAME C"}))));
    EXPECT_EQ(decoder.violations().count(), before);
    EXPECT_EQ(row_text(0).substr(0, 7), "FRAME C");
}

TEST_F(DecoderTest, BrokenFramesAreViolations) {
    start_up();
    struct Case {
        const char* name;
        void (*breaker)(Bytes& stream, std::vector<Report>& reports);
    };
    // Byte 3i is cell i's low format byte and byte 3i + 1 is its high byte. So s[30] += 2 gives
    // cell 10 a last-cell marker, and s[301] sets cell 100's high byte to 5, putting its value far
    // above any valid encoding. The stray byte makes a 1009-byte stream, which spills into a
    // seventeenth, nearly empty report.
    const Case cases[] = {
        {"no first-cell marker", [](Bytes& s, std::vector<Report>& r) { --s[0]; r = frame_reports(s); }},
        {"no last-cell marker", [](Bytes& s, std::vector<Report>& r) { s[1005] -= 2; r = frame_reports(s); }},
        {"marker on an inner cell", [](Bytes& s, std::vector<Report>& r) { s[30] += 2; r = frame_reports(s); }},
        {"non-zero padding", [](Bytes& s, std::vector<Report>& r) {
             s.push_back(0x41);  // one stray byte after the last cell
             r = frame_reports(s);
         }},
        {"frame cut short", [](Bytes&, std::vector<Report>& r) { r.pop_back(); }},
        {"wrong report size", [](Bytes&, std::vector<Report>& r) { r[3].pop_back(); }},
        {"undecodable colour", [](Bytes& s, std::vector<Report>& r) { s[301] = 0x05; r = frame_reports(s); }},
    };
    for (const Case& c : cases) {
        Bytes stream = encode_frame(text_display({"BROKEN"}));
        std::vector<Report> reports = frame_reports(stream);
        // A breaker either edits the byte stream and rebuilds the reports, or damages the reports
        // directly.
        c.breaker(stream, reports);
        auto before = decoder.violations().count();
        send(reports);
        // A following good frame resynchronises; a cut frame is noticed by it.
        send(frame_reports(encode_frame(text_display({"GOOD"}))));
        // The count is checked only after the good frame, since a frame cut short is noticed only
        // when the next frame's first-cell marker arrives.
        EXPECT_GT(decoder.violations().count(), before) << c.name;
        EXPECT_EQ(row_text(0).substr(0, 4), "GOOD") << c.name;
    }
}

// Violations of the report layer alone (the repeated test command is a fault of its own).
std::uint64_t report_violations(const PanelDecoder& d) {
    std::uint64_t n = 0;
    // A prefix test: rfind at position 0 matches only messages that begin with "command report:".
    for (const auto& v : d.violations().recent()) n += v.rfind("command report:", 0) == 0;
    return n;
}

TEST_F(DecoderTest, SequenceNumberFaultsAreDetected) {
    struct Case {
        const char* name;
        // Each entry is sent as its own one-report call, so after a normal call the next number is
        // expected two higher.
        std::vector<int> seqs;  // sequence numbers of successive one-report calls / reports
        std::uint64_t violations;
    };
    const Case cases[] = {
        {"first report must be 1", {2}, 1},
        {"calls two apart are fine", {1, 3, 5}, 0},
        {"one apart after a short report", {1, 2}, 1},
        {"three apart", {1, 4}, 1},
        {"repeated number", {1, 1}, 1},
        {"wraps after 255", {253, 255, 1}, 1},  // only the start is wrong
    };
    for (const Case& c : cases) {
        PanelDecoder d(PFP7);
        d.begin_session();
        for (int seq : c.seqs) {
            // pack_call pre-increments the counter, so starting at seq - 1 makes the single report
            // carry seq.
            std::uint8_t counter = static_cast<std::uint8_t>(seq - 1);
            auto r = pack_call({command(PFP7, 0x1E, {})}, counter);
            d.accept(r[0]);
        }
        EXPECT_EQ(report_violations(d), c.violations) << c.name;
    }
    // A new session starts counting at 1 again.
    PanelDecoder d(PFP7);
    d.begin_session();
    std::uint8_t counter = 0;
    d.accept(pack_call({command(PFP7, 0x1E, {})}, counter)[0]);
    // Beginning a new session must reset the expectation, so a second report numbered 1 is not a
    // repeated number.
    d.begin_session();
    counter = 0;
    d.accept(pack_call({command(PFP7, 0x1E, {})}, counter)[0]);
    EXPECT_EQ(report_violations(d), 0u);
}

TEST_F(DecoderTest, CommandReportFaultsAreDetected) {
    struct Case {
        const char* name;
        void (*breaker)(Report&);
    };
    // Command bytes start at report byte 4. So r[4] is the destination's first byte, r[8] the
    // code, r[9] the command's fixed 0x01, r[12] the first time-stamp byte (normally 100), and
    // r[17] the low byte of the payload length. An empty 0x1E command is 17 bytes, so 17 is the
    // only correct byte count.
    const Case cases[] = {
        {"byte count 0", [](Report& r) { r[3] = 0; }},
        {"byte count 57", [](Report& r) { r[3] = 57; }},
        {"non-zero padding", [](Report& r) { r[60] = 1; }},
        {"byte 1 set", [](Report& r) { r[1] = 1; }},
        {"other destination", [](Report& r) { r[4] = 0x31; }},
        {"byte 5 not 01", [](Report& r) { r[9] = 0x02; }},
        {"unknown code", [](Report& r) { r[8] = 0x55; }},
        {"wrong length field", [](Report& r) { r[17] = 5; }},
        {"implausible time stamp", [](Report& r) { r[12] = 250; }},
        {"too short", [](Report& r) { r.resize(63); }},
    };
    for (const Case& c : cases) {
        PanelDecoder d(PFP7);
        d.begin_session();
        std::uint8_t counter = 0;
        Report r = pack_call({command(PFP7, 0x1E, {})}, counter)[0];
        c.breaker(r);
        d.accept(r);
        EXPECT_GE(d.violations().count(), 1u) << c.name;
    }
}

TEST_F(DecoderTest, CommandCutAtTheEndOfItsCallIsDetected) {
    std::uint8_t seq = 0;
    auto reports = pack_call(init_commands(PFP7), seq);
    // Dropping the last report leaves the final initialisation command incomplete. It can only be
    // detected when the next call begins, so the decoder must not become ready.
    reports.pop_back();  // the call's last report never arrives
    send(reports);
    send(pack_call(clear_commands(PFP7), seq));
    EXPECT_GE(decoder.violations().count(), 1u);
    EXPECT_FALSE(decoder.ready());
}

TEST_F(DecoderTest, FontChunksOutOfOrderAreRejected) {
    Bytes table = glyph_table(test_glyph);
    auto data = font_data(PFP7, LARGE_FONT, table);
    // Swaps the 0x07 commands for offsets 1536 and 2048, so the chunks arrive out of offset order.
    std::swap(data[3], data[4]);
    send(pack_call(font_description(PFP7, LARGE_FONT), counter));
    send(pack_call(data, counter));
    EXPECT_GE(decoder.violations().count(), 1u);
    EXPECT_FALSE(decoder.font(LARGE_FONT).complete);
}

TEST_F(DecoderTest, LightMessagesSetLedsAndBacklights) {
    const struct {
        int type;
        int led;  // index in LED_NAMES
    } leds[] = {{7, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}};
    for (auto l : leds) {
        decoder.accept(light_message(PFP7, l.type, 1));
        EXPECT_EQ(decoder.lights().leds[static_cast<std::size_t>(l.led)], 1) << LED_NAMES[static_cast<std::size_t>(l.led)];
    }
    decoder.accept(light_message(PFP7, 5, 0));
    // Only LED index 3, driven by type 5, was switched back off.
    EXPECT_EQ(decoder.lights().leds, (std::array<int, 5>{1, 1, 1, 0, 1}));
    decoder.accept(light_message(PFP7, 1, 180));
    decoder.accept(light_message(PFP7, 0, 191));
    EXPECT_EQ(decoder.lights().screen_backlight, 180);
    EXPECT_EQ(decoder.lights().key_backlight, 191);
    EXPECT_EQ(decoder.violations().count(), 0u) << violations();

    Report wrong_dest = light_message(DestId{0x31, 0xBB}, 1, 10);
    Report long_one = light_message(PFP7, 1, 10);
    long_one.resize(64);
    Report bad_fixed = light_message(PFP7, 1, 10);
    bad_fixed[6] = 0x48;
    Report bad_type = light_message(PFP7, 2, 1);
    Report bad_led = light_message(PFP7, 7, 2);
    // Each malformed message must raise exactly one violation: wrong destination, an over-long
    // report, a changed fixed byte, an unused type, and an LED value other than 0 or 1. The
    // unchanged backlight of 180 shows that the bad type-1 messages were not applied.
    for (const Report& r : {wrong_dest, long_one, bad_fixed, bad_type, bad_led}) decoder.accept(r);
    EXPECT_EQ(decoder.violations().count(), 5u) << violations();
    EXPECT_EQ(decoder.lights().screen_backlight, 180);
}

TEST_F(DecoderTest, PowerOffForgetsFontsDisplayAndLights) {
    start_up();
    send(frame_reports(encode_frame(text_display({"SHOWN"}))));
    decoder.accept(light_message(PFP7, 7, 1));
    decoder.power_off();
    EXPECT_FALSE(decoder.ready());
    EXPECT_FALSE(decoder.font(LARGE_FONT).complete);
    EXPECT_EQ(decoder.display(), blank_display());
    EXPECT_EQ(decoder.lights(), Lights{});
}

TEST_F(DecoderTest, OtherModelsAnswerToTheirOwnDestination) {
    // This decoder takes the start-up for {0x31, 0xBB} without violations, while the fixture's
    // decoder must reject a single command sent to that same destination.
    PanelDecoder pfp3n(dest_for_product(0xBB3D));
    pfp3n.begin_session();
    std::uint8_t seq = 0;
    for (const Report& r : flatten(startup_calls(DestId{0x31, 0xBB}, seq))) pfp3n.accept(r);
    EXPECT_EQ(pfp3n.violations().count(), 0u);
    EXPECT_TRUE(pfp3n.ready());
    seq = 0;
    decoder.accept(pack_call({command(DestId{0x31, 0xBB}, 0x1E, {})}, seq)[0]);
    EXPECT_EQ(decoder.violations().count(), 1u);
}

}  // namespace
}  // namespace torvane::vpanel
