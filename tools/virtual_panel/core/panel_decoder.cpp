// SPDX-License-Identifier: MIT
#include "core/panel_decoder.hpp"

#include <cstdio>

#include "core/panel_constants.hpp"

namespace torvane::vpanel {

namespace {
// Masks to the low byte, so the result is always two hex digits, even for a wider value.
std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
    return buf;
}
// Light types 3 to 7, as indices of Lights::leds (EXEC, DSPY, FAIL, MSG, OFST).
int led_index_for_type(int type) {
    // -1 tells accept_light_message that the type is not an LED, so it is logged as unknown.
    switch (type) {
        case 3: return 1;  // DSPY
        case 4: return 2;  // FAIL
        case 5: return 3;  // MSG
        case 6: return 4;  // OFST
        case 7: return 0;  // EXEC
        default: return -1;
    }
}
}  // namespace

// Each helper gets a reference to the same violations_, so one log collects every fault. The
// checker keeps the destination as it is now, which is why set_dest rebuilds it.
PanelDecoder::PanelDecoder(DestId dest) : dest_(dest) {
    interpreter_ = std::make_unique<DisplayCommandInterpreter>(violations_);
    commands_ = std::make_unique<CommandReportChecker>(dest_, violations_);
    frames_ = std::make_unique<FrameAssembler>(violations_);
}

void PanelDecoder::begin_session() {
    restart_checkers();
    ++totals_.sessions;
}

// Folds the counts of the checkers about to be discarded into totals_ before replacing them, so
// stats(), which adds live counts to totals_, loses nothing. The interpreter is kept, so fonts and
// display survive a new session.
void PanelDecoder::restart_checkers() {
    totals_.command_reports += commands_->reports();
    totals_.frame_reports += frames_->reports();
    totals_.frames += frames_->frames();
    totals_.dropped_frames += frames_->dropped_frames();
    commands_ = std::make_unique<CommandReportChecker>(dest_, violations_);
    frames_ = std::make_unique<FrameAssembler>(violations_);
    ++version_;
}

// Only the interpreter is replaced here, so fonts are lost. The checkers keep their state, and
// their sequence checks restart only with begin_session.
void PanelDecoder::power_off() {
    totals_.commands += interpreter_->commands();
    interpreter_ = std::make_unique<DisplayCommandInterpreter>(violations_);
    display_ = blank_display();
    lights_ = Lights{};
    ++version_;
}

// The old checker holds the previous destination, so it has to be rebuilt.
void PanelDecoder::set_dest(DestId dest) {
    dest_ = dest;
    restart_checkers();
}

void PanelDecoder::accept(std::span<const std::uint8_t> report) {
    ++totals_.reports;
    if (report.empty()) {
        violations_.add("empty output report");
        ++totals_.other_reports;
        return;
    }
    switch (report[0]) {
        case COMMAND_REPORT_ID:
            // Each command the checker decodes is applied to display_ at once. The version grows
            // for every command report, even one that yields no command.
            commands_->accept(report, [this](const DisplayCommand& cmd) { interpreter_->apply(cmd, display_); });
            ++version_;
            return;
        case FRAME_REPORT_ID:
            // Only a completed frame replaces the display. A frame that comes before the fonts are
            // ready is still shown, but it is counted.
            if (auto frame = frames_->accept(report)) {
                if (!interpreter_->ready()) ++totals_.frames_before_ready;
                display_ = *frame;
                ++version_;
            }
            return;
        case LIGHT_REPORT_ID:
            accept_light_message(report);
            return;
        default:
            ++totals_.other_reports;
            violations_.add("output report with unknown id " + hex2(report[0]) + " (" +
                            std::to_string(report.size()) + " bytes)");
            return;
    }
}

// Checks run in order: size, destination, fixed bytes 3-6, then zero padding 9-13. The first
// failure is logged and the message changes nothing.
void PanelDecoder::accept_light_message(std::span<const std::uint8_t> report) {
    ++totals_.light_messages;
    if (report.size() != LIGHT_REPORT_SIZE) {
        violations_.add("light message: size " + std::to_string(report.size()) + ", expected 14");
        return;
    }
    if (report[1] != dest_.first || report[2] != dest_.second) {
        violations_.add("light message: destination " + hex2(report[1]) + hex2(report[2]) + ", this panel is " +
                        hex2(dest_.first) + hex2(dest_.second));
        return;
    }
    if (report[3] != 0 || report[4] != 0 || report[5] != 0x03 || report[6] != 0x49) {
        violations_.add("light message: bytes 3-6 are not 00 00 03 49");
        return;
    }
    for (std::size_t i = 9; i < LIGHT_REPORT_SIZE; ++i) {
        if (report[i] != 0) {
            violations_.add("light message: non-zero byte at offset " + std::to_string(i));
            return;
        }
    }
    // Example: bytes 7-8 of 06 01 set leds[4] (OFST) to 1. A value of 2 for an LED is logged but
    // still stored as 1.
    int type = report[7];
    int value = report[8];
    if (type == 0) {
        lights_.key_backlight = value;
    } else if (type == 1) {
        lights_.screen_backlight = value;
    } else if (int led = led_index_for_type(type); led >= 0) {
        if (value > 1) violations_.add("light message: LED value " + std::to_string(value) + " for light type " + std::to_string(type));
        lights_.leds[static_cast<std::size_t>(led)] = value ? 1 : 0;
    } else {
        violations_.add("light message: unknown light type " + std::to_string(type));
        return;
    }
    // Reached for every accepted message, even one that repeats the current value.
    ++version_;
}

// Counters add finished sessions to the live objects. calls is not summed: it comes from the
// current checker only.
DecoderStats PanelDecoder::stats() const {
    DecoderStats s = totals_;
    s.command_reports += commands_->reports();
    s.frame_reports += frames_->reports();
    s.frames += frames_->frames();
    s.dropped_frames += frames_->dropped_frames();
    s.commands += interpreter_->commands();
    s.violations = violations_.count();
    s.calls = commands_->calls();
    return s;
}

}  // namespace torvane::vpanel
