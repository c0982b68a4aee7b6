// SPDX-License-Identifier: MIT
// The log file's rotation: at the size limit the file becomes "<name>.1", the older ones
// move up, and no more than three old files are kept; a file that cannot be moved aside
// stays at its limit.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/log_file/log_file.hpp"
#include "core/errors.hpp"
#include "manual_clock.hpp"
#include "test_files.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
protected:
    TempFolder folder_{"torvane_log_file_"};
    const fs::path dir_ = folder_.path();
};

TEST_F(LogFileTest, RotatesAtTheLimitKeepingThreeOldFiles) {
    const fs::path path = dir_ / "torvane.log";
    // "T x\n" is 4 bytes: a limit of 8 holds two lines.
    ManualClock clock;
    LogFile file(path, [] { return "T"; }, 8, clock);
    for (const char* line : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) file.write(line);
    EXPECT_EQ(read_whole_file(path), "T i\nT j\n");
    EXPECT_EQ(read_whole_file(rotated_log_file(path, 1)), "T g\nT h\n");
    EXPECT_EQ(read_whole_file(rotated_log_file(path, 2)), "T e\nT f\n");
    EXPECT_EQ(read_whole_file(rotated_log_file(path, 3)), "T c\nT d\n");
    EXPECT_FALSE(fs::exists(rotated_log_file(path, 4))) << "the oldest lines are dropped";
    EXPECT_EQ(rotated_log_file(path, 2).filename(), "torvane.log.2");
}

TEST_F(LogFileTest, AFileLeftLargeByAnEarlierRunIsRotatedAtTheFirstWrite) {
    const fs::path path = dir_ / "torvane.log";
    { std::ofstream(path, std::ios::binary) << std::string(LOG_FILE_ROTATE_BYTES, 'x'); }
    ManualClock clock;
    LogFile file(path, [] { return "T"; }, LOG_FILE_ROTATE_BYTES, clock);
    file.start();
    file.write("new run");
    EXPECT_EQ(read_whole_file(path), "T new run\n");
    EXPECT_EQ(fs::file_size(rotated_log_file(path, 1)), LOG_FILE_ROTATE_BYTES);
}

// Folders standing at ".1" to ".3": the file cannot be moved aside. It stays at its limit,
// the move is not tried again at every line but after a pause, and the first line written
// after it says how many lines are missing.
TEST_F(LogFileTest, AFileThatCannotBeMovedAsideStaysAtItsLimitAndIsTriedAgainAfterAPause) {
    const fs::path path = dir_ / "torvane.log";
    for (int n = 1; n <= LOG_FILE_KEPT_OLD; ++n) {
        fs::create_directories(rotated_log_file(path, n));
        std::ofstream(rotated_log_file(path, n) / "kept") << "a folder with a file in it\n";
    }
    ManualClock clock;
    LogFile file(path, [] { return "T"; }, 8, clock);
    file.write("a");
    file.write("b");
    std::string failure;
    try {
        file.write("c");
    } catch (const IoError& e) {
        failure = e.what();
    }
    EXPECT_EQ(failure.rfind("cannot move '" + path.string() + "' aside to '" + rotated_log_file(path, 1).string() + "': ", 0),
              0u)
        << failure;
    EXPECT_THROW(file.write("d"), IoError);
    EXPECT_EQ(read_whole_file(path), "T a\nT b\n") << "the limit holds";

    // Possible now, but the pause is not over: not tried yet.
    fs::remove_all(rotated_log_file(path, 1));
    clock.advance(LOG_FILE_ROTATE_RETRY_SECONDS - 1);
    EXPECT_THROW(file.write("e"), IoError);
    EXPECT_FALSE(fs::exists(rotated_log_file(path, 1))) << "the move was tried before its pause was over";
    EXPECT_EQ(read_whole_file(path), "T a\nT b\n");

    clock.advance(1.0);
    file.write("f");
    EXPECT_EQ(read_whole_file(rotated_log_file(path, 1)), "T a\nT b\n");
    EXPECT_EQ(read_whole_file(path),
              "T [CONFIG] 3 lines of the log are missing here: the log file could not be written\nT f\n");
}

TEST(LogTimeStamp, EveryFieldIsZeroPaddedToItsWidth) {
    struct Case {
        LocalTime time;
        const char* stamp;
    } cases[] = {
        {{2026, 12, 17, 7, 45, 12, 345}, "2026-12-17 07:45:12.345"},
        {{2027, 1, 2, 0, 0, 0, 0}, "2027-01-02 00:00:00.000"},
        {{2026, 6, 30, 23, 59, 60, 7}, "2026-06-30 23:59:60.007"},  // a leap second
    };
    for (const auto& c : cases) EXPECT_EQ(format_time_stamp(c.time), c.stamp);
}

TEST_F(LogFileTest, TheTimeStampIsTheLocalDateAndTimeToTheMillisecond) {
    const std::string stamp = local_time_stamp();
    ASSERT_EQ(stamp.size(), 23u) << stamp;
    for (std::size_t i : {4u, 7u}) EXPECT_EQ(stamp[i], '-') << stamp;
    EXPECT_EQ(stamp[10], ' ');
    for (std::size_t i : {13u, 16u}) EXPECT_EQ(stamp[i], ':') << stamp;
    EXPECT_EQ(stamp[19], '.');
}

}  // namespace
}  // namespace torvane::testing
