// SPDX-License-Identifier: MIT
#include "report_builder.hpp"

#include <algorithm>

#include "core/control_commands.hpp"
#include "core/display_commands.hpp"
#include "core/format_value.hpp"

namespace torvane::vpanel::testing {

namespace {
// Little-endian: low byte first.
void put_u16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Little-endian 32-bit value, least significant byte first.
void put_u32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
}  // namespace

Bytes command(DestId dest, std::uint8_t code, const Bytes& payload) {
    // The command header is 13 bytes: destination, two zero bytes, code, 0x01, then seven zero
    // bytes whose bytes 8 to 10 pack_call later fills with the time stamp. The 32-bit payload
    // length follows at bytes 13 to 16, so the payload starts at byte 17.
    Bytes b = {dest.first, dest.second, 0, 0, code, 0x01, 0, 0, 0, 0, 0, 0, 0};
    put_u32(b, static_cast<std::uint32_t>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

std::vector<Report> pack_call(const std::vector<Bytes>& commands, std::uint8_t& counter,
                              std::array<std::uint8_t, 3> stamp) {
    std::vector<Report> reports;
    // An empty call produces no reports and leaves the counter untouched, so no sequence number is
    // skipped.
    if (commands.empty()) return reports;
    Bytes stream;
    // Each command is taken by value, so stamping it does not change the caller's commands.
    for (Bytes c : commands) {
        std::copy(stamp.begin(), stamp.end(), c.begin() + 8);
        stream.insert(stream.end(), c.begin(), c.end());
    }
    // The commands are concatenated and cut into fixed-size chunks, so a command can straddle a
    // report border. Byte 3 carries the chunk length, and only the last report can be short; its
    // tail stays zero.
    for (std::size_t pos = 0; pos < stream.size(); pos += COMMAND_STREAM_BYTES) {
        std::size_t n = std::min(COMMAND_STREAM_BYTES, stream.size() - pos);
        Report r(DISPLAY_REPORT_SIZE, 0);
        r[0] = COMMAND_REPORT_ID;
        // An 8-bit counter, so it wraps from 255 to 0.
        r[2] = ++counter;
        r[3] = static_cast<std::uint8_t>(n);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(pos), n, r.begin() + 4);
        reports.push_back(r);
    }
    ++counter;  // the report begun after the last write is never sent
    return reports;
}

GlyphBitmap test_glyph(char32_t c) {
    GlyphBitmap g{};
    // Blank cells keep an all-zero bitmap.
    if (c == U' ' || c == U'_') return g;
    // A frame around the cell with the code point's low byte as a bar in the middle row.
    for (int x = 0; x < GLYPH_WIDTH; ++x) {
        // Rows are three bytes wide with the leftmost pixel in the top bit. Rows 2 and 29 form the
        // horizontal edges, and columns 1 and 21 the vertical edges.
        for (int y : {2, 29}) g[static_cast<std::size_t>(y * 3 + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    for (int y = 2; y <= 29; ++y) {
        for (int x : {1, 21}) g[static_cast<std::size_t>(y * 3 + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    // Overwrites the middle byte of row 16, which holds pixels 8 to 15; the vertical edges sit in
    // bytes 0 and 2 and are unaffected. For 'A' the byte becomes 0x41.
    g[16 * 3 + 1] = static_cast<std::uint8_t>(c & 0xFF);
    return g;
}

Bytes glyph_table(GlyphBitmap (*glyph_for)(char32_t)) {
    Bytes t;
    for (int r = 0; r < GLYPH_RECORD_COUNT; ++r) {
        // Each record is a 32-bit code point followed by its bitmap. Records beyond
        // GLYPH_RECORD_ORDER get code point 0 and an empty bitmap, so the table always has
        // GLYPH_RECORD_COUNT records.
        char32_t c = r < static_cast<int>(GLYPH_RECORD_ORDER.size()) ? GLYPH_RECORD_ORDER[static_cast<std::size_t>(r)] : 0;
        put_u32(t, c);
        GlyphBitmap g = c ? glyph_for(c) : GlyphBitmap{};
        t.insert(t.end(), g.begin(), g.end());
    }
    return t;
}

std::vector<Bytes> font_description(DestId dest, int font) {
    Bytes p;
    // A 25-byte payload: the font number, then fixed 16- and 32-bit fields and a trailing zero
    // byte.
    put_u32(p, static_cast<std::uint32_t>(font));
    put_u16(p, 23);
    put_u16(p, 32);
    put_u32(p, 100);
    put_u32(p, 116);
    put_u32(p, 0);
    put_u32(p, 11625);
    p.push_back(0);
    return {command(dest, 0x06, p)};
}

std::vector<Bytes> font_data(DestId dest, int font, const Bytes& table) {
    std::vector<Bytes> out;
    // The table goes out in 512-byte chunks in rising offset order, each tagged with font, offset
    // and length; only the last chunk can be shorter.
    for (std::size_t off = 0; off < table.size(); off += 512) {
        std::size_t n = std::min<std::size_t>(512, table.size() - off);
        Bytes p;
        put_u32(p, static_cast<std::uint32_t>(font));
        put_u32(p, static_cast<std::uint32_t>(off));
        put_u32(p, static_cast<std::uint32_t>(n));
        p.insert(p.end(), table.begin() + static_cast<std::ptrdiff_t>(off), table.begin() + static_cast<std::ptrdiff_t>(off + n));
        out.push_back(command(dest, 0x07, p));
    }
    return out;
}

std::vector<Bytes> init_commands(DestId dest) {
    const std::array<std::array<std::uint8_t, 4>, 11> palette = {{
        {0x00, 0x00, 0x00, 0xFF}, {0x00, 0xA5, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00, 0xFF},
        {0x3D, 0xFF, 0x00, 0xFF}, {0xFF, 0x63, 0xFF, 0xFF}, {0x00, 0x00, 0xFF, 0xFF}, {0x00, 0xFF, 0xFF, 0xFF},
        {0xFF, 0x99, 0x00, 0xFF}, {0x77, 0x77, 0x77, 0xFF}, {0x5E, 0x73, 0x79, 0xFF},
    }};
    // The 0x19 entries take consecutive numbers 2 to 28: two of kind 1, eleven palette entries
    // each of kinds 2 and 3, and three of kind 4. With the commands before and after them, this
    // makes 31 commands.
    std::vector<Bytes> out = {command(dest, 0x1E, {}), command(dest, 0x18, {0x32, 0, 0x13, 0, 0x0E, 0, 0x18, 0})};
    auto entry = [&](unsigned kind, std::array<std::uint8_t, 4> value, std::uint32_t number) {
        Bytes p;
        put_u16(p, kind);
        p.insert(p.end(), value.begin(), value.end());
        put_u32(p, number);
        put_u32(p, 0);
        out.push_back(command(dest, 0x19, p));
    };
    entry(1, {1, 0, 0, 0}, 2);
    entry(1, {2, 0, 0, 0}, 3);
    for (std::uint32_t i = 0; i < 11; ++i) entry(2, palette[i], 4 + i);
    for (std::uint32_t i = 0; i < 11; ++i) entry(3, palette[i], 15 + i);
    for (std::uint8_t i = 0; i < 3; ++i) entry(4, {i, 0, 0, 0}, 26u + i);
    out.push_back(command(dest, 0x1A, {0x02}));
    out.push_back(command(dest, 0x1C, {}));
    return out;
}

std::vector<Bytes> clear_commands(DestId dest) {
    // Six commands; 0x03 is sent both before and after the 0x12, 0x13 and 0x10 commands.
    return {command(dest, 0x04, {0x0E}), command(dest, 0x03, {}), command(dest, 0x12, {0xFF, 0x06, 0x07, 0x0D}),
            command(dest, 0x13, {0xFF, 0x06, 0x07, 0x0D}), command(dest, 0x10, {0, 0, 0, 0, 0x80, 0x02, 0xE0, 0x01}),
            command(dest, 0x03, {})};
}

std::vector<std::vector<Report>> startup_calls(DestId dest, std::uint8_t& counter) {
    Bytes table = glyph_table(test_glyph);
    // Each font's description precedes its data, and the counter runs on across all six calls,
    // giving the report counts listed in the header.
    return {
        pack_call(font_description(dest, LARGE_FONT), counter), pack_call(font_data(dest, LARGE_FONT, table), counter),
        pack_call(font_description(dest, SMALL_FONT), counter), pack_call(font_data(dest, SMALL_FONT, table), counter),
        pack_call(init_commands(dest), counter),                pack_call(clear_commands(dest), counter),
    };
}

std::vector<Report> flatten(const std::vector<std::vector<Report>>& calls) {
    std::vector<Report> out;
    for (const auto& c : calls) out.insert(out.end(), c.begin(), c.end());
    return out;
}

Bytes encode_frame(const Display& display) {
    Bytes stream;
    for (std::size_t i = 0; i < display.size(); ++i) {
        const Cell& c = display[i];
        // The dereference requires every cell's letter and flags to have an encoding; a cell
        // without one is undefined behaviour here.
        int v = *format_value_of(c.letter, c.inverse, c.small);
        int low = v % 256;
        // Markers go on the low byte only: +1 on cell 0 and +2 on the last cell. The modulo keeps
        // the sum in a byte.
        if (i == 0) low = (low + 1) % 256;
        else if (i == display.size() - 1) low = (low + 2) % 256;
        stream.push_back(static_cast<std::uint8_t>(low));
        stream.push_back(static_cast<std::uint8_t>(v / 256));
        std::string ch = utf8(c.ch);
        stream.insert(stream.end(), ch.begin(), ch.end());
    }
    return stream;
}

std::vector<Report> frame_reports(const Bytes& stream) {
    std::vector<Report> out;
    // Frame reports carry no sequence number or length: the data starts right after the report ID,
    // and the last report is zero-filled past the stream's end.
    for (std::size_t pos = 0; pos < stream.size(); pos += FRAME_STREAM_BYTES) {
        Report r(DISPLAY_REPORT_SIZE, 0);
        r[0] = FRAME_REPORT_ID;
        std::size_t n = std::min(FRAME_STREAM_BYTES, stream.size() - pos);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(pos), n, r.begin() + 1);
        out.push_back(r);
    }
    return out;
}

Display text_display(const std::vector<std::string>& rows, char letter) {
    Display d = blank_display();
    for (std::size_t r = 0; r < rows.size() && r < static_cast<std::size_t>(ROWS); ++r) {
        for (std::size_t c = 0; c < rows[r].size() && c < static_cast<std::size_t>(COLUMNS); ++c) {
            Cell& cell = d[r * COLUMNS + c];
            // The cast through unsigned char maps each byte to the code point of the same value,
            // so non-ASCII bytes become Latin-1 code points. Spaces keep blank_display's letter.
            cell.ch = static_cast<unsigned char>(rows[r][c]);
            if (cell.ch != U' ') cell.letter = letter;
        }
    }
    return d;
}

Report light_message(DestId dest, int type, int value) {
    // A 14-byte report: destination at bytes 1 and 2, fixed 0x03 and 0x49 at bytes 5 and 6, type
    // at byte 7 and value at byte 8.
    return {LIGHT_REPORT_ID, dest.first, dest.second, 0, 0, 0x03, 0x49, static_cast<std::uint8_t>(type),
            static_cast<std::uint8_t>(value), 0, 0, 0, 0, 0};
}

}  // namespace torvane::vpanel::testing
