// SPDX-License-Identifier: MIT
// The simulator link's receive path: incremental UTF-8 decoding, cutting into lines at LF
// (CR LF alike), the bound on an unfinished line, and the routing of each line to the
// screen relay and the state handlers.
//
// Properties, for any byte stream cut at any points:
// - the decoder and the line buffer give exactly the lines of a plain model: the whole
//   stream decoded, cut at every LF, CRs at a line's end removed, empty lines skipped, and a
//   line longer than the bound dropped; the unfinished line never holds more than the bound;
// - the simulator link routed the cut stream to the same state (screen rows, colour rows,
//   blank values, configuration word, light words, active CDU) as the whole stream.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/runtime_config.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"
#include "fuzz_check.hpp"
#include "link_seam.hpp"
#include "panel/panel_outputs.hpp"
#include "scratch_folder.hpp"
#include "sim/line_buffer.hpp"
#include "sim/psx_sender.hpp"
#include "core/utf8.hpp"

namespace {

using torvane::fuzz::check;
using torvane::fuzz::shown;

std::vector<std::string> model_lines(std::string_view stream, std::size_t max_line) {
    torvane::Utf8Decoder decoder;
    const std::string text = decoder.decode(stream);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        std::string line = text.substr(start, lf - start);
        start = lf + 1;
        if (line.size() > max_line) continue;
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

// Piece lengths for a stream, read from the fuzzer's input; the last piece takes the rest.
std::vector<std::size_t> cut_points(FuzzedDataProvider& in, std::size_t stream_size) {
    std::vector<std::size_t> pieces;
    std::size_t pos = 0;
    while (pos < stream_size) {
        const std::size_t n =
            in.remaining_bytes() > 0 ? in.ConsumeIntegralInRange<std::size_t>(0, 96) : stream_size - pos;
        pieces.push_back(std::min(n, stream_size - pos));
        pos += pieces.back();
    }
    return pieces;
}

void check_line_buffer(std::string_view stream, const std::vector<std::size_t>& pieces, std::size_t max_line) {
    torvane::Utf8Decoder decoder;
    torvane::LineBuffer buffer(max_line);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    for (std::size_t n : pieces) {
        buffer.append(decoder.decode(stream.substr(pos, n)));
        pos += n;
        check(buffer.partial_size() <= max_line, [&] {
            return "unfinished line of " + std::to_string(buffer.partial_size()) + " bytes over the bound of " +
                   std::to_string(max_line);
        });
        while (auto line = buffer.next_line()) lines.push_back(std::move(*line));
    }
    const std::vector<std::string> expected = model_lines(stream, max_line);
    check(lines.size() == expected.size(), [&] {
        return "got " + std::to_string(lines.size()) + " lines, expected " + std::to_string(expected.size()) +
               " (bound " + std::to_string(max_line) + ")";
    });
    for (std::size_t i = 0; i < lines.size(); ++i)
        check(lines[i] == expected[i], [&] {
            return "line " + std::to_string(i) + " is '" + shown(lines[i]) + "', expected '" + shown(expected[i]) + "'";
        });
}

class Lights : public torvane::LightOutput {
public:
    void apply_psx_cdu_lights_bitmask(std::int64_t state) override { words.push_back(state); }
    std::vector<std::int64_t> words;
};

// The seam is built before the link that attaches to it.
struct SeamHolder {
    torvane::LinkSeam seam;
};

// A link driven through its seam; never started, and stopped at once so that no debounce
// timer runs: the fuzzer's thread stands in for the receive thread.
class Receiver : private SeamHolder, public torvane::PsxSender {
public:
    Receiver(torvane::SessionState& session, Lights* lights)
        : PsxSender(session, "127.0.0.1", 1, nullptr, lights, torvane::MIN_SEND_INTERVAL, torvane::steady_timer_clock(),
                    &seam) {
        stop();
    }
    // What the receive thread does with each chunk it reads.
    void receive(std::string_view bytes) { seam.receive(decoder_.decode(bytes)); }

    std::string fmc_line(int qs) const { return seam.fmc_line(qs); }
    std::string fmc_color_line(int qs) const { return seam.fmc_color_line(qs); }
    std::int64_t cdu_blank_value(char cdu) const { return seam.cdu_blank_value(cdu); }
    std::optional<std::int64_t> qi248_state() const { return seam.qi248_state(); }

private:
    torvane::Utf8Decoder decoder_;
};

struct RoutedState {
    std::vector<std::string> rows;
    std::vector<std::int64_t> blanks;
    std::optional<std::int64_t> qi248;
    std::vector<std::int64_t> light_words;
    char active_cdu;
    char cdu_color;
    bool operator==(const RoutedState&) const = default;
};

// Scratchpad commands save a setting: the file is kept out of the working folder.
std::filesystem::path settings_file;

RoutedState route(std::string_view stream, const std::vector<std::size_t>& pieces) {
    torvane::SessionState session;
    session.status.set_sink([](const std::string&) {});
    session.settings.set_file(settings_file);
    Lights lights;
    RoutedState state;
    {
        Receiver link(session, &lights);
        std::size_t pos = 0;
        for (std::size_t n : pieces) {
            link.receive(stream.substr(pos, n));
            pos += n;
        }
        for (int qs = torvane::CDU_TEXT_QS_FIRST; qs <= torvane::CDU_TEXT_QS_LAST; ++qs)
            state.rows.push_back(link.fmc_line(qs));
        for (int qs = torvane::CDU_COLOR_QS_FIRST; qs <= torvane::CDU_COLOR_QS_LAST; ++qs)
            state.rows.push_back(link.fmc_color_line(qs));
        for (char cdu : {'L', 'C', 'R'}) state.blanks.push_back(link.cdu_blank_value(cdu));
        state.qi248 = link.qi248_state();
    }
    state.light_words = lights.words;
    state.active_cdu = session.runtime_config.get_active_cdu();
    state.cdu_color = session.runtime_config.get_cdu_color();
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    settings_file = torvane::fuzz::scratch_folder("receive") / "torvane.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Small bounds, so that overlong lines are within the fuzzer's reach.
    const std::size_t max_line = in.ConsumeIntegralInRange<std::size_t>(1, 200);
    const std::string stream = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, in.remaining_bytes()));
    const std::vector<std::size_t> pieces = cut_points(in, stream.size());

    check_line_buffer(stream, pieces, max_line);
    check_line_buffer(stream, {stream.size()}, max_line);

    check(route(stream, pieces) == route(stream, {stream.size()}),
          "the link routed the cut stream differently from the whole one");
    return 0;
}
