// SPDX-License-Identifier: MIT
#pragma once
// Everything the panel makes of the reports written to it: checks every report, decodes
// fonts, frames and lights, and keeps the counts. Not thread-safe: VirtualPanel holds
// its lock around every call.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/command_reports.hpp"
#include "core/display_commands.hpp"
#include "core/display_model.hpp"
#include "core/frame_reports.hpp"

namespace torvane::vpanel {

struct DecoderStats {
    std::uint64_t reports = 0;
    std::uint64_t command_reports = 0;
    std::uint64_t frame_reports = 0;
    std::uint64_t light_messages = 0;
    std::uint64_t other_reports = 0;
    std::uint64_t commands = 0;
    std::uint64_t frames = 0;
    std::uint64_t dropped_frames = 0;
    std::uint64_t frames_before_ready = 0;
    std::uint64_t sessions = 0;
    std::uint64_t violations = 0;
    std::vector<CommandCall> calls;  // of the current session
};

class PanelDecoder {
public:
    explicit PanelDecoder(DestId dest);

    // A new sender talks to the panel (a new open): its sequence numbers start again.
    void begin_session();
    // Power lost: fonts, display and lights are gone; counts stay.
    void power_off();
    void set_dest(DestId dest);

    // One output report as hid_write handed it over (byte 0 is the report id).
    void accept(std::span<const std::uint8_t> report);

    const Display& display() const { return display_; }
    const Lights& lights() const { return lights_; }
    const Font& font(int number) const { return interpreter_->font(number); }
    bool ready() const { return interpreter_->ready(); }
    DecoderStats stats() const;
    ViolationLog& violations() { return violations_; }
    const ViolationLog& violations() const { return violations_; }
    // Grows with every visible change; lets a window redraw only when needed.
    std::uint64_t version() const { return version_; }

private:
    void restart_checkers();
    void accept_light_message(std::span<const std::uint8_t> report);

    DestId dest_;
    ViolationLog violations_;
    std::unique_ptr<CommandReportChecker> commands_;
    std::unique_ptr<DisplayCommandInterpreter> interpreter_;
    std::unique_ptr<FrameAssembler> frames_;
    Display display_ = blank_display();
    Lights lights_;
    DecoderStats totals_;  // counters of finished sessions and everything not per session
    std::uint64_t version_ = 0;
};

}  // namespace torvane::vpanel
