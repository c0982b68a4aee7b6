// SPDX-License-Identifier: MIT
#pragma once
// Reassembles display frames from frame reports (F2) and checks that each frame arrives
// whole: 336 cells, first- and last-cell markers, zero padding, no other frame in between.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/display_model.hpp"

namespace torvane::vpanel {

// One per session. Called under the panel's lock only.
class FrameAssembler {
public:
    explicit FrameAssembler(ViolationLog& violations);

    // report: the whole 64-byte report including F2. Returns the display when this report
    // completed a frame.
    std::optional<Display> accept(std::span<const std::uint8_t> report);

    std::uint64_t reports() const { return reports_; }
    std::uint64_t frames() const { return frames_; }
    std::uint64_t dropped_frames() const { return dropped_; }

private:
    enum class CellResult { decoded, need_more, bad };
    CellResult decode_cell(std::size_t& pos, Cell& cell, int& marker);
    bool starts_frame(std::span<const std::uint8_t> data) const;
    void begin_frame();
    void abandon(const std::string& text);

    ViolationLog& violations_;
    bool in_frame_ = false;
    bool discarding_ = false;  // reports of a broken frame: one violation, not one each
    int cell_index_ = 0;
    Display cells_{};
    std::vector<std::uint8_t> pending_;
    std::uint64_t reports_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace torvane::vpanel
