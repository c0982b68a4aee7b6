// Choosing the settings file: the program folder, or a per-user folder with a one-time copy.
#include <gtest/gtest.h>

#include <chrono>

#include "core/platform/console.hpp"
#include "core/platform/settings_location.hpp"
#include "log_capture.hpp"
#include "settings_fixture.hpp"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::make_temp_dir;
using testing::read_bytes;
using testing::write_bytes;

class SettingsLocation : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_dir();
        app_ = root_ / "app";
        fs::create_directory(app_);
        user_ = root_ / "home" / "Library" / "Application Support" / "Torvane";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_, app_, user_;
};

TEST_F(SettingsLocation, WithoutUserFolderTheProgramFolderFileIsUsed) {
    EXPECT_EQ(choose_config_file(app_, std::nullopt), app_ / "torvane.ini");
    EXPECT_FALSE(fs::exists(app_ / "torvane.ini"));
}

TEST_F(SettingsLocation, UserFolderCreatedAndProgramFileCopiedOnceWithItsTime) {
    write_bytes(app_ / "torvane.ini", "[PSX]\nhost = 10.0.0.9\n");
    const auto old_time = fs::last_write_time(app_ / "torvane.ini") - std::chrono::hours(48);
    fs::last_write_time(app_ / "torvane.ini", old_time);

    EXPECT_EQ(choose_config_file(app_, user_), user_ / "torvane.ini");
    EXPECT_EQ(read_bytes(user_ / "torvane.ini"), "[PSX]\nhost = 10.0.0.9\n");
    EXPECT_EQ(fs::last_write_time(user_ / "torvane.ini"), old_time);

    // The user's own file is never overwritten by a later start.
    write_bytes(user_ / "torvane.ini", "[FMC]\nPID = BB39\n");
    write_bytes(app_ / "torvane.ini", "[PSX]\nhost = changed\n");
    EXPECT_EQ(choose_config_file(app_, user_), user_ / "torvane.ini");
    EXPECT_EQ(read_bytes(user_ / "torvane.ini"), "[FMC]\nPID = BB39\n");
}

TEST_F(SettingsLocation, NothingToCopyLeavesTheUserFolderEmpty) {
    EXPECT_EQ(choose_config_file(app_, user_), user_ / "torvane.ini");
    EXPECT_TRUE(fs::is_directory(user_));
    EXPECT_FALSE(fs::exists(user_ / "torvane.ini"));
}

TEST_F(SettingsLocation, UserFolderThatCannotBeMadeFallsBackToProgramFolder) {
    write_bytes(root_ / "home", "a file where a folder should be");
    LogCapture capture(/*debug=*/false);
    EXPECT_EQ(choose_config_file(app_, user_), app_ / "torvane.ini");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("[CONFIG] cannot create the settings folder '" + user_.string() + "': "))
        << lines[0];
}

TEST(AppDir, IsTheFolderOfTheRunningTest) {
    const fs::path dir = get_app_dir();
    EXPECT_TRUE(dir.is_absolute());
    // The program file has the system's executable suffix (".exe" on Windows).
    EXPECT_TRUE(fs::exists(dir / "core_settings_test") || fs::exists(dir / "core_settings_test.exe")) << dir;
}

TEST(ConfigurePath, ProgramFolderFileOnThisSystem) {
    const fs::path before = CONFIG_FILE.load();
    configure_config_path();
    const fs::path chosen = CONFIG_FILE.load();
    CONFIG_FILE.store(before);
    if (user_settings_folder()) GTEST_SKIP() << "this system keeps settings in a user folder";
    EXPECT_EQ(chosen, get_app_dir() / "torvane.ini");
}

TEST(Console, ClearWritesNothingWhenOutputIsNotATerminal) {
    // Under the test runner standard output is a pipe or a file: nothing may reach it.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    clear_console();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace torvane
