// SPDX-License-Identifier: MIT
// The XDG autostart entry, written for real into a temporary XDG_CONFIG_HOME.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/autostart.hpp"
#include "core/errors.hpp"
#include "scoped_env.hpp"
#include "test_files.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

class XdgAutoStartTest : public ::testing::Test {
protected:
    void SetUp() override { xdg_.put(dir_.string()); }

    TempFolder folder_{"torvane_autostart_"};
    const fs::path dir_ = folder_.path();
    ScopedEnv xdg_{"XDG_CONFIG_HOME", std::nullopt};
};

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
    EXPECT_EQ(settings_file_key("/c/./captain.ini"), settings_file_key("/c/captain.ini")) << "one file, one entry";
}

// The desktop entry format reserves these characters; each must come back as it was.
TEST_F(XdgAutoStartTest, PathsWithReservedCharactersAreEscaped) {
    const auto autostart = make_autostart({"/opt/my apps/torvane", "/home/p/\"$HOME\" `x` 100% \\ini"});
    autostart->set_enabled(true);
    const std::string text = read_whole_file(autostart->where());
    EXPECT_NE(text.find("Exec=\"/opt/my apps/torvane\" \"--settings\" "
                        "\"/home/p/\\\\\"\\\\$HOME\\\\\" \\\\`x\\\\` 100%% \\\\\\\\ini\"\n"),
              std::string::npos)
        << text;
}

TEST_F(XdgAutoStartTest, AnEntryThatCannotBeWrittenIsAnIoError) {
    { std::ofstream(dir_ / "autostart") << "a file where the folder goes"; }
    const auto autostart = make_autostart({"/usr/bin/torvane", "/c/captain.ini"});
    EXPECT_THROW(autostart->set_enabled(true), IoError);
    EXPECT_FALSE(autostart->enabled());
}

}  // namespace
}  // namespace torvane::testing
