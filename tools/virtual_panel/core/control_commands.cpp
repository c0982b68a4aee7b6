// SPDX-License-Identifier: MIT
#include "core/control_commands.hpp"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "core/key_driver.hpp"
#include "core/virtual_panel.hpp"

namespace torvane::vpanel {

namespace {

// Returns an empty string when the text is all whitespace, and otherwise strips both ends, so "
// press X \r\n" gives "press X".
std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string lower(std::string s) {
    // The cast to unsigned char is needed because passing a negative char to std::tolower is
    // undefined.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Succeeds only when the whole text is one number from 0 to 60: "1.5" passes, but "1.5s" fails
// because stod uses only 3 of 4 characters. stod throws on text with no digits, and this returns
// false in that case.
bool parse_seconds(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && out >= 0 && out <= 60;
    } catch (...) {
        return false;
    }
}

// A failed reply carries no output lines, only the error text.
ControlReply fail(std::string text) { return ControlReply{false, {}, std::move(text)}; }

// Splits "KEY NAME 1.5" into the key name and a trailing number, if there is one.
void split_key_and_seconds(const std::string& args, std::string& key, std::string& seconds) {
    // The split is at the last space: "KEY NAME 1.5" gives "KEY NAME" and "1.5", while in "KEY
    // NAME" the last word is not a number, so the whole text is the key. A last word that parses
    // as 0 to 60 is always taken as seconds.
    std::size_t space = args.find_last_of(' ');
    double ignored = 0;
    if (space != std::string::npos && parse_seconds(args.substr(space + 1), ignored)) {
        key = trim(args.substr(0, space));
        seconds = args.substr(space + 1);
    } else {
        key = args;
        seconds.clear();
    }
}

// Each call prints as its first number, with "-last" added when it spans more than one report, and
// calls are separated by semicolons, for example "1-3;5;7-9".
std::string join_calls(const std::vector<CommandCall>& calls) {
    std::string out;
    for (const CommandCall& c : calls) {
        if (!out.empty()) out += ';';
        out += std::to_string(c.first_seq);
        if (c.last_seq != c.first_seq) out += "-" + std::to_string(c.last_seq);
    }
    return out;
}

}  // namespace

// Picks the 1- to 4-byte UTF-8 form by the size of the code point; 0xE9 becomes C3 A9 (0xC0 | 0xE9
// >> 6, then 0x80 | 0x29).
std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// Every row is built from the same snapshot. Characters below 0x20 print as "?", so each cell
// fills exactly one code point of the text field, and the row reads like
// "00|text|colours|sizes|inverse".
std::vector<std::string> screen_lines(const VirtualPanel& panel) {
    PanelSnapshot snap = panel.snapshot();
    std::vector<std::string> lines;
    for (int r = 0; r < ROWS; ++r) {
        std::string text, colours, sizes, inverse;
        for (int c = 0; c < COLUMNS; ++c) {
            const Cell& cell = snap.display[static_cast<std::size_t>(r * COLUMNS + c)];
            text += cell.ch < 0x20 ? std::string("?") : utf8(cell.ch);
            colours += cell.letter;
            sizes += cell.small ? 'S' : 'L';
            inverse += cell.inverse ? 'I' : '.';
        }
        char num[8];
        std::snprintf(num, sizeof num, "%02d", r);
        lines.push_back(std::string(num) + "|" + text + "|" + colours + "|" + sizes + "|" + inverse);
    }
    return lines;
}

// Writes NAME=value pairs, separated by spaces, in the order of LED_NAMES.
std::string leds_line(const VirtualPanel& panel) {
    Lights l = panel.snapshot().lights;
    std::string out;
    for (std::size_t i = 0; i < LED_NAMES.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += std::string(LED_NAMES[i]) + "=" + std::to_string(l.leds[i]);
    }
    return out;
}

std::string brightness_line(const VirtualPanel& panel) {
    Lights l = panel.snapshot().lights;
    return "screen=" + std::to_string(l.screen_backlight) + " key=" + std::to_string(l.key_backlight);
}

std::vector<std::string> stats_lines(const VirtualPanel& panel) {
    PanelStats s = panel.stats();
    PanelSnapshot snap = panel.snapshot();
    char pid[8];
    // The product id is printed as four upper-case hex digits.
    std::snprintf(pid, sizeof pid, "%04X", snap.identity.product_id);
    const DecoderStats& d = s.decoder;
    return {
        "plugged=" + std::to_string(s.plugged ? 1 : 0),
        "pid=" + std::string(pid),
        "ready=" + std::to_string(s.ready ? 1 : 0),
        "sessions=" + std::to_string(d.sessions),
        "open_sessions=" + std::to_string(s.open_sessions),
        "plug_cycles=" + std::to_string(s.plug_cycles),
        "reports=" + std::to_string(d.reports),
        "command_reports=" + std::to_string(d.command_reports),
        "commands=" + std::to_string(d.commands),
        "command_calls=" + std::to_string(d.calls.size()),
        "sequences=" + join_calls(d.calls),
        "frame_reports=" + std::to_string(d.frame_reports),
        "frames=" + std::to_string(d.frames),
        "dropped_frames=" + std::to_string(d.dropped_frames),
        "frames_before_ready=" + std::to_string(d.frames_before_ready),
        "light_messages=" + std::to_string(d.light_messages),
        "other_reports=" + std::to_string(d.other_reports),
        "key_reports_sent=" + std::to_string(s.key_reports_sent),
        "key_reports_read=" + std::to_string(s.key_reports_read),
        "key_reports_dropped=" + std::to_string(s.key_reports_dropped),
        "violations=" + std::to_string(d.violations),
    };
}

const std::vector<std::string>& ControlCommands::help() {
    // The list is a function-local static: it is built once and returned by reference.
    static const std::vector<std::string> lines = {
        "press KEY [SECONDS]   click a key (held 0.1 s unless SECONDS given)",
        "hold KEY SECONDS      hold a key down",
        "down KEY / up KEY     press / release a key and return at once",
        "type TEXT             type letters, digits, space, / . + -",
        "unplug / plug         pull the panel's USB cable / put it back",
        "pid HEX               answer as another product id (re-plugs)",
        "png PATH [SCALE]      render the display to a PNG",
        "screen                the 14 rows: NN|text|colours|sizes (L/S)|inverse (I/.)",
        "leds                  EXEC DSPY FAIL MSG OFST",
        "brightness            screen and key backlight values",
        "stats                 counts of reports, frames, violations, sequence numbers",
        "violations            the latest protocol violations",
        "keys                  all key names",
        "quit                  end the virtual panel",
    };
    return lines;
}

ControlCommands::ControlCommands(VirtualPanel& panel, KeyDriver& keys) : panel_(panel), keys_(keys) {}

// The verb is the first word, matched in lower case; the arguments are the trimmed rest. An empty
// line gives an ok reply with no lines.
ControlReply ControlCommands::execute(const std::string& raw) {
    std::string line = trim(raw);
    std::size_t space = line.find(' ');
    std::string verb = lower(line.substr(0, space));
    std::string args = space == std::string::npos ? std::string() : trim(line.substr(space + 1));
    ControlReply reply;

    if (verb.empty()) return reply;
    if (verb == "help") {
        reply.lines = help();
    } else if (verb == "press" || verb == "hold") {
        std::string name, seconds_text;
        split_key_and_seconds(args, name, seconds_text);
        // press defaults to CLICK_SECONDS, and hold requires a time. The result of parse_seconds
        // can be ignored here because split_key_and_seconds keeps only text that already parsed.
        double seconds = CLICK_SECONDS;
        if (verb == "hold" && seconds_text.empty()) return fail("usage: hold KEY SECONDS");
        if (!seconds_text.empty()) parse_seconds(seconds_text, seconds);
        auto key = find_key(name);
        if (!key) return fail("unknown key: " + name);
        // run starts the script and wait blocks until it has finished, so the reply comes only
        // after the key is released.
        keys_.wait(keys_.run(KeyDriver::click_script(*key, seconds)));
    } else if (verb == "down" || verb == "up") {
        auto key = find_key(args);
        if (!key) return fail("unknown key: " + args);
        if (verb == "down") keys_.press(*key);
        else keys_.release(*key);
    } else if (verb == "type") {
        // The text is taken from the line rather than from args so that spaces inside it are typed
        // too; "type A  B" types A, two spaces, then B. One character with no key fails the whole
        // command before any key is pressed.
        std::size_t at = line.find(' ');
        std::string text = at == std::string::npos ? std::string() : line.substr(at + 1);
        std::vector<KeyId> keys;
        for (char c : text) {
            auto key = key_for_char(c);
            if (!key) return fail(std::string("no key types '") + c + "'");
            keys.push_back(*key);
        }
        keys_.wait(keys_.run(KeyDriver::type_script(keys)));
    } else if (verb == "unplug") {
        panel_.unplug();
    } else if (verb == "plug") {
        panel_.plug();
    } else if (verb == "pid") {
        unsigned long pid = 0;
        try {
            // Base 16 accepts an optional 0x prefix and stops at the first character that is not a
            // hex digit, so "12AB" gives 0x12AB and "12zz" gives 0x12.
            pid = std::stoul(args, nullptr, 16);
        } catch (...) {
            return fail("usage: pid HEX");
        }
        if (pid == 0 || pid > 0xFFFF) return fail("product id out of range");
        bool was_plugged = panel_.plugged();
        // The panel is unplugged before the id changes, so the new id shows on the next plug; it
        // is plugged back only if it was plugged before.
        panel_.unplug();
        panel_.set_product_id(static_cast<std::uint16_t>(pid));
        if (was_plugged) panel_.plug();
    } else if (verb == "png") {
        std::istringstream in(args);
        std::string path;
        int scale = 2;
        in >> path;
        if (path.empty()) return fail("usage: png PATH [SCALE]");
        // A missing or non-numeric scale falls back to 2.
        if (!(in >> scale)) scale = 2;
        if (scale < 1 || scale > 8) return fail("scale must be 1 to 8");
        if (!png_renderer) return fail("png needs the Qt panel");
        std::string problem = png_renderer(path, scale);
        if (!problem.empty()) return fail(problem);
        reply.lines.push_back(path);
    } else if (verb == "screen") {
        reply.lines = screen_lines(panel_);
    } else if (verb == "leds") {
        reply.lines.push_back(leds_line(panel_));
    } else if (verb == "brightness") {
        reply.lines.push_back(brightness_line(panel_));
    } else if (verb == "stats") {
        reply.lines = stats_lines(panel_);
    } else if (verb == "violations") {
        reply.lines = panel_.recent_violations();
    } else if (verb == "keys") {
        for (const KeyDef& k : KEY_BITS) reply.lines.emplace_back(k.name);
    } else if (verb == "quit") {
        // The reply is ok even when no quit handler is installed.
        if (on_quit) on_quit();
    } else {
        return fail("unknown command: " + verb + " (try help)");
    }
    return reply;
}

}  // namespace torvane::vpanel
