// SPDX-License-Identifier: MIT
// Saving one setting (SettingsStore::save) on a real file: creation, platform line ends,
// nothing else lost, errors.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "core/platform/settings_location.hpp"
#include "settings_fixture.hpp"

namespace torvane {
namespace {

using testing::load_and_start_run;

using testing::read_whole_file;
using testing::SettingsFileTest;
using testing::write_bytes;

// Adds two helpers to the shared fixture: native turns an expectation written with '\n' into the
// platform's line ends, and folder_entries lists what a save left in the test's folder, so a
// leftover temporary file shows up as a second name.
class SaveIniValue : public SettingsFileTest {
protected:
    // Each '\n' becomes native_line_end() and every other byte is copied as it is, so "a\nb\n"
    // becomes "a\r\nb\r\n" where that function returns CR LF and stays unchanged where it returns
    // LF.
    std::string native(std::string lf_text) const {
        std::string out;
        for (char c : lf_text) {
            if (c == '\n') out += native_line_end();
            else out += c;
        }
        return out;
    }
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        // Names come back in directory order, unsorted; the tests compare against one name only,
        // so order does not matter here.
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }
};

// The expected text shows what a save into a missing file writes: the section header as given, the
// key in lower case, " = " around the value, and a blank line after the section.
TEST_F(SaveIniValue, MissingFileIsCreatedWithSectionLowerCaseKeyAndEmptyLine) {
    session.settings.store().save("FMC", "ACTIVE_CDU", "L");
    EXPECT_EQ(file_text(), native("[FMC]\nactive_cdu = L\n\n"));
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"torvane.ini"});  // no temporary file left
}

// The input has CR LF ends, a comment line, a key without blanks and a trailing comment; the
// expected text shows that the key is rewritten in the case the save asked for, its trailing
// comment dropped, every other line kept, and all line ends changed to the platform's.
TEST_F(SaveIniValue, CrLfFileRewrittenInPlatformLineEnds) {
    write_file("; my settings\r\n[FMC]\r\nPID = BB39\r\nactive_cdu=R ; my seat\r\n\r\n[GUI]\r\nFULL_X = -5\r\n");
    session.settings.store().save("FMC", "ACTIVE_CDU", "L");
    EXPECT_EQ(file_text(), native("; my settings\n[FMC]\nPID = BB39\nACTIVE_CDU = L\n\n[GUI]\nFULL_X = -5\n"));
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"torvane.ini"});
}

// FULL_X is saved twice, so the expected text checks that the second save replaces the first in
// place rather than adding a line, and that BRIGHTNESS opens a new [FMC] section after [GUI].
TEST_F(SaveIniValue, WholeNumbersWrittenInDecimalAndReadBack) {
    session.settings.store().save("GUI", "FULL_X", -120LL);
    session.settings.store().save("GUI", "FULL_Y", 40LL);
    session.settings.store().save("FMC", "BRIGHTNESS", 7LL);
    session.settings.store().save("GUI", "FULL_X", 15LL);
    EXPECT_EQ(file_text(), native("[GUI]\nFULL_X = 15\n\nFULL_Y = 40\n\n[FMC]\nBRIGHTNESS = 7\n"));
    // Parsing the written file again must report no problems, and the lower-case "brightness"
    // lookup finds the key saved as BRIGHTNESS.
    const auto r = read_ini_file(file_);
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.document.get("GUI", "FULL_X"), "15");
    EXPECT_EQ(r.document.get("FMC", "brightness"), "7");
}

// The file starts with [PSX] and ACTIVE_CDU = C; after the three saves, load_and_start_run reads
// the file as a new start would, so the runtime values must be the saved ones.
TEST_F(SaveIniValue, SavedRunValuesAreWhatTheNextRunReads) {
    write_file("[PSX]\nhost = sim\n[FMC]\nACTIVE_CDU = C\n");
    session.settings.store().save("FMC", "ACTIVE_CDU", "R");
    session.settings.store().save("FMC", "BRIGHTNESS", 21LL);
    // atc_altn_to_ini_value gives the text form of 0, which the next read must turn back into 0.
    session.settings.store().save("FMC", "ATC_KEY", atc_altn_to_ini_value(0));
    load_and_start_run(session);
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'R');
    EXPECT_EQ(session.runtime_config.get_brightness_step(), 21);
    EXPECT_EQ(session.runtime_config.get_cdu_atc_altn_user(), 0);
}

// set_file points the store at a path whose parent folder does not exist, so the file cannot be
// created.
TEST_F(SaveIniValue, FolderMissingRaisesIoErrorWithSystemText) {
    session.settings.set_file(dir_ / "no-such-folder" / "torvane.ini");
    try {
        session.settings.store().save("FMC", "PID", "BB37");
        FAIL() << "no error";
    } catch (const IoError& e) {
        // The system's own error text must appear in the message, and describe() must put
        // "IOError: " in front of it.
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
        EXPECT_TRUE(describe(e).starts_with("IOError: "));
    }
}

TEST_F(SaveIniValue, UnreadableFileRaisesIoErrorAndIsNotReplaced) {
    // A folder standing where the file should be makes the save fail; it must raise IoError and
    // leave the folder in place instead of replacing it with a file.
    std::filesystem::create_directory(file_);
    EXPECT_THROW(session.settings.store().save("FMC", "PID", "BB37"), IoError);
    EXPECT_TRUE(std::filesystem::is_directory(file_));
}

// The link must survive the save and the new key must land in its target, so the save writes
// through the link instead of replacing it with a plain file.
TEST_F(SaveIniValue, WritesThroughASymbolicLink) {
    const auto real = dir_ / "real.ini";
    write_bytes(real, "[FMC]\nPID = BB39\n");
    // file_ is removed so the link can take its name; create_symlink reports failure in ec instead
    // of throwing.
    std::filesystem::remove(file_);
    std::error_code ec;
    std::filesystem::create_symlink(real, file_, ec);
    // Windows allows symbolic links only to administrators or in developer mode.
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    session.settings.store().save("FMC", "DID", "31BB");
    EXPECT_TRUE(std::filesystem::is_symlink(file_));
    EXPECT_EQ(read_whole_file(real), native("[FMC]\nPID = BB39\nDID = 31BB\n"));
}

}  // namespace
}  // namespace torvane
