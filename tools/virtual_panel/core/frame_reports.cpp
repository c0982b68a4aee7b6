// SPDX-License-Identifier: MIT
#include "core/frame_reports.hpp"

#include <string>

#include "core/format_value.hpp"
#include "core/panel_constants.hpp"

namespace torvane::vpanel {

namespace {

// Length of a UTF-8 sequence from its lead byte; 0 for a byte that cannot lead.
int utf8_length(std::uint8_t lead) {
    // 0xC0 and 0xC1 could only begin overlong two-byte forms, and leads above 0xF4 would exceed
    // U+10FFFF, so neither counts as a lead.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

FrameAssembler::FrameAssembler(ViolationLog& violations) : violations_(violations) {}

void FrameAssembler::begin_frame() {
    in_frame_ = true;
    discarding_ = false;
    cell_index_ = 0;
    pending_.clear();
}

// Counts the frame as dropped and sets `discarding_`, so the rest of the broken frame's reports
// add no further violations until a report with a first-cell marker arrives.
void FrameAssembler::abandon(const std::string& text) {
    violations_.add("frame: " + text);
    ++dropped_;
    in_frame_ = false;
    discarding_ = true;
    pending_.clear();
}

// The first cell's format value is little-endian in the two bytes after the report id.
bool FrameAssembler::starts_frame(std::span<const std::uint8_t> data) const {
    int value = data[0] | data[1] << 8;
    auto info = decode_format_value(value);
    return info && info->marker == FrameMarker::first;
}

// Reads one cell at `pos`: a little-endian format value followed by one UTF-8 character. When the
// cell runs past the buffered bytes it returns need_more without moving `pos`, so the next
// report's bytes can complete it.
FrameAssembler::CellResult FrameAssembler::decode_cell(std::size_t& pos, Cell& cell, int& marker) {
    if (pending_.size() - pos < 3) return CellResult::need_more;
    int value = pending_[pos] | pending_[pos + 1] << 8;
    int length = utf8_length(pending_[pos + 2]);
    if (length == 0) return CellResult::bad;
    if (pending_.size() - pos < 2 + static_cast<std::size_t>(length)) return CellResult::need_more;
    auto info = decode_format_value(value);
    if (!info) return CellResult::bad;
    // The lead byte keeps 7 - length payload bits: length 2 masks with 0x1F, length 3 with 0x0F
    // and length 4 with 0x07.
    char32_t cp = length == 1 ? pending_[pos + 2] : pending_[pos + 2] & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        std::uint8_t b = pending_[pos + 2 + static_cast<std::size_t>(i)];
        if ((b & 0xC0) != 0x80) return CellResult::bad;
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t MIN_FOR_LENGTH[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and UTF-16
    // surrogates.
    if (cp < MIN_FOR_LENGTH[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return CellResult::bad;
    cell = Cell{cp, info->letter, info->small, info->inverse};
    marker = info->marker == FrameMarker::first ? 1 : info->marker == FrameMarker::last ? 2 : 0;
    pos += 2 + static_cast<std::size_t>(length);
    return CellResult::decoded;
}

std::optional<Display> FrameAssembler::accept(std::span<const std::uint8_t> report) {
    ++reports_;
    if (report.size() != DISPLAY_REPORT_SIZE) {
        violations_.add("frame report: size " + std::to_string(report.size()) + ", expected 64");
        if (in_frame_) abandon("frame broken by a report of the wrong size");
        return std::nullopt;
    }
    // Drops the report id byte, leaving 63 data bytes to append.
    std::span<const std::uint8_t> data = report.subspan(1);
    if (!in_frame_) {
        if (!starts_frame(data)) {
            if (!discarding_) {
                violations_.add("frame: report does not begin a frame (no first-cell marker); an interleaved or cut frame");
                discarding_ = true;
            }
            return std::nullopt;
        }
        begin_frame();
    }

    // Marks where this report's bytes start, so a stray first-cell marker can be told apart as
    // opening this report or as landing mid-report.
    std::size_t report_start = pending_.size();
    pending_.insert(pending_.end(), data.begin(), data.end());
    // Decoding starts at 0 because `pending_` holds only bytes not yet decoded; the tail of the
    // previous report was kept there by the erase below.
    std::size_t pos = 0;
    while (cell_index_ < CELL_COUNT) {
        std::size_t cell_start = pos;
        Cell cell;
        int marker = 0;
        CellResult r = decode_cell(pos, cell, marker);
        if (r == CellResult::need_more) break;
        if (r == CellResult::bad) {
            abandon("undecodable cell " + std::to_string(cell_index_));
            return std::nullopt;
        }
        if (marker == 1 && cell_index_ != 0) {
            // Another frame began before this one ended.
            violations_.add("frame: a new frame began at cell " + std::to_string(cell_index_) +
                            " of the previous one (frames interleaved)");
            ++dropped_;
            // The new frame began exactly at this report's start, so the old frame's leftover
            // bytes are erased and decoding restarts at cell 0 with the new frame. A marker
            // mid-report cannot be resynchronised, so the whole report is discarded instead.
            if (cell_start == report_start) {
                pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(cell_start));
                pos = pos - cell_start;
                cell_index_ = 0;
            } else {
                in_frame_ = false;
                discarding_ = true;
                pending_.clear();
                return std::nullopt;
            }
        } else if (cell_index_ == 0 && marker != 1) {
            abandon("first cell lacks the first-cell marker");
            return std::nullopt;
        } else if (cell_index_ == CELL_COUNT - 1 && marker != 2) {
            abandon("last cell lacks the last-cell marker");
            return std::nullopt;
        } else if (cell_index_ > 0 && cell_index_ < CELL_COUNT - 1 && marker != 0) {
            abandon("cell " + std::to_string(cell_index_) + " carries the last-cell marker");
            return std::nullopt;
        }
        cells_[static_cast<std::size_t>(cell_index_)] = cell;
        ++cell_index_;
    }
    // The frame is still incomplete: decoded bytes are erased and a partial cell's bytes stay for
    // the next report.
    if (cell_index_ < CELL_COUNT) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
        return std::nullopt;
    }
    // Whatever follows the last cell in its report must be zero padding.
    for (std::size_t i = pos; i < pending_.size(); ++i) {
        if (pending_[i] != 0) {
            abandon("non-zero bytes after the last cell");
            return std::nullopt;
        }
    }
    in_frame_ = false;
    discarding_ = false;
    pending_.clear();
    ++frames_;
    return cells_;
}

}  // namespace torvane::vpanel
