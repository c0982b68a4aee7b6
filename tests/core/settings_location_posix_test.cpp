// SPDX-License-Identifier: MIT
// The per-user settings folder as this system's environment names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/platform/settings_location.hpp"

namespace torvane {
namespace {

namespace fs = std::filesystem;

// Sets or unsets a variable for the lifetime of the object.
class ScopedEnv {
public:
    // The old value, if any, is saved before the change so the destructor can restore it; a null
    // value unsets the variable instead.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // The variable is put back as it was found: set to its old text, or unset if it had none.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed in
    // the tests do.
    const char* name_;
    std::optional<std::string> old_;
};

// The rule of the XDG folder, on POSIX paths (on Windows "/srv/cfg" is not absolute).
TEST(XdgSettingsFolder, ConfigHomeWhenAbsoluteElseDotConfig) {
    // The cases show the rule: an unset, empty or relative XDG value falls back to home/.config,
    // and an empty or missing home then gives nullopt.
    struct Case {
        std::optional<std::string_view> xdg;
        std::optional<fs::path> home;
        std::optional<fs::path> expected;
    } cases[] = {
        {"/srv/cfg", fs::path("/home/ann"), fs::path("/srv/cfg/torvane")},
        {"/srv/cfg", std::nullopt, fs::path("/srv/cfg/torvane")},
        {std::nullopt, fs::path("/home/ann"), fs::path("/home/ann/.config/torvane")},
        {"", fs::path("/home/ann"), fs::path("/home/ann/.config/torvane")},
        {"relative/cfg", fs::path("/home/ann"), fs::path("/home/ann/.config/torvane")},
        {std::nullopt, fs::path(""), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xdg_settings_folder(c.xdg, c.home), c.expected) << (c.xdg ? *c.xdg : "(unset)");
}

TEST(UserSettingsFolder, FollowsXdgConfigHomeThenHome) {
    // Where the settings folder is fixed, the environment does not decide it, so the test is
    // skipped.
    if (settings_always_in_user_folder()) GTEST_SKIP() << "this system has a fixed settings folder";
    {
        // Each block sets both variables, and the ScopedEnv destructors restore them at the
        // block's end, so one case cannot affect the next case or other tests.
        ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/cfg");
        ScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(user_settings_folder(), std::filesystem::path("/srv/cfg/torvane"));
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(user_settings_folder(), std::filesystem::path("/home/ann/.config/torvane"));
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "not/absolute");
        ScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(user_settings_folder(), std::filesystem::path("/home/ann/.config/torvane"));
    }
}

}  // namespace
}  // namespace torvane
