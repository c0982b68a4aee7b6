// SPDX-License-Identifier: MIT
// The XDG autostart entry: a desktop entry in $XDG_CONFIG_HOME/autostart (default
// ~/.config/autostart), which the desktop session starts at log-in.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "app/autostart/autostart.hpp"
#include "core/errors.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {

fs::path autostart_folder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "autostart";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "autostart";
    throw IoError("neither XDG_CONFIG_HOME nor HOME names the autostart folder");
}

// One argument of Exec, in the two layers of the desktop entry format. First the Exec
// key's own quoting: the argument in double quotes, with '"', '`', '$' and '\' escaped by a
// backslash ("%" doubled: a lone one starts a field code). Then the escapes of every string
// value on top: '\' as "\\", and newline, tab and carriage return as "\n", "\t" and "\r",
// so a path that holds one cannot end the Exec line and start a key of its own. No other
// control character can be written in a value: such a path is refused.
std::string exec_argument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\t' && c != '\r') || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", byte);
            throw IoError(std::string("cannot start with the system: a path holds the control character ") + code +
                          ", which an autostart entry cannot hold");
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += "\\\\";
        else if (c == '\n') value += "\\n";
        else if (c == '\t') value += "\\t";
        else if (c == '\r') value += "\\r";
        else if (c == '%') value += "%%";
        else value += c;
    }
    return value;
}

void write_entry(const fs::path& entry, const std::string& text) {
    std::ofstream out(entry, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
        std::error_code ec;
        out.close();
        fs::remove(entry, ec);  // half an entry would start something else
        throw IoError("cannot write '" + entry.string() + "'");
    }
}

class XdgAutoStart : public AutoStart {
public:
    explicit XdgAutoStart(AutoStartCommand command) : command_(std::move(command)) {}

    bool enabled() const override {
        std::error_code ec;
        return fs::exists(file(), ec);
    }

    void set_enabled(bool on) override {
        const fs::path entry = file();
        std::error_code ec;
        if (!on) {
            fs::remove(entry, ec);
            if (ec) throw IoError("cannot remove '" + entry.string() + "': " + ec.message());
            return;
        }
        std::string exec = exec_argument(command_.program.string());
        for (const std::string& argument : command_.arguments()) exec += " " + exec_argument(argument);
        fs::create_directories(entry.parent_path(), ec);
        if (ec) throw IoError("cannot create '" + entry.parent_path().string() + "': " + ec.message());
        write_entry(entry, "[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=Torvane Bridge\n"
                                 "Comment=Connects a WINCTRL CDU panel to the PSX simulator\n"
                                 "Icon=torvane\n"
                                 "Exec=" + exec + "\n"
                                 "Terminal=false\n"
                                 "X-GNOME-Autostart-enabled=true\n");
    }

    std::string where() const override { return file().string(); }

private:
    fs::path file() const { return autostart_folder() / ("torvane-" + settings_file_key(command_.settings_file) + ".desktop"); }

    AutoStartCommand command_;
};

}  // namespace

std::unique_ptr<AutoStart> make_autostart(AutoStartCommand command) {
    return std::make_unique<XdgAutoStart>(std::move(command));
}

}  // namespace torvane
