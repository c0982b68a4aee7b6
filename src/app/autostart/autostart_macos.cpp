// SPDX-License-Identifier: MIT
// A LaunchAgent: a property list in ~/Library/LaunchAgents that launchd runs at log-in.

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "app/autostart/autostart.hpp"
#include "core/errors.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {

std::string xml_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

class LaunchAgentAutoStart : public AutoStart {
public:
    explicit LaunchAgentAutoStart(AutoStartCommand command) : command_(std::move(command)) {}

    bool enabled() const override {
        std::error_code ec;
        return fs::exists(file(), ec);
    }

    // Turning the entry off only removes the file, and a file that is already gone raises no
    // error; turning it on writes the whole list again, replacing any earlier one.
    void set_enabled(bool on) override {
        const fs::path plist = file();
        std::error_code ec;
        if (!on) {
            fs::remove(plist, ec);
            if (ec) throw IoError("cannot remove '" + plist.string() + "': " + ec.message());
            return;
        }
        fs::create_directories(plist.parent_path(), ec);
        if (ec) throw IoError("cannot create '" + plist.parent_path().string() + "': " + ec.message());
        // The program comes first, then each argument in its own <string>, so launchd receives
        // them as separate words and needs no shell quoting. Only XML escaping is applied.
        std::string arguments = "    <string>" + xml_escaped(command_.program.string()) + "</string>\n";
        for (const std::string& argument : command_.arguments())
            arguments += "    <string>" + xml_escaped(argument) + "</string>\n";
        std::ofstream out(plist, std::ios::binary | std::ios::trunc);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n<dict>\n"
               "  <key>Label</key>\n  <string>" + label() + "</string>\n"
               "  <key>ProgramArguments</key>\n  <array>\n" + arguments + "  </array>\n"
               "  <key>RunAtLoad</key>\n  <true/>\n"
               "</dict>\n</plist>\n";
        out.flush();
        // A failed write removes the partial file, so launchd cannot load half an agent at log-in.
        if (!out) {
            out.close();
            fs::remove(plist, ec);
            throw IoError("cannot write '" + plist.string() + "'");
        }
    }

    std::string where() const override { return file().string(); }

private:
    // The hash of the settings file's path makes one agent per settings file, and the file name
    // reuses this label.
    std::string label() const { return "org.torvane.bridge." + settings_file_key(command_.settings_file); }
    // This throws when HOME is unset or empty, so enabled(), set_enabled() and where() all throw
    // in that case too.
    fs::path file() const {
        const char* home = std::getenv("HOME");
        if (!home || !*home) throw IoError("HOME names no folder for the LaunchAgent");
        return fs::path(home) / "Library" / "LaunchAgents" / (label() + ".plist");
    }

    AutoStartCommand command_;
};

}  // namespace

std::unique_ptr<AutoStart> make_autostart(AutoStartCommand command) {
    return std::make_unique<LaunchAgentAutoStart>(std::move(command));
}

}  // namespace torvane
