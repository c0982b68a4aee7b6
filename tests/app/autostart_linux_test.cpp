// SPDX-License-Identifier: MIT
// The XDG autostart entry, written for real into a temporary XDG_CONFIG_HOME.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/autostart/autostart.hpp"
#include "core/errors.hpp"
#include "scoped_env.hpp"
#include "test_files.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

class XdgAutoStartTest : public ::testing::Test {
protected:
    // Each test points XDG_CONFIG_HOME at its own temporary folder, so entries land under
    // dir_/autostart.
    void SetUp() override { xdg_.put(dir_.string()); }

    TempFolder folder_{"torvane_autostart_"};
    // Declared after folder_, so the folder already exists when its path is read.
    const fs::path dir_ = folder_.path();
    ScopedEnv xdg_{"XDG_CONFIG_HOME", std::nullopt};
};

// The entry is named torvane-<settings key>.desktop. Every Exec argument is quoted, enabling twice
// still leaves one file, and disabling twice raises no error.
TEST_F(XdgAutoStartTest, TheEntryStartsTheProgramWithItsSettingsFileAndGoesAgainWhenSwitchedOff) {
    const auto autostart = make_autostart({"/opt/torvane/bin/torvane", "/home/pilot/cockpit/captain.ini"});
    EXPECT_FALSE(autostart->enabled()) << "off until the user turns it on";
    autostart->set_enabled(true);
    EXPECT_TRUE(autostart->enabled());
    const fs::path entry =
        dir_ / "autostart" / ("torvane-" + settings_file_key("/home/pilot/cockpit/captain.ini") + ".desktop");
    EXPECT_EQ(autostart->where(), entry.string());
    const std::string text = read_whole_file(entry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\nName=Torvane Bridge\n")) << text;
    EXPECT_NE(text.find("\nExec=\"/opt/torvane/bin/torvane\" \"--settings\" \"/home/pilot/cockpit/captain.ini\"\n"),
              std::string::npos)
        << text;
    autostart->set_enabled(true);  // again: still one entry
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "autostart"), fs::directory_iterator()), 1);

    autostart->set_enabled(false);
    EXPECT_FALSE(autostart->enabled());
    EXPECT_FALSE(fs::exists(entry));
    autostart->set_enabled(false);  // already off: nothing to do, no error
}

TEST_F(XdgAutoStartTest, EachSettingsFileHasItsOwnEntry) {
    const auto captain = make_autostart({"/usr/bin/torvane", "/c/captain.ini"});
    const auto first_officer = make_autostart({"/usr/bin/torvane", "/c/first_officer.ini"});
    captain->set_enabled(true);
    EXPECT_FALSE(first_officer->enabled());
    first_officer->set_enabled(true);
    captain->set_enabled(false);
    EXPECT_TRUE(first_officer->enabled());
    // The key is the same for a path spelled with "./", so one settings file never gets two
    // entries.
    EXPECT_EQ(settings_file_key("/c/./captain.ini"), settings_file_key("/c/captain.ini")) << "one file, one entry";
}

// The desktop entry format reserves these characters; each must come back as it was.
TEST_F(XdgAutoStartTest, PathsWithReservedCharactersAreEscaped) {
    // Inside quotes, `"`, `$`, backtick and backslash get a backslash, then every backslash is
    // doubled by the value escape. So `"` is written as \\" and a backslash as four. A percent
    // sign is written as %%.
    const auto autostart = make_autostart({"/opt/my apps/torvane", "/home/p/\"$HOME\" `x` 100% \\ini"});
    autostart->set_enabled(true);
    const std::string text = read_whole_file(autostart->where());
    EXPECT_NE(text.find("Exec=\"/opt/my apps/torvane\" \"--settings\" "
                        "\"/home/p/\\\\\"\\\\$HOME\\\\\" \\\\`x\\\\` 100%% \\\\\\\\ini\"\n"),
              std::string::npos)
        << text;
}

// How a desktop session reads the Exec line back: the string escapes of the value first,
// then the Exec key's quoting ("%%" a percent sign). Empty when the text breaks the rules.
std::optional<std::vector<std::string>> read_exec(const std::string& raw) {
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            value += raw[i];
            continue;
        }
        if (++i == raw.size()) return std::nullopt;
        switch (raw[i]) {
            case 's': value += ' '; break;
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case '\\': value += '\\'; break;
            default: return std::nullopt;
        }
    }
    // Arguments are split on spaces outside quotes, and an unterminated quote is refused. Inside
    // quotes, a backslash may only come before `"`, backtick, `$` or backslash, and a percent sign
    // must be doubled. For example "100%%" reads back as 100%.
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] == ' ') {
            ++i;
            continue;
        }
        if (value[i] != '"') return std::nullopt;  // the entry quotes every argument
        std::string argument;
        for (++i;; ++i) {
            if (i == value.size()) return std::nullopt;
            const char c = value[i];
            if (c == '"') break;
            if (c == '\\') {
                if (++i == value.size()) return std::nullopt;
                if (std::string_view("\"`$\\").find(value[i]) == std::string_view::npos) return std::nullopt;
                argument += value[i];
            } else if (c == '%') {
                if (++i == value.size() || value[i] != '%') return std::nullopt;
                argument += '%';
            } else if (c == '`' || c == '$') {
                return std::nullopt;  // must be escaped inside quotes
            } else {
                argument += c;
            }
        }
        // This steps past the closing quote.
        ++i;
        arguments.push_back(argument);
    }
    return arguments;
}

// A path may hold anything a file name can: it must come back whole, on the one Exec line.
TEST_F(XdgAutoStartTest, AnyPathComesBackWholeAndAddsNoKeyOfItsOwn) {
    // These paths hold line feeds, carriage returns, tabs and text shaped like keys (Hidden=,
    // Exec=). The fixed key list shows that none of them opened a line of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/my apps/torvane", "/home/p/\"$HOME\" `x` 100% \\ini"},
        {"/usr/bin/torvane", "/home/p/a\nHidden=true\n.ini"},
        {"/usr/bin/torvane", "/home/p/tab\there\r\nExec=/bin/evil\\n.ini"},
        {"/opt/x\\s/\\n/torvane", "/c/%f %%u\\\"'.ini"},
    };
    for (const auto& [program, settings] : cases) {
        const auto autostart = make_autostart({program, settings});
        autostart->set_enabled(true);
        const std::string text = read_whole_file(autostart->where());
        std::vector<std::string> keys;
        std::string exec;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            ASSERT_NE(end, std::string::npos) << "the entry ends in a line feed";
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            if (line == "[Desktop Entry]") continue;
            // A line's key is everything before its first '='.
            keys.push_back(line.substr(0, line.find('=')));
            if (line.starts_with("Exec=")) exec = line.substr(5);
        }
        EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Name", "Comment", "Icon", "Exec", "Terminal",
                                                  "X-GNOME-Autostart-enabled"}))
            << text;
        // A line feed in a path must reach the file as an escape, since a raw one would end the
        // Exec line early.
        EXPECT_EQ(read_exec(exec), (std::vector<std::string>{program, "--settings", settings})) << exec;
        // The entry is removed before the next case.
        autostart->set_enabled(false);
    }
}

// A control character other than the tab, carriage return and line feed accepted above is refused
// with an IoError. The message names the byte in hex, and no entry is left behind.
TEST_F(XdgAutoStartTest, APathWithAnotherControlCharacterIsRefusedAndNothingIsWritten) {
    const auto autostart = make_autostart({"/usr/bin/torvane", "/home/p/bell\x07.ini"});
    try {
        autostart->set_enabled(true);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "cannot start with the system: a path holds the control character 0x07, which an "
                               "autostart entry cannot hold");
    }
    EXPECT_FALSE(autostart->enabled());
}

TEST_F(XdgAutoStartTest, AnEntryThatCannotBeWrittenIsAnIoError) {
    { std::ofstream(dir_ / "autostart") << "a file where the folder goes"; }
    const auto autostart = make_autostart({"/usr/bin/torvane", "/c/captain.ini"});
    EXPECT_THROW(autostart->set_enabled(true), IoError);
    EXPECT_FALSE(autostart->enabled());
}

}  // namespace
}  // namespace torvane::testing
