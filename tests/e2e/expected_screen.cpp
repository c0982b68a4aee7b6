// SPDX-License-Identifier: MIT
#include "expected_screen.hpp"

#include <cctype>
#include <string_view>

namespace torvane::e2e {

namespace {

// The four lower-case letters that the simulator uses for symbols.
std::string shown_character(char c) {
    switch (c) {
        case 'o': return "\u00B0";
        case 'b': return "\u2610";
        case 'l': return "\u2190";
        case 'r': return "\u2192";
        default: return std::string(1, c);
    }
}

char panel_colour(char psx, char cdu_colour) {
    switch (psx) {
        case 'a': return 'a';
        // The simulator's 'b' becomes the panel's 'o'; any other unknown letter falls back to the
        // CDU's own colour.
        case 'b': return 'o';
        case 'c': return 'c';
        case 'g': return 'g';
        case 'm': return 'm';
        case 'r': return 'r';
        case 'w': return 'w';
        default: return cdu_colour;
    }
}

// A value padded to 24 by repeating its own last character.
std::string padded_with_last(std::string_view value) {
    // Values longer than 24 are cut; shorter ones repeat their last character, so "+-" gives "+"
    // followed by 23 "-"; an empty value stays empty.
    std::string out(value.substr(0, 24));
    while (!out.empty() && out.size() < 24) out += out.back();
    return out;
}

std::string trimmed(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

vpanel::ScreenDump expected_dump(const std::array<std::string, 14>& text_rows,
                                 const std::array<std::string, 14>& colour_rows, char cdu_colour) {
    vpanel::ScreenDump dump;
    for (int r = 0; r < 14; ++r) {
        std::string line = text_rows[static_cast<std::size_t>(r)];
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        std::string text = line.substr(0, 24);
        text.resize(24, ' ');
        // Characters after column 24 are the size marks; a row without them defaults to small
        // ('-') on odd rows 1 to 11 and large ('+') otherwise.
        std::string sizes = line.size() > 24 ? padded_with_last(std::string_view(line).substr(24))
                                             : std::string(24, (r % 2 == 1 && r < 12) ? '-' : '+');
        std::string colours = trimmed(colour_rows[static_cast<std::size_t>(r)]);
        // A blank colour row gives every cell cdu_colour.
        colours = colours.empty() ? std::string(24, cdu_colour) : padded_with_last(colours);

        vpanel::ScreenRow& out = dump[static_cast<std::size_t>(r)];
        for (int c = 0; c < 24; ++c) {
            const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(colours[c])));
            // Colour 'y' marks an inverse cell, whose colour is always white.
            const bool inverse = k == 'y';
            const char t = text[c];
            out.inverse += inverse ? 'I' : '.';
            // Blank and '_' cells become white, large spaces whatever their size mark or colour,
            // though the inverse mark is still recorded.
            if (t == ' ' || t == '_') {
                out.text += ' ';
                out.colours += 'w';
                out.sizes += 'L';
                continue;
            }
            out.text += shown_character(t);
            // Only '+' means large; any other mark means small.
            out.sizes += sizes[c] == '+' ? 'L' : 'S';
            out.colours += inverse ? 'w' : panel_colour(k, cdu_colour);
        }
    }
    return dump;
}

std::string dump_difference(const vpanel::ScreenDump& expected, const vpanel::ScreenDump& actual) {
    std::string out;
    int shown = 0;
    // At most four differing rows are reported, keeping the message short; all four fields of a
    // row must agree for it to count as equal.
    for (std::size_t r = 0; r < expected.size() && shown < 4; ++r) {
        const auto& e = expected[r];
        const auto& a = actual[r];
        if (e.text == a.text && e.colours == a.colours && e.sizes == a.sizes && e.inverse == a.inverse) continue;
        ++shown;
        out += "row " + std::to_string(r) + "\n  expected |" + e.text + "|" + e.colours + "|" + e.sizes + "|" +
               e.inverse + "\n  panel    |" + a.text + "|" + a.colours + "|" + a.sizes + "|" + a.inverse + "\n";
    }
    return out;
}

}  // namespace torvane::e2e
