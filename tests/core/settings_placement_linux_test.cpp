// SPDX-License-Identifier: MIT
// The settings file the program picks at start on Linux, from its real folder and the
// environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/platform/settings_location.hpp"
#include "settings_fixture.hpp"

namespace torvane {
namespace {

namespace fs = std::filesystem;

class ScopedXdgConfigHome {
public:
    explicit ScopedXdgConfigHome(const fs::path& value) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        ::setenv("XDG_CONFIG_HOME", value.c_str(), 1);
    }
    ~ScopedXdgConfigHome() {
        if (old_) ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    std::optional<std::string> old_;
};

// The test program stands in a writable build folder, and runs as root here: the case of
// `sudo torvane` and of a build tree that once gained a torvane.ini.
TEST(ConfigurePathLinux, TheUserFolderUnlessAFileStandsBesideTheProgram) {
    EXPECT_EQ(settings_placement(), SettingsPlacement::UserFolderUnlessPortable);
    const fs::path config_home = testing::make_temp_dir();
    SessionState session;
    const fs::path beside = get_app_dir() / "torvane.ini";
    const bool portable = fs::exists(beside);  // a copy someone put there on purpose stays in use
    {
        ScopedXdgConfigHome xdg(config_home);
        configure_config_path(session);
    }
    const fs::path chosen = session.settings.file();
    if (portable) {
        EXPECT_EQ(chosen, beside);
    } else {
        EXPECT_EQ(chosen, config_home / "torvane" / "torvane.ini");
        EXPECT_TRUE(fs::is_directory(config_home / "torvane"));
        EXPECT_FALSE(fs::exists(beside)) << "nothing is created beside the program";
    }
    std::error_code ec;
    fs::remove_all(config_home, ec);
}

}  // namespace
}  // namespace torvane
