// SPDX-License-Identifier: MIT
// The copy of the log in $TORVANE_LOG_FILE: made before the window shows, so whatever the
// variable names must never hold the start up, and a file that is not written says why.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <thread>

#include "app/log_file_echo.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LogFileEchoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("torvane_log_echo_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        ::unsetenv("TORVANE_LOG_FILE");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The echo for `path`, with a sink that keeps what it is handed.
    LogFileEcho echo_to(const fs::path& path) {
        ::setenv("TORVANE_LOG_FILE", path.c_str(), 1);
        return with_log_file_echo([this](const std::string& m) { passed_on_.push_back(m); });
    }
    static std::string text_of(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path dir_;
    std::vector<std::string> passed_on_;
};

TEST_F(LogFileEchoTest, ARegularFileIsAppendedToAndAMissingOneIsMade) {
    const fs::path kept = dir_ / "kept.log", made = dir_ / "made.log";
    { std::ofstream(kept) << "earlier\n"; }
    for (const fs::path& path : {kept, made}) {
        LogFileEcho echo = echo_to(path);
        EXPECT_EQ(echo.problem, "");
        ASSERT_TRUE(echo.sink);
        echo.sink("[HID] one");
        echo.sink("[HID] two");
    }
    EXPECT_EQ(text_of(kept), "earlier\n[HID] one\n[HID] two\n");
    EXPECT_EQ(text_of(made), "[HID] one\n[HID] two\n");
    EXPECT_EQ(passed_on_, (std::vector<std::string>{"[HID] one", "[HID] two", "[HID] one", "[HID] two"}));

    ::unsetenv("TORVANE_LOG_FILE");
    LogFileEcho none = with_log_file_echo([this](const std::string& m) { passed_on_.push_back(m); });
    EXPECT_EQ(none.problem, "") << "no variable, nothing to say";
    none.sink("[HID] three");
    EXPECT_EQ(passed_on_.back(), "[HID] three");
}

TEST_F(LogFileEchoTest, AFifoIsRefusedWithoutBlockingAndTheLogStillReachesTheWindow) {
    const fs::path fifo = dir_ / "torvane.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    auto made = std::async(std::launch::async, [&] { return echo_to(fifo); });
    if (made.wait_for(5s) != std::future_status::ready) {
        // Blocked in the open of the FIFO: a reader that comes and goes frees it.
        while (made.wait_for(50ms) != std::future_status::ready) {
            const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd >= 0) {
                std::this_thread::sleep_for(20ms);
                ::close(fd);
            }
        }
        ADD_FAILURE() << "the start blocked in the open of the log file";
    }
    LogFileEcho echo = made.get();
    // Stops here if the FIFO was opened: a write to it without a reader would end the test.
    ASSERT_EQ(echo.problem,
              "[CONFIG] the log is not copied to TORVANE_LOG_FILE: IOError: '" + fifo.string() +
                  "' is a FIFO, not a log file");
    ASSERT_TRUE(echo.sink);
    echo.sink("[HID] still shown");
    EXPECT_EQ(passed_on_, std::vector<std::string>{"[HID] still shown"});
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
}

TEST_F(LogFileEchoTest, AFolderOrAFileThatCannotBeOpenedIsLeftOutAndSaysWhy) {
    fs::create_directories(dir_ / "folder");
    const struct {
        fs::path path;
        std::string problem;
    } cases[] = {
        {dir_ / "folder", "IOError: '" + (dir_ / "folder").string() + "' is a folder, not a log file"},
        {dir_ / "missing" / "torvane.log",
         "IOError: cannot open '" + (dir_ / "missing" / "torvane.log").string() + "': No such file or directory"},
    };
    for (const auto& c : cases) {
        LogFileEcho echo = echo_to(c.path);
        EXPECT_EQ(echo.problem, "[CONFIG] the log is not copied to TORVANE_LOG_FILE: " + c.problem);
        ASSERT_TRUE(echo.sink);
        echo.sink("[HID] shown");
    }
    EXPECT_EQ(passed_on_.size(), 2u);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace torvane::testing
