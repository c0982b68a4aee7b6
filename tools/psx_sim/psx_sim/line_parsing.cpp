// SPDX-License-Identifier: MIT
#include "psx_sim/line_parsing.hpp"

#include "core/cdu_config.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace torvane::psx_sim {

std::optional<long long> parse_strict_integer(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// libc++ has no std::from_chars for doubles, so strtod reads the number; its decimal point is
// the "C" locale's, as this tool never sets a locale. strtod also takes leading blanks, a '+'
// and hexadecimal, which from_chars refuses, and calls a value that underflows to a subnormal
// out of range, which from_chars keeps: both are told apart here.
std::optional<double> parse_decimal(std::string_view text) {
    std::string_view unsigned_part = text;
    if (!unsigned_part.empty() && unsigned_part.front() == '-') unsigned_part.remove_prefix(1);
    if (unsigned_part.empty()) return std::nullopt;
    const char first = unsigned_part.front();
    const bool digit_or_point = (first >= '0' && first <= '9') || first == '.';
    const bool word = first == 'i' || first == 'I' || first == 'n' || first == 'N';  // inf, nan
    if (!digit_or_point && !word) return std::nullopt;
    if (unsigned_part.size() > 1 && first == '0' && (unsigned_part[1] == 'x' || unsigned_part[1] == 'X'))
        return std::nullopt;
    const std::string terminated(text);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(terminated.c_str(), &end);
    if (end != terminated.c_str() + terminated.size()) return std::nullopt;
    if (errno == ERANGE && (value == 0 || std::isinf(value))) return std::nullopt;
    return value;
}

ParsedLine parse_client_line(std::string_view line) {
    ParsedLine parsed;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        parsed.problem = "malformed line (no name=value)";
        return parsed;
    }
    const std::string_view name = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (name == "clientName") {
        parsed.kind = ParsedLine::Kind::ClientName;
        parsed.value = std::string(value);
        return parsed;
    }
    for (std::size_t i = 0; i < CDU_CONFIGS.size(); ++i) {
        if (name != CDU_CONFIGS[i].key_qh) continue;
        const auto code = parse_strict_integer(value);
        if (!code || *code < -1 || *code > 1000) {
            parsed.problem = "key code is no small integer";
            return parsed;
        }
        parsed.kind = ParsedLine::Kind::Key;
        parsed.cdu = i;
        parsed.code = static_cast<int>(*code);
        parsed.problem = "no key has code " + std::to_string(*code);  // used only if the CDU rejects it
        return parsed;
    }
    parsed.kind = ParsedLine::Kind::Other;
    parsed.problem = "not a variable this server acts on";
    return parsed;
}

}  // namespace torvane::psx_sim
