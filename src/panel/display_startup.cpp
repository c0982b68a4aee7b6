// SPDX-License-Identifier: MIT
// The display's start-up (fonts, initialisation, clear, with the pauses the panel needs)
// and its stop.
#include "core/constants.hpp"
#include "core/errors.hpp"
#include "core/status_log.hpp"
#include "panel/display_sender.hpp"

namespace torvane {

namespace {

using ColorValue = std::array<std::uint8_t, 4>;

// The palette entries that the initialisation defines twice (kinds 2 and 3), in order.
constexpr std::array<ColorValue, 11> INIT_PALETTE{{
    {0x00, 0x00, 0x00, 0xFF},
    {0x00, 0xA5, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0x00, 0xFF},
    {0x3D, 0xFF, 0x00, 0xFF},
    {0xFF, 0x63, 0xFF, 0xFF},
    {0x00, 0x00, 0xFF, 0xFF},
    {0x00, 0xFF, 0xFF, 0xFF},
    {0xFF, 0x99, 0x00, 0xFF},
    {0x77, 0x77, 0x77, 0xFF},
    {0x5E, 0x73, 0x79, 0xFF},
}};

// One entry that the initialisation defines: its kind, four value bytes and the entry number it
// fills.
struct EntryDefinition {
    std::uint16_t kind;
    ColorValue value;
    std::uint32_t entry;
};

// 14 bytes: kind (u16 LE), value, entry number (u32 LE), four zero bytes.
Bytes entry_payload(const EntryDefinition& d) {
    // Bytes 10 to 13 stay zero.
    Bytes p(14, 0);
    p[0] = static_cast<std::uint8_t>(d.kind & 0xFF);
    p[1] = static_cast<std::uint8_t>(d.kind >> 8);
    std::copy(d.value.begin(), d.value.end(), p.begin() + 2);
    for (int i = 0; i < 4; ++i) p[6 + i] = static_cast<std::uint8_t>((d.entry >> (8 * i)) & 0xFF);
    return p;
}

// Two font entries (2 and 3), the palette as kind 2 (entries 4 to 14), the same palette as kind 3
// (15 to 25), then three kind-4 entries (26 to 28): 27 definitions in all.
std::vector<EntryDefinition> init_entry_definitions() {
    std::vector<EntryDefinition> defs;
    // Kind 1 names the two fonts (large = 1, small = 2).
    defs.push_back({1, {0x01, 0, 0, 0}, 2});
    defs.push_back({1, {0x02, 0, 0, 0}, 3});
    for (std::uint32_t i = 0; i < INIT_PALETTE.size(); ++i) defs.push_back({2, INIT_PALETTE[i], 4 + i});
    for (std::uint32_t i = 0; i < INIT_PALETTE.size(); ++i) defs.push_back({3, INIT_PALETTE[i], 15 + i});
    for (std::uint8_t i = 0; i < 3; ++i) defs.push_back({4, {i, 0, 0, 0}, 26u + i});
    return defs;
}

// The layout values 50, 19, 14, 24 (the last two: the display's rows and columns).
constexpr std::array<std::uint8_t, 8> INIT_LAYOUT_PAYLOAD{0x32, 0x00, 0x13, 0x00, 0x0E, 0x00, 0x18, 0x00};
constexpr std::array<std::uint8_t, 1> INIT_1A_PAYLOAD{0x02};
constexpr std::array<std::uint8_t, 1> CLEAR_04_PAYLOAD{0x0E};
constexpr std::array<std::uint8_t, 4> CLEAR_WINDOW_PAYLOAD{0xFF, 0x06, 0x07, 0x0D};
// 0, 0, 640, 480.
constexpr std::array<std::uint8_t, 8> CLEAR_AREA_PAYLOAD{0x00, 0x00, 0x00, 0x00, 0x80, 0x02, 0xE0, 0x01};

}  // namespace

std::vector<Bytes> DirectHidDisplaySender::pfp_init_commands() const {
    std::vector<Bytes> commands;
    // The stream holds 1E01, 1801, 27 times 1901, 1A01 and 1C01, which makes 31 commands.
    commands.reserve(31);
    commands.push_back(display_command(dest_, "1E01"));
    commands.push_back(display_command(dest_, "1801", INIT_LAYOUT_PAYLOAD));
    for (const EntryDefinition& d : init_entry_definitions()) commands.push_back(display_command(dest_, "1901", entry_payload(d)));
    commands.push_back(display_command(dest_, "1A01", INIT_1A_PAYLOAD));
    commands.push_back(display_command(dest_, "1C01"));
    return commands;
}

// 0301 is sent both first and last in the clear sequence.
std::vector<Bytes> DirectHidDisplaySender::clear_commands() const {
    return {
        display_command(dest_, "0401", CLEAR_04_PAYLOAD),     display_command(dest_, "0301"),
        display_command(dest_, "1201", CLEAR_WINDOW_PAYLOAD), display_command(dest_, "1301", CLEAR_WINDOW_PAYLOAD),
        display_command(dest_, "1001", CLEAR_AREA_PAYLOAD),   display_command(dest_, "0301"),
    };
}

// A payload given through use_font_payload takes precedence over the embedded one.
FontCommands DirectHidDisplaySender::load_fonts() const {
    return font_payload_ ? load_font_commands(*font_payload_, dest_) : load_embedded_font_commands(dest_);
}

// The steps run in a fixed order, each followed by its pause: large font head and data, small font
// head and data, initialisation, clear. started_ is set only at the end, so an exception in any
// step leaves send_lines and show_welcome_screen inert.
void DirectHidDisplaySender::start() {
    pause(DISPLAY_STARTUP_SETTLE_SECONDS);
    status_.log("[CDU] Loading CDU fonts. " + std::string(FONT_CREDIT));
    const FontCommands fonts = load_fonts();  // a FontError leaves the display untouched

    send_display_commands(fonts.at("large_head"));
    pause(DISPLAY_FONT_HEAD_DELAY_SECONDS);
    send_display_commands(fonts.at("large_data"));
    pause(DISPLAY_FONT_DATA_DELAY_SECONDS);
    send_display_commands(fonts.at("small_head"));
    pause(DISPLAY_FONT_HEAD_DELAY_SECONDS);
    send_display_commands(fonts.at("small_data"));
    pause(DISPLAY_FONT_DATA_DELAY_SECONDS);
    send_display_commands(pfp_init_commands());
    pause(DISPLAY_INIT_DELAY_SECONDS);
    send_display_commands(clear_commands());
    pause(DISPLAY_CLEAR_DELAY_SECONDS);

    started_.store(true);
    status_.log("[CDU] ready");
}

// stop() lets no exception escape. A not-open error returns quietly; any other error is only
// logged at debug level.
void DirectHidDisplaySender::stop() {
    try {
        force_blank_display();
    } catch (const std::exception& e) {
        if (is_not_open_error(e)) return;  // the run closed the panel first: nothing to blank
        status_.log_debug("[CDU] shutdown error: " + describe(e));
    } catch (...) {
        status_.log_debug("[CDU] shutdown error: Error: unknown error");
    }
}

}  // namespace torvane
