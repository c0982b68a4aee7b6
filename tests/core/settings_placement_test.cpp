// SPDX-License-Identifier: MIT
// The Linux placement of the settings file: the user's folder, unless a torvane.ini put
// beside the program makes a portable copy. Nothing is ever created beside the program.
#include <gtest/gtest.h>

#include <chrono>

#include "core/errors.hpp"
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

class PortablePlacement : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_dir();
        app_ = root_ / "usr" / "bin";
        fs::create_directories(app_);
        user_ = root_ / "home" / ".config" / "torvane";
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(app_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    fs::path choose(bool program_folder_writable, std::optional<fs::path> user_folder) {
        return choose_config_file(session.status, app_, user_folder, SettingsPlacement::UserFolderUnlessPortable,
                                  [program_folder_writable](const fs::path&) { return program_folder_writable; });
    }
    fs::path choose(bool program_folder_writable) { return choose(program_folder_writable, user_); }
    // What the program folder holds besides the program's own files.
    std::vector<std::string> beside_program() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(app_)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path root_, app_, user_;
    SessionState session;  // saves to the file a placement chose
};

// Who runs the program decides whether its folder can be written (root: /usr/bin; a user:
// ~/.local/bin or a build tree); only a file already there decides where settings live.
TEST_F(PortablePlacement, TheFileBesideTheProgramDecidesNotTheFolderRights) {
    struct Case {
        const char* what;
        bool file_beside;
        bool folder_writable;
        bool portable;
    } cases[] = {
        {"installed, run as a user", false, false, false},
        {"installed, run as root (or a ~/.local prefix, a build tree)", false, true, false},
        {"portable copy in a writable folder", true, true, true},
        {"a file beside a read-only program (left by an older version)", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(root_ / "home", ec);
        fs::remove(app_ / "torvane.ini", ec);
        if (c.file_beside) write_bytes(app_ / "torvane.ini", "[PSX]\nhost = 10.0.0.9\n");

        const fs::path chosen = choose(c.folder_writable);
        EXPECT_EQ(chosen, c.portable ? app_ / "torvane.ini" : user_ / "torvane.ini");
        EXPECT_EQ(fs::exists(root_ / "home"), !c.portable) << "the user folder is made only when used";

        session.settings.set_file(chosen);
        session.settings.store().save("FMC", "ACTIVE_CDU", "R");
        EXPECT_EQ(beside_program(), c.file_beside ? std::vector<std::string>{"torvane.ini"} : std::vector<std::string>{});
        if (c.file_beside && !c.portable) {
            EXPECT_EQ(read_whole_file(app_ / "torvane.ini"), "[PSX]\nhost = 10.0.0.9\n") << "the old file is left alone";
        }
    }
}

TEST_F(PortablePlacement, AFileBesideAReadOnlyProgramIsCopiedOnceWithItsTime) {
    write_bytes(app_ / "torvane.ini", "[PSX]\nhost = 10.0.0.9\n");
    const auto old_time = fs::last_write_time(app_ / "torvane.ini") - std::chrono::hours(48);
    fs::last_write_time(app_ / "torvane.ini", old_time);

    EXPECT_EQ(choose(false), user_ / "torvane.ini");
    EXPECT_EQ(read_whole_file(user_ / "torvane.ini"), "[PSX]\nhost = 10.0.0.9\n");
    EXPECT_EQ(fs::last_write_time(user_ / "torvane.ini"), old_time);

    // The user's own file is never overwritten by a later start.
    write_bytes(user_ / "torvane.ini", "[FMC]\nPID = BB39\n");
    EXPECT_EQ(choose(false), user_ / "torvane.ini");
    EXPECT_EQ(read_whole_file(user_ / "torvane.ini"), "[FMC]\nPID = BB39\n");
}

// The tests run as root here: the real probe finds even a 0555 folder writable, as it finds
// /usr/bin for `sudo torvane`, and still nothing lands beside the program.
TEST_F(PortablePlacement, NothingIsCreatedBesideTheProgramWhoeverRunsIt) {
    fs::permissions(app_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const fs::path chosen =
        choose_config_file(session.status, app_, user_, SettingsPlacement::UserFolderUnlessPortable);
    EXPECT_EQ(chosen, user_ / "torvane.ini");
    session.settings.set_file(chosen);
    session.settings.store().save("FMC", "PID", "BB39");
    session.settings.store().save("GUI", "FULL_X", "10");
    EXPECT_TRUE(beside_program().empty());
    EXPECT_NE(read_whole_file(user_ / "torvane.ini").find("FULL_X = 10"), std::string::npos);
}

TEST_F(PortablePlacement, AUserFolderThatCannotBeMadeIsLoggedAndNothingIsMadeBesideTheProgram) {
    write_bytes(root_ / "home", "a file where a folder should be");
    {
        LogCapture capture(session.status, /*debug=*/false);
        const fs::path chosen = choose(true);
        EXPECT_EQ(chosen, user_ / "torvane.ini");
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("[CONFIG] cannot create the settings folder '" + user_.string() + "': "))
            << lines[0];
        session.settings.set_file(chosen);
        EXPECT_THROW(session.settings.store().save("FMC", "PID", "BB39"), IoError);  // the run's end logs it
        EXPECT_TRUE(beside_program().empty());
    }
    // A file already beside the program is still better than nothing.
    write_bytes(app_ / "torvane.ini", "[FMC]\nPID = BB3A\n");
    LogCapture capture(session.status, /*debug=*/false);
    EXPECT_EQ(choose(false), app_ / "torvane.ini");
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(PortablePlacement, WithoutAnyUserFolderOnlyAnExistingFileIsUsed) {
    {
        LogCapture capture(session.status, /*debug=*/false);
        EXPECT_EQ(choose(true, std::nullopt), fs::path());
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{
                      "[CONFIG] neither XDG_CONFIG_HOME nor HOME names a settings folder; settings are not saved"});
        EXPECT_TRUE(beside_program().empty());
    }
    write_bytes(app_ / "torvane.ini", "[FMC]\nPID = BB3A\n");
    EXPECT_EQ(choose(false, std::nullopt), app_ / "torvane.ini");
}

}  // namespace
}  // namespace torvane
