// SPDX-License-Identifier: MIT
// The virtual panel's report decoder fed any sequence of output reports: well-formed
// traffic, frames and light messages with faults, and bytes of any kind.
//
// Properties: it never crashes; a report of the wrong size or with an unknown id is
// flagged; a light message is flagged exactly when it breaks the message layout, and a
// correct one sets its light; its memory of calls and violations stays bounded; and
// whatever came before, well-formed frames get through again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/panel_constants.hpp"
#include "core/panel_decoder.hpp"
#include "fuzz_check.hpp"
#include "panel/frame_encoding.hpp"

namespace {

namespace vp = torvane::vpanel;
using Report = std::vector<std::uint8_t>;
using torvane::fuzz::check;

std::vector<Report> frame_reports(const torvane::Display& display) {
    const torvane::Bytes stream = torvane::display_to_bytes(display);
    std::vector<Report> reports;
    for (std::size_t pos = 0; pos < stream.size(); pos += vp::FRAME_STREAM_BYTES) {
        Report report(vp::DISPLAY_REPORT_SIZE, 0);
        report[0] = vp::FRAME_REPORT_ID;
        const std::size_t n = std::min(vp::FRAME_STREAM_BYTES, stream.size() - pos);
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(pos), n, report.begin() + 1);
        reports.push_back(std::move(report));
    }
    return reports;
}

torvane::Display some_display(FuzzedDataProvider& in) {
    torvane::Display display;
    static constexpr std::string_view FORMATS = "awcgmryoek";
    for (auto& cell : display) {
        cell.ch = in.ConsumeIntegralInRange<char32_t>(0x20, 0x2FF);
        cell.format = FORMATS[in.ConsumeIntegralInRange<std::size_t>(0, FORMATS.size() - 1)];
        cell.small = in.ConsumeBool();
        cell.inverse = in.ConsumeBool();
    }
    return display;
}

struct LightCheck {
    bool well_formed;
    int type;
    int value;
};

LightCheck light_layout(const Report& r, vp::DestId dest) {
    if (r.size() != vp::LIGHT_REPORT_SIZE || r[1] != dest.first || r[2] != dest.second || r[3] != 0 || r[4] != 0 ||
        r[5] != 0x03 || r[6] != 0x49)
        return {false, 0, 0};
    for (std::size_t i = 9; i < r.size(); ++i)
        if (r[i] != 0) return {false, 0, 0};
    const int type = r[7], value = r[8];
    const bool known = type == 0 || type == 1 || (type >= 3 && type <= 7);
    const bool value_fits = type <= 1 || value <= 1;
    return {known && value_fits, type, value};
}

void accept_checked(vp::PanelDecoder& panel, const Report& report, vp::DestId dest) {
    const std::uint64_t before = panel.violations().count();
    panel.accept(report);
    const bool flagged = panel.violations().count() > before;
    if (report.empty()) {
        check(flagged, "an empty report was not flagged");
        return;
    }
    const std::uint8_t id = report[0];
    if (id == vp::LIGHT_REPORT_ID) {
        const LightCheck light = light_layout(report, dest);
        check(flagged != light.well_formed,
              flagged ? "a correct light message was flagged" : "a malformed light message was not flagged");
        if (light.well_formed) {
            const vp::Lights& l = panel.lights();
            if (light.type == 0) check(l.key_backlight == light.value, "key backlight not set");
            if (light.type == 1) check(l.screen_backlight == light.value, "screen backlight not set");
        }
    } else if (id == vp::COMMAND_REPORT_ID || id == vp::FRAME_REPORT_ID) {
        if (report.size() != vp::DISPLAY_REPORT_SIZE)
            check(flagged, "a display report of the wrong size was not flagged");
    } else {
        check(flagged, "a report with an unknown id was not flagged");
    }
}

void check_shows(const vp::PanelDecoder& panel, const torvane::Display& display, const char* when) {
    for (std::size_t i = 0; i < display.size(); ++i) {
        const auto& got = panel.display()[i];
        if (got.ch != display[i].ch || got.letter != display[i].format || got.small != display[i].small ||
            got.inverse != display[i].inverse)
            torvane::fuzz::fail("cell " + std::to_string(i) + " of a well-formed frame differs " + when);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    vp::DestId dest{};
    vp::PanelDecoder panel(dest);
    panel.begin_session();
    std::vector<Report> queued;  // reports of a well-formed frame, handed over one per step

    while (in.remaining_bytes() > 0) {
        Report report;
        switch (in.ConsumeIntegralInRange(0, 9)) {
            case 0:  // bytes of any kind and length
                report = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 80));
                break;
            case 1:  // a display report with any content
                report = in.ConsumeBytes<std::uint8_t>(vp::DISPLAY_REPORT_SIZE - 1);
                report.insert(report.begin(), in.ConsumeBool() ? vp::FRAME_REPORT_ID : vp::COMMAND_REPORT_ID);
                break;
            case 2: {  // a light message, often correct, sometimes with one byte changed
                report = {vp::LIGHT_REPORT_ID,
                          dest.first,
                          dest.second,
                          0,
                          0,
                          0x03,
                          0x49,
                          in.ConsumeIntegralInRange<std::uint8_t>(0, 8),
                          in.ConsumeIntegralInRange<std::uint8_t>(0, 2),
                          0,
                          0,
                          0,
                          0,
                          0};
                if (in.ConsumeBool())
                    report[in.ConsumeIntegralInRange<std::size_t>(1, 13)] = in.ConsumeIntegral<std::uint8_t>();
                if (in.ConsumeIntegralInRange(0, 7) == 0) report.resize(in.ConsumeIntegralInRange<std::size_t>(1, 20));
                break;
            }
            case 3:  // the next report of a well-formed frame, starting one when none is on its way
            case 4:
                if (queued.empty()) queued = frame_reports(some_display(in));
                report = queued.front();
                queued.erase(queued.begin());
                break;
            case 5: {  // one byte of a frame report changed
                if (queued.empty()) queued = frame_reports(some_display(in));
                report = queued.front();
                queued.erase(queued.begin());
                report[in.ConsumeIntegralInRange<std::size_t>(1, report.size() - 1)] =
                    in.ConsumeIntegral<std::uint8_t>();
                break;
            }
            case 6:  // a frame report lost
                if (!queued.empty()) queued.erase(queued.begin());
                continue;
            case 7:
                panel.begin_session();
                continue;
            case 8:
                panel.power_off();
                continue;
            default: {  // a command report: sequence numbers and byte counts of any kind
                report.assign(vp::DISPLAY_REPORT_SIZE, 0);
                report[0] = vp::COMMAND_REPORT_ID;
                report[2] = in.ConsumeIntegral<std::uint8_t>();
                report[3] = in.ConsumeIntegral<std::uint8_t>();
                const Report body = in.ConsumeBytes<std::uint8_t>(56);
                std::copy(body.begin(), body.end(), report.begin() + 4);
                break;
            }
        }
        accept_checked(panel, report, dest);
        check(panel.violations().recent().size() <= 200, "the violation log grows without bound");
    }
    check(panel.stats().calls.size() <= 1024, "the list of calls grows without bound");

    // Whatever came before, well-formed frames get through again within the same session
    // (the first may be lost to the wreck of the last), and at once in a new session.
    const torvane::Display display = some_display(in);
    for (int i = 0; i < 2; ++i)
        for (const auto& report : frame_reports(display)) panel.accept(report);
    check_shows(panel, display, "after malformed reports");
    panel.begin_session();
    const torvane::Display next = some_display(in);
    const std::uint64_t violations = panel.violations().count();
    for (const auto& report : frame_reports(next)) panel.accept(report);
    check(panel.violations().count() == violations, "a well-formed frame was flagged in a new session");
    check_shows(panel, next, "in a new session");
    return 0;
}
