// SPDX-License-Identifier: MIT
#include "panel/frame_encoding.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "core/utf8.hpp"

namespace torvane {

namespace {

// The white space that trimming a colour line removes (the Unicode spaces and separators).
constexpr bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Rows whose size defaults to the large font when the line carries no size characters.
constexpr bool row_is_large_by_default(int row) { return row % 2 == 0 || row == 13; }

char map_psx_color(char32_t k, char default_color) {
    if (k < 0x80) {
        for (const auto& row : PSX_TO_PFP_COLOR)
            if (row.psx == static_cast<char>(k)) return row.pfp;
    }
    return default_color;
}

// The first characters of one simulator text line, after its trailing CR/LF: up to 48
// (24 of text, 24 of size), and whether it has any beyond the 24th.
struct TextLine {
    std::array<char32_t, 2 * FMC_WIDTH> chars{};
    int count = 0;
};

TextLine decode_text_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    TextLine out;
    std::size_t pos = 0;
    while (pos < line.size() && out.count < static_cast<int>(out.chars.size()))
        out.chars[out.count++] = utf8_next(line, pos);
    return out;
}

// The colour part of a row: the colour line trimmed of white space, its first 24 letters,
// padded by repeating its last one. Empty when the trimmed line is empty.
struct ColorLine {
    std::array<char32_t, FMC_WIDTH> letters{};
    int count = 0;
};

ColorLine decode_color_line(std::string_view line) {
    ColorLine out;
    std::size_t pos = 0;
    bool leading = true;
    int seen = 0;          // code points after the leading white space
    int nonspace_end = 0;  // one past the last code point that is not white space
    while (pos < line.size()) {
        const char32_t c = utf8_next(line, pos);
        if (leading && is_space(c)) continue;
        leading = false;
        if (seen < FMC_WIDTH) out.letters[seen] = c;
        ++seen;
        if (!is_space(c)) nonspace_end = seen;
        if (seen >= FMC_WIDTH && nonspace_end >= FMC_WIDTH) break;
    }
    out.count = std::min(nonspace_end, FMC_WIDTH);
    return out;
}

}  // namespace

int format_value(char letter) {
    const char l = text::ascii_lower(letter);
    for (const auto& row : FORMAT_TABLE)
        if (row.letter == l) return row.value;
    return 9 * COLOR_STEP;  // "e"
}

char32_t normalize_psx_display_char(char32_t ch) {
    for (const auto& row : PSX_CHAR_MAP)
        if (row.from == ch) return row.to;
    return ch;
}

void append_cell_bytes(Bytes& out, const DisplayCell& cell, int index, int total) {
    int value = format_value(cell.format);
    if (cell.inverse) value += COLOR_INVERT_OFFSET;
    if (cell.small) value += COLOR_SMALL_OFFSET;
    auto low = static_cast<std::uint8_t>(value % 256);
    const auto high = static_cast<std::uint8_t>((value / 256) % 256);
    // The panel finds a frame's edges by these markers; the table keeps the low byte below
    // 254, so adding them never needs a carry.
    if (index == 0) {
        low = static_cast<std::uint8_t>(low + 1);
    } else if (index == total - 1) {
        low = static_cast<std::uint8_t>(low + 2);
    }
    std::uint8_t utf8[4];
    const std::size_t n = utf8_encode(cell.ch == 0 ? U' ' : cell.ch, utf8);
    out.push_back(low);
    out.push_back(high);
    out.insert(out.end(), utf8, utf8 + n);
}

Bytes cell_to_bytes(const DisplayCell& cell, int index, int total) {
    Bytes out;
    out.reserve(6);
    append_cell_bytes(out, cell, index, total);
    return out;
}

void display_to_bytes(const Display& display, Bytes& out) {
    out.clear();
    out.reserve(display.size() * 6);  // the worst case: 2 format bytes + 4 UTF-8 bytes
    const int total = static_cast<int>(display.size());
    for (int i = 0; i < total; ++i) append_cell_bytes(out, display[i], i, total);
}

Bytes display_to_bytes(const Display& display) {
    Bytes out;
    display_to_bytes(display, out);
    return out;
}

Display make_blank_display() { return Display{}; }

Display lines_to_display_cells(const std::vector<std::string>& lines,
                               const std::vector<std::string>* color_lines, char default_color) {
    Display display;
    for (int row = 0; row < FMC_HEIGHT; ++row) {
        const std::string_view line =
            row < static_cast<int>(lines.size()) ? std::string_view(lines[row]) : std::string_view();
        const std::string_view color_text = (color_lines != nullptr && row < static_cast<int>(color_lines->size()))
                                                ? std::string_view((*color_lines)[row])
                                                : std::string_view();
        const TextLine text = decode_text_line(line);
        const ColorLine colors = decode_color_line(color_text);
        const int size_count = std::max(0, text.count - FMC_WIDTH);
        const char32_t default_size = row_is_large_by_default(row) ? U'+' : U'-';

        for (int col = 0; col < FMC_WIDTH; ++col) {
            const char32_t t = col < text.count ? text.chars[col] : U' ';
            const char32_t s = size_count == 0 ? default_size
                               : col < size_count ? text.chars[FMC_WIDTH + col]
                                                  : text.chars[FMC_WIDTH + size_count - 1];
            const char32_t k = colors.count == 0     ? static_cast<char32_t>(default_color)
                               : col < colors.count ? text::ascii_lower(colors.letters[col])
                                                     : text::ascii_lower(colors.letters[colors.count - 1]);
            const bool inverse = k == U'y';
            const char32_t shown = normalize_psx_display_char(t);

            DisplayCell& cell = display[row * FMC_WIDTH + col];
            cell.inverse = inverse;
            if (shown == U'_' || shown == U' ') {
                cell.ch = U' ';
                cell.format = 'w';
                cell.small = false;
            } else {
                cell.ch = shown;
                cell.small = s != U'+';
                cell.format = inverse ? 'w' : map_psx_color(k, default_color);
            }
        }
    }
    return display;
}

void put_colored_text(Display& display, int row, int col, std::string_view text, std::string_view colors,
                      bool small) {
    std::size_t pos = 0;
    for (int i = 0; i < FMC_WIDTH && pos < text.size(); ++i) {
        const char32_t ch = utf8_next(text, pos);
        const int index = row * FMC_WIDTH + col + i;
        if (index < 0 || index >= FMC_CELLS) continue;
        DisplayCell& cell = display[index];
        cell.ch = ch;
        cell.format = (ch == U' ' || colors.empty()) ? 'w' : colors[i % colors.size()];
        cell.small = small;
        cell.inverse = false;
    }
}

void put_centered_colored_text(Display& display, int row, std::string_view text, std::string_view colors,
                               bool small) {
    int length = 0;
    for (std::size_t pos = 0; pos < text.size(); ++length) utf8_next(text, pos);
    const int col = std::max(0, (FMC_WIDTH - length) / 2);
    put_colored_text(display, row, col, text, colors, small);
}

}  // namespace torvane
