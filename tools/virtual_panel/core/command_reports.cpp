// SPDX-License-Identifier: MIT
#include "core/command_reports.hpp"

#include <cstdio>

namespace torvane::vpanel {

namespace {

// A command header is 17 bytes: destination in bytes 0 and 1, zeros in 2-3 and 6-7 and 11-12, the
// command code in 4, 01 in 5, a three-byte time stamp in 8-10, and the payload length as a
// little-endian 32-bit number in 13-16.
constexpr std::size_t HEADER_SIZE = 17;
// No command of the panel is anywhere near this; a larger length means a broken stream.
constexpr std::uint32_t MAX_PAYLOAD = 4096;
// Only the newest 1024 calls are kept, so a long session cannot grow the history without bound;
// the oldest entry is dropped first.
constexpr std::size_t MAX_KEPT_CALLS = 1024;

// Reads four bytes as a little-endian number, for example 19 00 00 00 gives 25; the caller must
// make sure four bytes are there.
std::uint32_t u32le(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Formats the low byte as two upper-case hex digits, so 0x1A3 gives "A3".
std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
    return buf;
}

}  // namespace

// Both code 07 and any unknown code give nullopt, so callers tell them apart by the code itself,
// as parse_stream does.
std::optional<std::uint32_t> expected_payload_length(std::uint8_t code) {
    switch (code) {
        case 0x03: return 0;
        case 0x04: return 1;
        case 0x06: return 25;
        case 0x07: return std::nullopt;  // variable, see the chunk header
        case 0x10: return 8;
        case 0x12: return 4;
        case 0x13: return 4;
        case 0x18: return 8;
        case 0x19: return 14;
        case 0x1A: return 1;
        case 0x1C: return 0;
        case 0x1E: return 0;
        default: return std::nullopt;
    }
}

CommandReportChecker::CommandReportChecker(DestId dest, ViolationLog& violations)
    : dest_(dest), violations_(violations) {}

void CommandReportChecker::violation(const std::string& text) {
    violations_.add("command report: " + text);
}

// Leftover bytes when a new call begins mean the previous call's last command was cut short; this
// is not reported again while skipping, since that case was already reported.
void CommandReportChecker::start_call(int seq) {
    if (!stream_.empty() && !skipping_to_next_call_) {
        violation("a call ended inside a command (" + std::to_string(stream_.size()) +
                  " bytes left over)");
    }
    stream_.clear();
    skipping_to_next_call_ = false;
    call_stamp_.reset();
    // The new call starts with zero reports because accept counts the current report right after
    // this returns.
    calls_.push_back(CommandCall{seq, seq, 0});
    if (calls_.size() > MAX_KEPT_CALLS) calls_.erase(calls_.begin());
}

void CommandReportChecker::accept(std::span<const std::uint8_t> report,
                                  const std::function<void(const DisplayCommand&)>& on_command) {
    ++reports_;
    if (report.size() != DISPLAY_REPORT_SIZE) {
        violation("size " + std::to_string(report.size()) + ", expected 64");
        return;
    }
    if (report[1] != 0) violation("byte 1 is " + hex2(report[1]) + ", expected 00");

    // A number one past the last continues the current call, and a number two past it (one
    // skipped) begins a new call; both wrap at 256, so after 255 a 0 continues and a 1 starts a
    // call. Any other number is reported, but it still starts a call so that parsing can go on.
    int seq = report[2];
    if (!last_seq_) {
        if (seq != 1) violation("first sequence number of the session is " + std::to_string(seq) + ", expected 1");
        start_call(seq);
    } else if (seq == (*last_seq_ + 1) % 256) {
        // A report may only continue a call if the report before it was full; a short report is
        // taken as the end of its call.
        if (last_count_ < static_cast<int>(COMMAND_STREAM_BYTES)) {
            violation("report " + std::to_string(seq) + " continues a call after a short report");
        }
    } else if (seq == (*last_seq_ + 2) % 256) {
        start_call(seq);
    } else {
        violation("sequence number " + std::to_string(seq) + " after " + std::to_string(*last_seq_));
        start_call(seq);
    }
    last_seq_ = seq;
    CommandCall& call = calls_.back();
    call.last_seq = seq;
    ++call.reports;

    int count = report[3];
    if (count < 1 || count > static_cast<int>(COMMAND_STREAM_BYTES)) {
        violation("byte count " + std::to_string(count) + " outside 1 to 56");
        // Clamping to 56 keeps the copy inside the 64-byte report (4 + 56 = 60); a count of 0 is
        // reported but kept, and adds no bytes.
        count = count > static_cast<int>(COMMAND_STREAM_BYTES) ? static_cast<int>(COMMAND_STREAM_BYTES) : count;
    }
    last_count_ = count;
    // Only the first non-zero padding byte of a report is reported.
    for (std::size_t i = 4 + static_cast<std::size_t>(count); i < DISPLAY_REPORT_SIZE; ++i) {
        if (report[i] != 0) {
            violation("non-zero padding at offset " + std::to_string(i) + " of report " + std::to_string(seq));
            break;
        }
    }
    // While skipping, reports are still counted and their sequence numbers tracked, but their
    // bytes are thrown away until start_call clears the flag.
    if (skipping_to_next_call_) return;
    stream_.insert(stream_.end(), report.begin() + 4, report.begin() + 4 + count);
    parse_stream(on_command);
}

// Walks the reassembled stream from the front, one header and payload at a time; a command whose
// payload has not fully arrived stays at the front of the stream for the next report.
void CommandReportChecker::parse_stream(const std::function<void(const DisplayCommand&)>& on_command) {
    std::size_t pos = 0;
    while (stream_.size() - pos >= HEADER_SIZE) {
        const std::uint8_t* h = stream_.data() + pos;
        std::string fault;
        if (h[0] != dest_.first || h[1] != dest_.second) {
            fault = "destination " + hex2(h[0]) + hex2(h[1]) + ", this panel is " + hex2(dest_.first) + hex2(dest_.second);
        } else if (h[2] != 0 || h[3] != 0) {
            fault = "bytes 2-3 of a command are not 00 00";
        } else if (h[5] != 0x01) {
            fault = "byte 5 of command " + hex2(h[4]) + " is " + hex2(h[5]) + ", expected 01";
        } else if (h[6] != 0 || h[7] != 0 || h[11] != 0 || h[12] != 0) {
            fault = "reserved header bytes of command " + hex2(h[4]) + " are not zero";
        }
        // The length is read before validation ends because the length checks below need it.
        std::uint32_t length = u32le(h + 13);
        if (fault.empty()) {
            auto expected = expected_payload_length(h[4]);
            // For example, code 12 with length 4 passes and with length 5 is refused; code 07 has
            // no fixed length but must still stay within MAX_PAYLOAD.
            if (h[4] != 0x07 && !expected) {
                fault = "unknown command code " + hex2(h[4]);
            } else if (expected && *expected != length) {
                fault = "command " + hex2(h[4]) + " has length " + std::to_string(length) + ", expected " +
                        std::to_string(*expected);
            } else if (length > MAX_PAYLOAD) {
                fault = "command " + hex2(h[4]) + " has implausible length " + std::to_string(length);
            }
        }
        if (!fault.empty()) {
            // Nothing after a broken header can be trusted until the next call begins.
            violation(fault);
            stream_.clear();
            skipping_to_next_call_ = true;
            return;
        }
        // The header is valid but the payload is incomplete, so the loop waits: a command 06
        // header with only 30 bytes in the stream needs 17 + 25 = 42.
        if (stream_.size() - pos < HEADER_SIZE + length) break;

        DisplayCommand cmd;
        cmd.code = h[4];
        cmd.stamp = {h[8], h[9], h[10]};
        cmd.payload.assign(h + HEADER_SIZE, h + HEADER_SIZE + length);
        pos += HEADER_SIZE + length;

        // An implausible stamp is reported, but the command is still delivered.
        if (cmd.stamp[0] > 249 || cmd.stamp[1] > 180 || cmd.stamp[1] % 3 != 0 || cmd.stamp[2] > 59) {
            violation("implausible time stamp " + hex2(cmd.stamp[0]) + " " + hex2(cmd.stamp[1]) + " " +
                      hex2(cmd.stamp[2]) + " in command " + hex2(cmd.code));
        }
        // The first command of each call sets the stamp that the rest of that call must repeat;
        // start_call resets it.
        if (!call_stamp_) {
            call_stamp_ = cmd.stamp;
        } else if (*call_stamp_ != cmd.stamp) {
            violation("time stamp of command " + hex2(cmd.code) + " differs from the rest of its call");
        }
        on_command(cmd);
    }
    // Only the consumed prefix is removed, so a partial command carries over into the next report.
    stream_.erase(stream_.begin(), stream_.begin() + static_cast<std::ptrdiff_t>(pos));
}

}  // namespace torvane::vpanel
