// SPDX-License-Identifier: MIT
#pragma once
// Builds the reports a bridge writes to the panel, straight from the wire format, so the
// tests can hand the virtual panel valid streams and break them on purpose.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/display_model.hpp"
#include "core/panel_constants.hpp"

namespace torvane::vpanel::testing {

using Bytes = std::vector<std::uint8_t>;
using Report = std::vector<std::uint8_t>;

Bytes command(DestId dest, std::uint8_t code, const Bytes& payload);

// Packs the commands of one call into command reports; `counter` is the sender's
// sequence counter (the report started after the last write is skipped).
std::vector<Report> pack_call(const std::vector<Bytes>& commands, std::uint8_t& counter,
                              std::array<std::uint8_t, 3> stamp = {100, 30, 12});

// A glyph table whose glyph for code point c is glyph_for(c).
Bytes glyph_table(GlyphBitmap (*glyph_for)(char32_t));
GlyphBitmap test_glyph(char32_t c);  // a distinct, recognisable pattern per character

std::vector<Bytes> font_description(DestId dest, int font);
std::vector<Bytes> font_data(DestId dest, int font, const Bytes& table);
std::vector<Bytes> init_commands(DestId dest);
std::vector<Bytes> clear_commands(DestId dest);

// The whole start-up, call by call: large head, large data, small head, small data,
// initialisation, clear (1, 220, 1, 220, 17 and 3 reports).
std::vector<std::vector<Report>> startup_calls(DestId dest, std::uint8_t& counter);
std::vector<Report> flatten(const std::vector<std::vector<Report>>& calls);

// A frame byte stream with the first- and last-cell markers, and its frame reports.
Bytes encode_frame(const Display& display);
std::vector<Report> frame_reports(const Bytes& stream);
// A display showing `rows` (one string per row, ASCII) in colour `letter`.
Display text_display(const std::vector<std::string>& rows, char letter = 'g');

Report light_message(DestId dest, int type, int value);

}  // namespace torvane::vpanel::testing
