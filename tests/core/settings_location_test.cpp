// SPDX-License-Identifier: MIT
// Choosing the settings file: the program folder, or a per-user folder with a one-time copy.
#include <gtest/gtest.h>

#include <chrono>

#include "core/errors.hpp"
#include "core/platform/console.hpp"
#include "core/platform/settings_location.hpp"
#include "log_capture.hpp"
#include "settings_fixture.hpp"

namespace torvane {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::make_temp_dir;
using testing::read_whole_file;
using testing::write_bytes;

// Each test gets a fresh root holding an existing app folder and the path of a user folder that
// does not exist yet, so choose_config_file must decide whether to create it.
class SettingsLocation : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_dir();
        app_ = root_ / "app";
        fs::create_directory(app_);
        // Only the path is built here; the folder and its parents stay missing.
        user_ = root_ / "home" / "Library" / "Application Support" / "Torvane";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_, app_, user_;
    SessionState session;  // saves to the file a placement chose
};

// Without a user folder, the program folder's file is returned, and nothing is created even though
// that file is missing.
TEST_F(SettingsLocation, WithoutUserFolderTheProgramFolderFileIsUsed) {
    EXPECT_EQ(choose_config_file(session.status, app_, std::nullopt, SettingsPlacement::UserFolder),
              app_ / "torvane.ini");
    EXPECT_FALSE(fs::exists(app_ / "torvane.ini"));
}

TEST_F(SettingsLocation, UserFolderCreatedAndProgramFileCopiedOnceWithItsTime) {
    write_bytes(app_ / "torvane.ini", "[PSX]\nhost = 10.0.0.9\n");
    // Moving the time back 48 hours gives the program file a time that a fresh write could not
    // produce, so equal times later show that the copy kept the original's modification time.
    const auto old_time = fs::last_write_time(app_ / "torvane.ini") - std::chrono::hours(48);
    fs::last_write_time(app_ / "torvane.ini", old_time);

    EXPECT_EQ(choose_config_file(session.status, app_, user_, SettingsPlacement::UserFolder), user_ / "torvane.ini");
    EXPECT_EQ(read_whole_file(user_ / "torvane.ini"), "[PSX]\nhost = 10.0.0.9\n");
    EXPECT_EQ(fs::last_write_time(user_ / "torvane.ini"), old_time);

    // The user's own file is never overwritten by a later start.
    write_bytes(user_ / "torvane.ini", "[FMC]\nPID = BB39\n");
    // On the second start both files exist, and the user's file must stay unchanged even though
    // the program folder's file changed.
    write_bytes(app_ / "torvane.ini", "[PSX]\nhost = changed\n");
    EXPECT_EQ(choose_config_file(session.status, app_, user_, SettingsPlacement::UserFolder), user_ / "torvane.ini");
    EXPECT_EQ(read_whole_file(user_ / "torvane.ini"), "[FMC]\nPID = BB39\n");
}

// With no program file to copy, the user folder is still created but left empty.
TEST_F(SettingsLocation, NothingToCopyLeavesTheUserFolderEmpty) {
    EXPECT_EQ(choose_config_file(session.status, app_, user_, SettingsPlacement::UserFolder), user_ / "torvane.ini");
    EXPECT_TRUE(fs::is_directory(user_));
    EXPECT_FALSE(fs::exists(user_ / "torvane.ini"));
}

TEST_F(SettingsLocation, UserFolderThatCannotBeMadeFallsBackToProgramFolder) {
    // A plain file named home blocks the creation of home/Library/..., so the user folder cannot
    // be made.
    write_bytes(root_ / "home", "a file where a folder should be");
    LogCapture capture(session.status, /*debug=*/false);
    // The fallback returns the program folder's file and logs exactly one line; only the start
    // naming the folder is compared, because the system's reason after the colon varies.
    EXPECT_EQ(choose_config_file(session.status, app_, user_, SettingsPlacement::UserFolder), app_ / "torvane.ini");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("[CONFIG] cannot create the settings folder '" + user_.string() + "': "))
        << lines[0];
}

// Linux and Windows: the program folder while it can be written (portable use), the
// per-user folder when it cannot (installed under /usr/bin or C:\Program Files).
class ProgramFolderPlacement : public SettingsLocation {
protected:
    // The base SetUp runs first to create root_ and app_; only the user path is then replaced by a
    // .config one.
    void SetUp() override {
        SettingsLocation::SetUp();
        user_ = root_ / "home" / ".config" / "torvane";
    }
    // The writability check is replaced by a lambda that records each folder asked about and gives
    // program_folder_writable as the answer, so the test decides the answer and can see what was
    // checked.
    fs::path choose(bool program_folder_writable) {
        return choose_config_file(session.status, app_, user_, SettingsPlacement::ProgramFolderIfWritable,
                                  [this, program_folder_writable](const fs::path& folder) {
                                      asked_.push_back(folder);
                                      return program_folder_writable;
                                  });
    }
    std::vector<fs::path> asked_;
};

TEST_F(ProgramFolderPlacement, WritableProgramFolderKeepsTheFileBesideTheProgram) {
    write_bytes(app_ / "torvane.ini", "[PSX]\nhost = 10.0.0.9\n");
    EXPECT_EQ(choose(true), app_ / "torvane.ini");
    // Only the program folder is asked about; a writable program folder ends the choice there.
    EXPECT_EQ(asked_, std::vector<fs::path>{app_});
    EXPECT_FALSE(fs::exists(root_ / "home"));  // nothing made in the user's folders
    EXPECT_EQ(read_whole_file(app_ / "torvane.ini"), "[PSX]\nhost = 10.0.0.9\n");
}

TEST_F(ProgramFolderPlacement, ReadOnlyProgramFolderMovesTheSettingsToTheUserFolderOnce) {
    write_bytes(app_ / "torvane.ini", "[PSX]\nhost = 10.0.0.9\n");
    const auto old_time = fs::last_write_time(app_ / "torvane.ini") - std::chrono::hours(48);
    fs::last_write_time(app_ / "torvane.ini", old_time);

    // The read-only program folder sends the choice to the user folder, and the program file is
    // copied there with its old modification time.
    EXPECT_EQ(choose(false), user_ / "torvane.ini");
    EXPECT_EQ(read_whole_file(user_ / "torvane.ini"), "[PSX]\nhost = 10.0.0.9\n");
    EXPECT_EQ(fs::last_write_time(user_ / "torvane.ini"), old_time);

    // Saves go to the user's file, and a later start keeps them.
    session.settings.set_file(user_ / "torvane.ini");
    session.settings.store().save("FMC", "PID", "BB39");
    const std::string saved = read_whole_file(user_ / "torvane.ini");
    EXPECT_NE(saved.find("PID = BB39"), std::string::npos);
    // A later start, with the user file now present, keeps the saved text and leaves the program
    // folder's file unchanged.
    EXPECT_EQ(choose(false), user_ / "torvane.ini");
    EXPECT_EQ(read_whole_file(user_ / "torvane.ini"), saved);
    EXPECT_EQ(read_whole_file(app_ / "torvane.ini"), "[PSX]\nhost = 10.0.0.9\n");
}

TEST_F(ProgramFolderPlacement, ReadOnlyProgramFolderWithoutAFileStartsOnDefaultsInTheUserFolder) {
    EXPECT_EQ(choose(false), user_ / "torvane.ini");
    EXPECT_TRUE(fs::is_directory(user_));  // created with its parents
    EXPECT_FALSE(fs::exists(user_ / "torvane.ini"));
    session.settings.set_file(user_ / "torvane.ini");
    session.settings.store().save("FMC", "ACTIVE_CDU", "R");
    EXPECT_TRUE(fs::exists(user_ / "torvane.ini"));
}

// When no user folder is given, even a program folder reported as unwritable is kept.
TEST_F(ProgramFolderPlacement, WithoutAUserFolderTheProgramFolderStays) {
    EXPECT_EQ(choose_config_file(session.status, app_, std::nullopt, SettingsPlacement::ProgramFolderIfWritable,
                                 [](const fs::path&) { return false; }),
              app_ / "torvane.ini");
}

TEST_F(ProgramFolderPlacement, UserFolderThatCannotBeMadeIsLoggedAndTheProgramFolderStays) {
    write_bytes(root_ / "home", "a file where a folder should be");
    LogCapture capture(session.status, /*debug=*/false);
    EXPECT_EQ(choose(false), app_ / "torvane.ini");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("[CONFIG] cannot create the settings folder '" + user_.string() + "': "))
        << lines[0];
}

// The folder is writable but the file is not; with the default checker the file beside the program
// is kept, no user folder is made, and the save is refused rather than getting around the file's
// mode.
TEST_F(ProgramFolderPlacement, WriteProtectedFileInAWritableFolderStaysAndIsRespected) {
    const fs::path file = app_ / "torvane.ini";
    write_bytes(file, "[FMC]\nPID = BB39\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // folder_is_writable tests the folder, not the file, so a read-only file alone does not move
    // the settings.
    ASSERT_TRUE(folder_is_writable(app_));
    EXPECT_EQ(choose_config_file(session.status, app_, user_, SettingsPlacement::ProgramFolderIfWritable), file);
    EXPECT_FALSE(fs::exists(root_ / "home"));

    session.settings.set_file(file);
    EXPECT_THROW(session.settings.store().save("FMC", "PID", "BB3A"), IoError);
    EXPECT_EQ(read_whole_file(file), "[FMC]\nPID = BB39\n");
}

// The probe must leave the writable folder empty, report false for a missing path without creating
// it, and report false for a plain file.
TEST_F(SettingsLocation, WritableFolderProbeLeavesNothingBehind) {
    EXPECT_TRUE(folder_is_writable(app_));
    EXPECT_TRUE(fs::is_empty(app_));
    EXPECT_FALSE(folder_is_writable(root_ / "missing"));
    write_bytes(root_ / "plain-file", "x");
    EXPECT_FALSE(folder_is_writable(root_ / "plain-file"));  // not a folder: fails for every user
    EXPECT_FALSE(fs::exists(root_ / "missing"));
}

TEST(AppDir, IsTheFolderOfTheRunningTest) {
    // get_app_dir must give an absolute path to the folder that holds the test executable.
    const fs::path dir = get_app_dir();
    EXPECT_TRUE(dir.is_absolute());
    // The program file has the system's executable suffix (".exe" on Windows).
    EXPECT_TRUE(fs::exists(dir / "core_settings_test") || fs::exists(dir / "core_settings_test.exe")) << dir;
}

// Telling an installed copy from a portable one by its folder.
TEST(FolderIsInsideAny, ComparesAsWindowsComparesPaths) {
    // folder is the path to test, roots are the folders it may lie inside, and inside is the
    // expected answer.
    struct Case {
        const char* folder;
        std::vector<fs::path> roots;
        bool inside;
    };
    const Case cases[] = {
        {"C:/Program Files/Torvane Bridge", {"C:/Program Files"}, true},
        {"c:\\program files\\torvane bridge", {"C:\\Program Files\\"}, true},
        {"C:/Program Files", {"C:/Program Files"}, true},
        {"C:/Program Files (x86)/Torvane Bridge", {"C:/Program Files"}, false},
        {"C:/Program FilesX/Torvane Bridge", {"C:/Program Files"}, false},
        {"D:/Tools/Torvane", {"C:/Program Files", "C:/Program Files (x86)"}, false},
        {"C:/Program Files (x86)/Torvane Bridge", {"", "C:/Program Files (x86)"}, true},
        {"C:/Users/pilot/Desktop/torvane", {""}, false},
        {"C:/Users/pilot/Desktop/torvane", {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folder_is_inside_any(c.folder, c.roots), c.inside) << c.folder;
    }
}

// configure_config_path runs on every system before the skip check, and only systems that use
// ProgramFolderIfWritable compare its choice against the build folder.
TEST(ConfigurePath, WritableProgramFolderKeepsTheFileBesideTheProgram) {
    SessionState session;
    configure_config_path(session);
    const fs::path chosen = session.settings.file();
    if (settings_placement() != SettingsPlacement::ProgramFolderIfWritable)
        GTEST_SKIP() << "this system keeps settings beside the program only as a portable copy, or never";
    ASSERT_TRUE(folder_is_writable(get_app_dir()));  // the build folder
    EXPECT_EQ(chosen, get_app_dir() / "torvane.ini");
}

TEST(Console, ClearWritesNothingWhenOutputIsNotATerminal) {
    // Under the test runner standard output is a pipe or a file: nothing may reach it.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    // stdout is flushed before the capture starts so that earlier buffered output cannot show up
    // in the captured text.
    clear_console();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace torvane
