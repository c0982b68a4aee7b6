// SPDX-License-Identifier: MIT
#include "psx_sim/script_commands.hpp"

#include "core/errors.hpp"
#include "psx_sim/line_parsing.hpp"
#include "psx_sim/psx_sim_server.hpp"

#include <charconv>
#include <sstream>
#include <thread>

namespace torvane::psx_sim {

namespace {

// Shown by help and appended to the error for an unknown command.
constexpr std::string_view HELP_TEXT =
    "commands: send LINE | sleep S | drop | down S | qi248 N | blank L|C|R V | light L|C|R WORD | "
    "row L|C|R N TEXT | key L|C|R CODE | status | help | quit";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    // Only the tail also drops LF, so a line read with its newline still matches its command.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Cuts the first blank-separated word off `rest`.
std::string_view next_word(std::string_view& rest) {
    rest = trim(rest);
    // With no blank left, end is npos, so the word is all of rest and rest becomes empty; e.g. "L
    // 3" gives "L" and leaves "3".
    const auto end = rest.find_first_of(" \t");
    const std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return word;
}

char cdu_letter(std::string_view word) {
    if (word.size() == 1) {
        // Clearing bit 0x20 turns an ASCII lowercase letter into uppercase ('c' 0x63 becomes 'C'
        // 0x43), so l, c and r are accepted too.
        const char c = static_cast<char>(word[0] & ~0x20);
        if (c == 'L' || c == 'C' || c == 'R') return c;
    }
    throw InvalidValueError("expected a CDU letter L, C or R, got '" + std::string(word) + "'");
}

double parse_seconds(std::string_view text) {
    const auto value = parse_decimal(text);
    if (!value || *value < 0) throw InvalidValueError("expected seconds, got '" + std::string(text) + "'");
    return *value;
}

}  // namespace

long long parse_script_number(std::string_view text) {
    // Hex needs "0x" and at least one digit; "0x" alone has size 2 and goes to the decimal branch,
    // which refuses it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        long long value = 0;
        const auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
        // The whole text must be consumed, so "0x1g" is refused; an out-of-range value sets ec and
        // falls through to the throw.
        if (ec == std::errc() && end == text.data() + text.size()) return value;
    } else if (const auto v = parse_strict_integer(text)) {
        return *v;
    }
    throw InvalidValueError("expected a number, got '" + std::string(text) + "'");
}

ScriptResult run_script_command(PsxSimServer& server, std::string_view line,
                                const std::function<void(const std::string&)>& out) {
    std::string_view rest = trim(line);
    // Blank lines and '#' comments do nothing and never reach the server.
    if (rest.empty() || rest.front() == '#') return ScriptResult::Continue;
    const std::string_view command = next_word(rest);
    if (command == "send") {
        if (rest.empty()) throw InvalidValueError("send needs a line");
        // Everything after the single separator is sent as it stands, inner blanks and any further
        // leading blank included.
        server.send_lines({std::string(rest)});
    } else if (command == "sleep") {
        // Blocks the calling thread; fractional seconds are kept, e.g. "0.25" sleeps 250 ms.
        std::this_thread::sleep_for(std::chrono::duration<double>(parse_seconds(trim(rest))));
    } else if (command == "drop") {
        server.drop_connections();
    } else if (command == "down") {
        server.go_down_for(std::chrono::duration<double>(parse_seconds(trim(rest))));
    } else if (command == "qi248") {
        // The cast wraps negative numbers, so "qi248 -1" sets 0xFFFFFFFF.
        server.set_qi248(static_cast<std::uint32_t>(parse_script_number(trim(rest))));
    } else if (command == "blank" || command == "light" || command == "key") {
        const char cdu = cdu_letter(next_word(rest));
        const auto value = static_cast<int>(parse_script_number(trim(rest)));
        if (command == "blank")
            server.set_blank(cdu, value);
        else if (command == "light")
            server.set_light_word(cdu, value);
        else if (!server.press_key(cdu, value))
            throw InvalidValueError("no key has code " + std::to_string(value));
    } else if (command == "row") {
        const char cdu = cdu_letter(next_word(rest));
        const auto row = parse_script_number(next_word(rest));
        // The range is checked on the long long before narrowing, so a huge number cannot wrap
        // into 0 to 13; the text may be empty.
        if (row < 0 || row > 13) throw InvalidValueError("rows are 0 to 13");
        server.set_row(cdu, static_cast<int>(row), std::string(rest));
    } else if (command == "status") {
        std::ostringstream s;
        s << "port " << server.port() << (server.is_listening() ? " listening" : " down") << ", clients "
          << server.client_count() << ", connections " << server.total_connections() << ", Qi248 " << server.qi248();
        // One extra line per CDU, in the order L, C, R.
        for (const char cdu : {'L', 'C', 'R'})
            s << "\nCDU " << cdu << ": " << server.page_title(cdu) << " | scratchpad '" << server.scratchpad(cdu)
              << "' | lights " << server.light_word(cdu) << " | blank " << server.blank(cdu);
        out(s.str());
    } else if (command == "help") {
        out(std::string(HELP_TEXT));
    } else if (command == "quit" || command == "exit") {
        return ScriptResult::Quit;
    } else {
        throw InvalidValueError("unknown command '" + std::string(command) + "'; " + std::string(HELP_TEXT));
    }
    return ScriptResult::Continue;
}

}  // namespace torvane::psx_sim
