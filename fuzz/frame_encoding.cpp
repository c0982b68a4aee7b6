// SPDX-License-Identifier: MIT
// Frame encoding against the virtual panel's frame decoder.
//
// Property: a display encoded by the bridge, cut into frame reports as the display sender
// cuts it, decodes on the panel to the same cells (character, colour, small, inverse)
// without a single protocol violation; two frames in a row both arrive whole. The cells
// come either straight from the input or from simulator lines through the bridge's own
// conversion.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/panel_constants.hpp"
#include "core/panel_decoder.hpp"
#include "fuzz_check.hpp"
#include "panel/display_commands.hpp"
#include "panel/frame_encoding.hpp"

namespace {

using torvane::fuzz::check;

char expected_letter(char format) {
    const char lower = (format >= 'A' && format <= 'Z') ? static_cast<char>(format - 'A' + 'a') : format;
    for (const auto& row : torvane::FORMAT_TABLE)
        if (row.letter == lower) return lower;
    return 'e';  // the encoder's value for a letter outside the table
}

char32_t expected_char(char32_t ch) {
    if (ch == 0) return U' ';
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return U'?';
    return ch;
}

torvane::Display cells_from_input(FuzzedDataProvider& in) {
    static constexpr std::string_view FORMATS = "awcgmryoekAWKxz?";
    torvane::Display display;
    for (auto& cell : display) {
        const auto kind = in.ConsumeIntegralInRange(0, 3);
        if (kind == 0)
            cell.ch = in.ConsumeIntegralInRange<char32_t>(0x20, 0x7E);
        else if (kind == 1)
            cell.ch = in.ConsumeIntegralInRange<char32_t>(0x80, 0x7FF);
        else if (kind == 2)
            cell.ch = in.ConsumeIntegralInRange<char32_t>(0x800, 0xFFFF);
        else
            cell.ch = in.ConsumeIntegral<char32_t>();
        cell.format = FORMATS[in.ConsumeIntegralInRange<std::size_t>(0, FORMATS.size() - 1)];
        cell.small = in.ConsumeBool();
        cell.inverse = in.ConsumeBool();
    }
    return display;
}

torvane::Display cells_from_lines(FuzzedDataProvider& in) {
    std::vector<std::string> lines, colors;
    for (int row = 0; row < torvane::FMC_HEIGHT; ++row) lines.push_back(in.ConsumeRandomLengthString(60));
    const bool with_colors = in.ConsumeBool();
    if (with_colors)
        for (int row = 0; row < torvane::FMC_HEIGHT; ++row) colors.push_back(in.ConsumeRandomLengthString(30));
    const char default_color = in.ConsumeBool() ? 'w' : 'g';
    return torvane::lines_to_display_cells(lines, with_colors ? &colors : nullptr, default_color);
}

// The frame reports of one display: F2 and 63 bytes of the frame stream each, the last one
// padded with zeros.
std::vector<torvane::Report> frame_reports(const torvane::Display& display) {
    const torvane::Bytes stream = torvane::display_to_bytes(display);
    std::vector<torvane::Report> reports;
    for (std::size_t pos = 0; pos < stream.size(); pos += torvane::FRAME_REPORT_STREAM_BYTES) {
        torvane::Report report{};
        report[0] = torvane::FRAME_REPORT_ID;
        const std::size_t n = std::min(torvane::FRAME_REPORT_STREAM_BYTES, stream.size() - pos);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(pos), n, report.begin() + 1);
        reports.push_back(report);
    }
    return reports;
}

void check_shown(torvane::vpanel::PanelDecoder& panel, const torvane::Display& display, std::uint64_t frames_before) {
    for (const auto& report : frame_reports(display)) panel.accept(report);
    const auto stats = panel.stats();
    if (stats.violations != 0)
        torvane::fuzz::fail("the panel flagged the frame: " + panel.violations().recent().back());
    check(stats.frames == frames_before + 1, "the frame did not complete");
    for (std::size_t i = 0; i < display.size(); ++i) {
        const auto& cell = display[i];
        const auto& got = panel.display()[i];
        if (got.ch != expected_char(cell.ch) || got.letter != expected_letter(cell.format) || got.small != cell.small ||
            got.inverse != cell.inverse)
            torvane::fuzz::fail("cell " + std::to_string(i) + ": sent U+" + std::to_string(cell.ch) + " '" +
                                std::string(1, cell.format) + "' small " + std::to_string(cell.small) + " inverse " +
                                std::to_string(cell.inverse) + ", shown U+" + std::to_string(got.ch) + " '" +
                                std::string(1, got.letter) + "' small " + std::to_string(got.small) + " inverse " +
                                std::to_string(got.inverse));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool from_lines = in.ConsumeBool();
    const torvane::Display first = from_lines ? cells_from_lines(in) : cells_from_input(in);
    const torvane::Display second = from_lines ? cells_from_input(in) : cells_from_lines(in);

    torvane::vpanel::PanelDecoder panel(torvane::vpanel::DestId{});
    panel.begin_session();
    check_shown(panel, first, 0);
    check_shown(panel, second, 1);
    return 0;
}
