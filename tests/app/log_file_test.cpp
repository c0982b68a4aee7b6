// SPDX-License-Identifier: MIT
// The log file's rotation: at the size limit the file becomes "<name>.1", the older ones
// move up, and no more than three old files are kept.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/log_file.hpp"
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
    LogFile file(path, [] { return "T"; }, 8);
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
    LogFile file(path, [] { return "T"; });
    file.start();
    file.write("new run");
    EXPECT_EQ(read_whole_file(path), "T new run\n");
    EXPECT_EQ(fs::file_size(rotated_log_file(path, 1)), LOG_FILE_ROTATE_BYTES);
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
