// The per-user settings folder as this system's environment names it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/platform/settings_location.hpp"

namespace torvane {
namespace {

// Sets or unsets a variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserSettingsFolder, FollowsXdgConfigHomeThenHome) {
    if (settings_always_in_user_folder()) GTEST_SKIP() << "this system has a fixed settings folder";
    {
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
