// SPDX-License-Identifier: MIT
#pragma once
// Checks command reports (F0) and reassembles the display command stream they carry.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/display_model.hpp"
#include "core/panel_constants.hpp"

namespace torvane::vpanel {

// One complete display command as it came over the wire.
struct DisplayCommand {
    std::uint8_t code = 0;
    std::array<std::uint8_t, 3> stamp{};
    std::vector<std::uint8_t> payload;
};

// Sequence numbers of one call of the sender: consecutive reports, closed by a skipped number.
struct CommandCall {
    int first_seq = 0;
    int last_seq = 0;
    int reports = 0;
};

// Payload length that a command code must carry; nullopt for an unknown code.
// Font data (07) carries 12 bytes of chunk header plus the chunk: checked by the caller.
std::optional<std::uint32_t> expected_payload_length(std::uint8_t code);

// One per session of the panel (a hidapi open), because each sender counts from 1.
// Called under the panel's lock only.
class CommandReportChecker {
public:
    CommandReportChecker(DestId dest, ViolationLog& violations);

    // report: the whole 64-byte report including F0. Calls on_command for each command
    // that is complete.
    void accept(std::span<const std::uint8_t> report,
                const std::function<void(const DisplayCommand&)>& on_command);

    const std::vector<CommandCall>& calls() const { return calls_; }
    std::uint64_t reports() const { return reports_; }

private:
    void start_call(int seq);
    void parse_stream(const std::function<void(const DisplayCommand&)>& on_command);
    void violation(const std::string& text);

    DestId dest_;
    ViolationLog& violations_;
    std::uint64_t reports_ = 0;
    std::optional<int> last_seq_;
    int last_count_ = 0;
    std::vector<std::uint8_t> stream_;
    bool skipping_to_next_call_ = false;
    std::optional<std::array<std::uint8_t, 3>> call_stamp_;
    std::vector<CommandCall> calls_;
};

}  // namespace torvane::vpanel
