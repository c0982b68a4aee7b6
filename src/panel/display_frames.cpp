// SPDX-License-Identifier: MIT
// The display sender's frames: the simulator's lines, the welcome screen, the blank screen.
#include "core/runtime_config.hpp"
#include "core/status_log.hpp"
#include "panel/display_sender.hpp"

namespace torvane {

namespace {

constexpr std::string_view WELCOME_NAME = "Torvane";
constexpr std::string_view WELCOME_AUTHOR_LINE = "by the Torvane team";
// The display's font is made from DejaVu Sans Mono; its makers are named on screen.
constexpr std::string_view WELCOME_FONT_LINE_1 = "Font: DejaVu Sans Mono";
constexpr std::string_view WELCOME_FONT_LINE_2 = "by DejaVu team/Bitstream";

}  // namespace

// The default colour is read from the runtime config on every frame, so a change applies from the
// next frame on.
Display DirectHidDisplaySender::frame_cells(const std::vector<std::string>& lines,
                                            const std::vector<std::string>* color_lines) const {
    return lines_to_display_cells(lines, color_lines, runtime_.get_cdu_color());
}

// Lines that arrive before start() has finished are dropped silently.
void DirectHidDisplaySender::send_lines(const std::vector<std::string>& lines,
                                        const std::vector<std::string>* color_lines) {
    if (!started_.load()) return;
    const Bytes frame = display_to_bytes(frame_cells(lines, color_lines));
    send_cdu_display_bytes(frame);
    status_.log_debug("[CDU] direct HID frame sent");
}

// The colour strings cycle one letter per character. The second font line is right-aligned by
// starting at FMC_WIDTH minus its byte length, which equals its character count only because it is
// ASCII.
Display DirectHidDisplaySender::welcome_display(std::string_view version) {
    Display display = make_blank_display();
    put_centered_colored_text(display, 3, WELCOME_NAME, "cgywm");
    put_centered_colored_text(display, 5, "BRIDGE v" + std::string(version), "gcwy");
    put_centered_colored_text(display, 8, WELCOME_AUTHOR_LINE, "ywcgm");
    put_colored_text(display, 11, 0, WELCOME_FONT_LINE_1, "w", true);
    put_colored_text(display, 12, FMC_WIDTH - static_cast<int>(WELCOME_FONT_LINE_2.size()), WELCOME_FONT_LINE_2, "w",
                     true);
    return display;
}

// The pause keeps the welcome screen up for the given time before anything else is sent.
void DirectHidDisplaySender::show_welcome_screen(std::string_view version, double seconds) {
    if (!started_.load()) return;
    send_cdu_display_bytes(display_to_bytes(welcome_display(version)));
    pause(seconds);
}

// Unlike send_lines, this skips the started_ check, so stop() can blank the panel even when
// start() never finished.
void DirectHidDisplaySender::force_blank_display() { send_cdu_display_bytes(display_to_bytes(make_blank_display())); }

}  // namespace torvane
