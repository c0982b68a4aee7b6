// SPDX-License-Identifier: MIT
#pragma once
// What the panel does with each display command: font upload, initialisation, clear.

#include <array>
#include <cstdint>

#include "core/command_reports.hpp"
#include "core/display_model.hpp"

namespace torvane::vpanel {

// Display state built by the commands of the start-up. Called under the panel's lock only.
class DisplayCommandInterpreter {
public:
    explicit DisplayCommandInterpreter(ViolationLog& violations);

    // Applies one command; a clear empties `display`.
    void apply(const DisplayCommand& cmd, Display& display);

    const Font& font(int number) const { return fonts_.at(number == LARGE_FONT ? 0 : 1); }
    bool initialised() const { return initialised_; }
    bool cleared() const { return cleared_; }
    // Fonts, initialisation and clear have all arrived: frames are expected now.
    bool ready() const { return font(LARGE_FONT).complete && font(SMALL_FONT).complete && initialised_ && cleared_; }
    std::uint64_t commands() const { return commands_; }

private:
    void font_description(const DisplayCommand& cmd);
    void font_data(const DisplayCommand& cmd);
    void decode_glyphs(Font& font, int number);
    void init_entry(const DisplayCommand& cmd);
    void clear_step(const DisplayCommand& cmd, Display& display);
    void violation(const std::string& text);

    ViolationLog& violations_;
    std::array<Font, 2> fonts_;
    bool in_init_ = false;
    int init_entries_ = 0;
    bool initialised_ = false;
    int clear_position_ = 0;
    bool cleared_ = false;
    std::uint64_t commands_ = 0;
};

// The 110 characters of the glyph table, in record order (records 110-115 are empty).
extern const std::array<char32_t, 110> GLYPH_RECORD_ORDER;

}  // namespace torvane::vpanel
