// SPDX-License-Identifier: MIT
#include "core/display_commands.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace torvane::vpanel {

namespace {

// Both readers index the vector without bounds checks; the fixed payload lengths enforced by
// CommandReportChecker (25 bytes for 06, 14 for 19) cover the offsets read here.
std::uint32_t u32le(const std::vector<std::uint8_t>& p, std::size_t at) {
    return static_cast<std::uint32_t>(p[at]) | static_cast<std::uint32_t>(p[at + 1]) << 8 |
           static_cast<std::uint32_t>(p[at + 2]) << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24;
}
std::uint16_t u16le(const std::vector<std::uint8_t>& p, std::size_t at) {
    return static_cast<std::uint16_t>(p[at] | p[at + 1] << 8);
}

constexpr std::uint32_t DESCRIPTION_TOTAL = 25 + GLYPH_TABLE_SIZE;  // 11625
// Largest chunk of font data one 07 command may carry.
constexpr std::uint32_t MAX_CHUNK = 512;

// Entry definitions of the initialisation, by entry number 2 to 28: kind and 4 value bytes.
struct InitEntry {
    std::uint16_t kind;
    std::array<std::uint8_t, 4> value;
};
constexpr std::array<std::array<std::uint8_t, 4>, 11> PALETTE = {{
    {0x00, 0x00, 0x00, 0xFF}, {0x00, 0xA5, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00, 0xFF},
    {0x3D, 0xFF, 0x00, 0xFF}, {0xFF, 0x63, 0xFF, 0xFF}, {0x00, 0x00, 0xFF, 0xFF}, {0x00, 0xFF, 0xFF, 0xFF},
    {0xFF, 0x99, 0x00, 0xFF}, {0x77, 0x77, 0x77, 0xFF}, {0x5E, 0x73, 0x79, 0xFF},
}};
// 27 entries, numbered 2 to 28.
constexpr int INIT_ENTRY_COUNT = 27;

// Indexes 0 and 1 are kind 1 with values 1 and 2, indexes 2-12 are kind 2 with PALETTE[0..10],
// indexes 13-23 are kind 3 with the same palette again, and indexes 24-26 are kind 4 with values
// 0-2. Index 15, for example, gives kind 3, PALETTE[2] and entry number 17.
InitEntry expected_init_entry(int index) {  // index 0..26, entry number index + 2
    if (index == 0) return {1, {1, 0, 0, 0}};
    if (index == 1) return {1, {2, 0, 0, 0}};
    if (index < 13) return {2, PALETTE[static_cast<std::size_t>(index - 2)]};
    if (index < 24) return {3, PALETTE[static_cast<std::size_t>(index - 13)]};
    return {4, {static_cast<std::uint8_t>(index - 24), 0, 0, 0}};
}

// These payloads are compared byte for byte with what arrives.
const std::vector<std::uint8_t> LAYOUT_1801 = {0x32, 0x00, 0x13, 0x00, 0x0E, 0x00, 0x18, 0x00};
const std::vector<std::uint8_t> WINDOW_1201 = {0xFF, 0x06, 0x07, 0x0D};
const std::vector<std::uint8_t> AREA_1001 = {0x00, 0x00, 0x00, 0x00, 0x80, 0x02, 0xE0, 0x01};

struct ClearStep {
    std::uint8_t code;
    // The payload points at one of the namespace-level vectors, so it stays valid for the whole
    // program.
    const std::vector<std::uint8_t>* payload;
};
const std::vector<std::uint8_t> NONE = {};
const std::vector<std::uint8_t> ONE_0E = {0x0E};
// The six commands must arrive in exactly this order; only the two 03 steps blank the display.
const std::array<ClearStep, 6> CLEAR_SEQUENCE = {{
    {0x04, &ONE_0E}, {0x03, &NONE}, {0x12, &WINDOW_1201}, {0x13, &WINDOW_1201}, {0x10, &AREA_1001}, {0x03, &NONE},
}};

std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
    return buf;
}

}  // namespace

// Built once when the program starts: the 95 codes 0x20 to 0x7E in order, followed by 15 further
// code points.
const std::array<char32_t, 110> GLYPH_RECORD_ORDER = [] {
    std::array<char32_t, 110> order{};
    for (int i = 0; i < 95; ++i) order[static_cast<std::size_t>(i)] = static_cast<char32_t>(0x20 + i);
    const char32_t specials[15] = {0x00B0, 0x2610, 0x2190, 0x2191, 0x2192, 0x2193, 0x0394, 0x2B21,
                                   0x25C0, 0x25B6, 0x2588, 0x25B2, 0x25BC, 0x25A0, 0x25A1};
    for (int i = 0; i < 15; ++i) order[static_cast<std::size_t>(95 + i)] = specials[i];
    return order;
}();

DisplayCommandInterpreter::DisplayCommandInterpreter(ViolationLog& violations) : violations_(violations) {}

void DisplayCommandInterpreter::violation(const std::string& text) {
    violations_.add("display command: " + text);
}

// Every command is counted. The initialisation codes are handled here, and any other code goes to
// clear_step, where a code that is not in the clear sequence is reported.
void DisplayCommandInterpreter::apply(const DisplayCommand& cmd, Display& display) {
    ++commands_;
    switch (cmd.code) {
        case 0x06: font_description(cmd); return;
        case 0x07: font_data(cmd); return;
        // Starting the initialisation clears the entry count and marks the display as not
        // initialised until 1C arrives.
        case 0x1E:
            if (in_init_) violation("initialisation restarted before it ended");
            in_init_ = true;
            init_entries_ = 0;
            initialised_ = false;
            return;
        case 0x18:
            if (!in_init_) violation("layout command 18 outside the initialisation");
            if (cmd.payload != LAYOUT_1801) violation("layout command 18 carries unexpected values");
            return;
        case 0x19: init_entry(cmd); return;
        case 0x1A:
            if (!in_init_) violation("command 1A outside the initialisation");
            if (cmd.payload != std::vector<std::uint8_t>{0x02}) violation("command 1A carries an unexpected value");
            return;
        case 0x1C:
            if (!in_init_) violation("command 1C without initialisation start");
            if (init_entries_ != INIT_ENTRY_COUNT) {
                violation("initialisation ended after " + std::to_string(init_entries_) + " of 27 entries");
            }
            in_init_ = false;
            initialised_ = true;
            return;
        default: clear_step(cmd, display); return;
    }
}

void DisplayCommandInterpreter::font_description(const DisplayCommand& cmd) {
    const auto& p = cmd.payload;
    std::uint32_t number = u32le(p, 0);
    // A description for any other font number leaves both fonts untouched.
    if (number != LARGE_FONT && number != SMALL_FONT) {
        violation("font description for font " + std::to_string(number));
        return;
    }
    if (u16le(p, 4) != GLYPH_WIDTH || u16le(p, 6) != GLYPH_HEIGHT || u32le(p, 8) != GLYPH_RECORD_SIZE ||
        u32le(p, 12) != GLYPH_RECORD_COUNT || u32le(p, 16) != 0 || u32le(p, 20) != DESCRIPTION_TOTAL || p[24] != 0) {
        // A mismatch is reported, but the font is still reset and marked as described, so its data
        // can follow.
        violation("font " + std::to_string(number) + " description does not describe 116 glyphs of 23x32");
    }
    // Slot 0 holds the large font and slot 1 the small one. Resetting drops any table and glyphs,
    // so a new description starts loading over.
    Font& font = fonts_[number == LARGE_FONT ? 0 : 1];
    font = Font{};
    font.described = true;
}

void DisplayCommandInterpreter::font_data(const DisplayCommand& cmd) {
    const auto& p = cmd.payload;
    // The chunk header is the font number, the byte offset and the chunk length, 4 bytes each and
    // little-endian.
    if (p.size() < 12) {
        violation("font data command shorter than its chunk header");
        return;
    }
    std::uint32_t number = u32le(p, 0);
    std::uint32_t offset = u32le(p, 4);
    std::uint32_t chunk = u32le(p, 8);
    if (p.size() != 12 + static_cast<std::size_t>(chunk)) {
        violation("font data length " + std::to_string(p.size()) + " does not match chunk " + std::to_string(chunk));
        return;
    }
    if (number != LARGE_FONT && number != SMALL_FONT) {
        violation("font data for font " + std::to_string(number));
        return;
    }
    Font& font = fonts_[number == LARGE_FONT ? 0 : 1];
    if (!font.described) {
        violation("font " + std::to_string(number) + " data before its description");
        return;
    }
    if (font.complete) {
        violation("font " + std::to_string(number) + " data after the table was complete");
        return;
    }
    // Chunks must follow one another with no gaps. With a 11600-byte table, 22 chunks of 512 bytes
    // reach offset 11264, and a last chunk of 336 completes the table. Both terms are bounded
    // here, so offset + chunk cannot overflow.
    if (chunk > MAX_CHUNK || offset != font.table.size() || offset + chunk > GLYPH_TABLE_SIZE) {
        violation("font " + std::to_string(number) + " chunk at offset " + std::to_string(offset) + " of " +
                  std::to_string(chunk) + " bytes, expected offset " + std::to_string(font.table.size()));
        return;
    }
    font.table.insert(font.table.end(), p.begin() + 12, p.end());
    // Decoding runs once, when the table reaches exactly full size; after that the font is
    // complete and refuses more data.
    if (font.table.size() == GLYPH_TABLE_SIZE) decode_glyphs(font, static_cast<int>(number));
}

// Each record is a 4-byte code point followed by the bitmap, and records sit GLYPH_RECORD_SIZE
// bytes apart. Records after the 110 listed code points are expected to carry code 0.
void DisplayCommandInterpreter::decode_glyphs(Font& font, int number) {
    int wrong_order = 0;
    int stray_pixels = 0;
    for (int r = 0; r < GLYPH_RECORD_COUNT; ++r) {
        std::size_t at = static_cast<std::size_t>(r * GLYPH_RECORD_SIZE);
        char32_t code = static_cast<char32_t>(u32le(font.table, at));
        char32_t expected = r < static_cast<int>(GLYPH_RECORD_ORDER.size()) ? GLYPH_RECORD_ORDER[static_cast<std::size_t>(r)] : 0;
        if (code != expected) ++wrong_order;
        GlyphBitmap bitmap{};
        std::copy_n(font.table.begin() + static_cast<std::ptrdiff_t>(at + 4), bitmap.size(), bitmap.begin());
        for (int row = 0; row < GLYPH_HEIGHT; ++row) {
            // Each bitmap row is 3 bytes, so bit 0 of the third byte is a 24th column beyond the
            // 23-pixel glyph width.
            if (bitmap[static_cast<std::size_t>(row * 3 + 2)] & 1u) ++stray_pixels;
        }
        // Records with code 0 are not stored, and a repeated code overwrites the earlier glyph.
        if (code != 0) font.glyphs[code] = bitmap;
    }
    if (wrong_order) violation("font " + std::to_string(number) + ": " + std::to_string(wrong_order) + " glyph records out of order");
    if (stray_pixels) violation("font " + std::to_string(number) + ": " + std::to_string(stray_pixels) + " rows use the 24th bit");
    font.complete = true;
}

void DisplayCommandInterpreter::init_entry(const DisplayCommand& cmd) {
    if (!in_init_) {
        violation("entry definition outside the initialisation");
        return;
    }
    const auto& p = cmd.payload;
    // The index is clamped so that entries past the 27th do not read past the table; such entries
    // fail anyway because of the count check in same.
    InitEntry want = expected_init_entry(std::min(init_entries_, INIT_ENTRY_COUNT - 1));
    std::uint32_t number = u32le(p, 6);
    bool same = init_entries_ < INIT_ENTRY_COUNT && u16le(p, 0) == want.kind &&
                std::equal(want.value.begin(), want.value.end(), p.begin() + 2) &&
                number == static_cast<std::uint32_t>(init_entries_ + 2) && u32le(p, 10) == 0;
    if (!same) violation("entry definition " + std::to_string(init_entries_ + 1) + " (entry number " + std::to_string(number) + ") is not the expected one");
    // The count grows even for a wrong entry, so 1C can report how many entries actually arrived.
    ++init_entries_;
}

// clear_position_ runs from 0 to 5 through CLEAR_SEQUENCE. An 04 in the middle of the sequence is
// reported and counted as step 1 of a new run: after 04, 03, 12, a second 04 leaves the position
// at 1. Any other mismatch sends the position back to 0 and the command is not applied.
void DisplayCommandInterpreter::clear_step(const DisplayCommand& cmd, Display& display) {
    const ClearStep& want = CLEAR_SEQUENCE[static_cast<std::size_t>(clear_position_)];
    bool restart = clear_position_ != 0 && cmd.code == CLEAR_SEQUENCE[0].code;
    if (restart) {
        violation("clear sequence restarted after " + std::to_string(clear_position_) + " steps");
        clear_position_ = 0;
    }
    const ClearStep& step = restart ? CLEAR_SEQUENCE[0] : want;
    if (cmd.code != step.code || cmd.payload != *step.payload) {
        violation("command " + hex2(cmd.code) + " where clear step " + std::to_string(clear_position_ + 1) +
                  " (" + hex2(step.code) + ") was expected");
        clear_position_ = 0;
        return;
    }
    // The display is blanked at steps 2 and 6, the two 03 commands.
    if (cmd.code == 0x03) display = blank_display();
    clear_position_ = (clear_position_ + 1) % static_cast<int>(CLEAR_SEQUENCE.size());
    // cleared_ is set when a full run completes and is not cleared again here.
    if (clear_position_ == 0) cleared_ = true;
}

}  // namespace torvane::vpanel
