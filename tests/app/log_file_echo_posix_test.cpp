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
#include <thread>

#include "app/log_file/log_file_echo.hpp"
#include "test_files.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LogFileEchoTest : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("TORVANE_LOG_FILE"); }
    // The echo for `path`, with a sink that keeps what it is handed and a fixed time stamp.
    LogFileEcho echo_to(const fs::path& path) {
        ::setenv("TORVANE_LOG_FILE", path.c_str(), 1);
        return with_log_file_echo([this](const std::string& m) { passed_on_.push_back(m); }, steady_timer_clock(), {},
                                  fixed_stamp);
    }
    // The echo beside a settings file, without the variable.
    LogFileEcho echo_beside(const fs::path& settings) {
        ::unsetenv("TORVANE_LOG_FILE");
        return with_log_file_echo([this](const std::string& m) { passed_on_.push_back(m); }, steady_timer_clock(),
                                  settings, fixed_stamp);
    }
    static std::string fixed_stamp() { return "2026-12-17 08:15:00.250"; }

    TempFolder folder_{"torvane_log_echo_"};
    const fs::path dir_ = folder_.path();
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
    EXPECT_EQ(read_whole_file(kept), "earlier\n2026-12-17 08:15:00.250 [HID] one\n2026-12-17 08:15:00.250 [HID] two\n");
    EXPECT_EQ(read_whole_file(made), "2026-12-17 08:15:00.250 [HID] one\n2026-12-17 08:15:00.250 [HID] two\n");
    EXPECT_EQ(passed_on_, (std::vector<std::string>{"[HID] one", "[HID] two", "[HID] one", "[HID] two"}));

    ::unsetenv("TORVANE_LOG_FILE");
    LogFileEcho none =
        with_log_file_echo([this](const std::string& m) { passed_on_.push_back(m); }, steady_timer_clock(), {}, fixed_stamp);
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

TEST_F(LogFileEchoTest, EachSettingsFileHasItsLogBesideItAndTheVariableOverridesIt) {
    const fs::path captain = dir_ / "captain.ini", plain = dir_ / "unit" / "torvane.ini";
    fs::create_directories(dir_ / "unit");
    for (const fs::path& settings : {captain, plain}) {
        LogFileEcho echo = echo_beside(settings);
        EXPECT_EQ(echo.problem, "");
        EXPECT_EQ(echo.file, fs::path(settings).replace_extension(".log"));
        echo.sink("Torvane Bridge  v1.59\nby its authors");  // one message of two lines
    }
    const std::string stamped = "2026-12-17 08:15:00.250 Torvane Bridge  v1.59\n2026-12-17 08:15:00.250 by its authors\n";
    EXPECT_EQ(read_whole_file(dir_ / "captain.log"), stamped);
    EXPECT_EQ(read_whole_file(dir_ / "unit" / "torvane.log"), stamped);

    LogFileEcho overridden = echo_to(dir_ / "elsewhere.log");
    EXPECT_EQ(overridden.file, dir_ / "elsewhere.log");
    overridden.sink("[HID] here");
    EXPECT_EQ(read_whole_file(dir_ / "elsewhere.log"), "2026-12-17 08:15:00.250 [HID] here\n");
    EXPECT_EQ(read_whole_file(dir_ / "captain.log"), stamped) << "the variable's file takes the place of the other";

    const LogFileEcho none = echo_beside({});
    EXPECT_EQ(none.file, fs::path());
    EXPECT_EQ(none.problem, "");
}

TEST_F(LogFileEchoTest, ALogBesideTheSettingsThatCannotBeMadeSaysSoAndTheLogGoesOn) {
    LogFileEcho echo = echo_beside(dir_ / "missing" / "captain.ini");
    EXPECT_EQ(echo.problem, "[CONFIG] the log is not written to a file: IOError: cannot open '" +
                                (dir_ / "missing" / "captain.log").string() + "': No such file or directory");
    EXPECT_EQ(echo.file, fs::path());
    echo.sink("[HID] shown");
    EXPECT_EQ(passed_on_, std::vector<std::string>{"[HID] shown"});
}

// A disk that goes away under the log: every message still reaches the window, the failure
// is said once per spell, and the file is written again once it can be.
TEST_F(LogFileEchoTest, AWriteThatFailsLaterIsSaidOnceAndNeverStopsTheLog) {
    fs::create_directories(dir_ / "logs");
    LogFileEcho echo = echo_beside(dir_ / "logs" / "torvane.ini");
    ASSERT_EQ(echo.problem, "");
    echo.sink("[HID] one");
    fs::remove_all(dir_ / "logs");  // the open file lives on unlinked; make it reopen
    const std::string gone_line = "[CONFIG] the log file is not written: IOError: cannot open '" +
                                  (dir_ / "logs" / "torvane.log").string() +
                                  "': No such file or directory; the log goes on without it";
    passed_on_.clear();
    // Rotation at 1 MiB is what closes the file here; a large message reaches it at once.
    const std::string large(LOG_FILE_ROTATE_BYTES, 'x');
    echo.sink(large);
    echo.sink("[HID] two");
    echo.sink("[HID] three");
    EXPECT_EQ(passed_on_, (std::vector<std::string>{large, gone_line, "[HID] two", "[HID] three"}));

    fs::create_directories(dir_ / "logs");
    passed_on_.clear();
    echo.sink("[HID] four");
    EXPECT_EQ(passed_on_, std::vector<std::string>{"[HID] four"});
    EXPECT_EQ(read_whole_file(dir_ / "logs" / "torvane.log"),
              "2026-12-17 08:15:00.250 [CONFIG] 3 lines of the log are missing here: the log file could not be written\n"
              "2026-12-17 08:15:00.250 [HID] four\n");
}

// The file is opened again after a failure (here its folder went away): whatever stands at
// its name then is held to the same rule as at the start. A FIFO must not hold the thread
// that logs in its open, and a link must not be written through.
TEST_F(LogFileEchoTest, EveryOpenAfterAFailureRefusesAFifoOrALinkInTheFilesPlace) {
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        const fs::path logs = dir_ / "logs", path = logs / "torvane.log", target = dir_ / "elsewhere.txt";
        { std::ofstream(target) << "not the log\n"; }
        fs::create_directories(logs);
        LogFileEcho echo = echo_beside(logs / "torvane.ini");
        ASSERT_EQ(echo.problem, "");
        echo.sink("[HID] before");
        fs::remove_all(logs);
        echo.sink(std::string(LOG_FILE_ROTATE_BYTES, 'x'));  // rotates: closes the file, whose open then fails
        fs::create_directories(logs);
        if (fifo)
            ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
        else
            fs::create_symlink(target, path);
        passed_on_.clear();
        auto written = std::async(std::launch::async, [&] { echo.sink("[HID] after"); });
        if (written.wait_for(5s) != std::future_status::ready) {
            // Blocked in the open of the FIFO: a reader frees it.
            const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            written.wait();
            if (reader >= 0) ::close(reader);
            ADD_FAILURE() << "the log blocked in the open of a FIFO";
        }
        written.get();
        EXPECT_EQ(passed_on_.back(), "[HID] after");
        EXPECT_EQ(read_whole_file(target), "not the log\n") << "written through the link";
        EXPECT_EQ(fifo ? fs::is_fifo(fs::symlink_status(path)) : fs::is_symlink(fs::symlink_status(path)), true);
        fs::remove_all(logs);
    }
}

TEST_F(LogFileEchoTest, ALinkInTheFilesPlaceIsRefusedAtTheStart) {
    const fs::path target = dir_ / "elsewhere.txt", link = dir_ / "torvane.log";
    { std::ofstream(target) << "not the log\n"; }
    fs::create_symlink(target, link);
    LogFileEcho echo = echo_to(link);
    EXPECT_EQ(echo.problem, "[CONFIG] the log is not copied to TORVANE_LOG_FILE: IOError: '" + link.string() +
                                "' is a symbolic link, not a log file");
    echo.sink("[HID] shown");
    EXPECT_EQ(read_whole_file(target), "not the log\n");
}

// Folders at ".1" to ".3": the file cannot be moved aside at its limit. It is said once, the
// file keeps to its limit, and every line still reaches the window.
TEST_F(LogFileEchoTest, ALogThatCannotBeRotatedSaysSoOnceAndKeepsToItsLimit) {
    const fs::path path = dir_ / "torvane.log";
    for (int n = 1; n <= LOG_FILE_KEPT_OLD; ++n) {
        fs::create_directories(rotated_log_file(path, n));
        std::ofstream(rotated_log_file(path, n) / "kept") << "x\n";
    }
    LogFileEcho echo = echo_beside(dir_ / "torvane.ini");
    ASSERT_EQ(echo.problem, "");
    echo.sink(std::string(LOG_FILE_ROTATE_BYTES - 100, 'x'));
    for (int i = 0; i < 5; ++i) echo.sink("[HID] line " + std::to_string(i));
    EXPECT_LE(fs::file_size(path), LOG_FILE_ROTATE_BYTES);
    const std::string said = "[CONFIG] the log file is not written: IOError: cannot move '" + path.string() +
                             "' aside to '" + rotated_log_file(path, 1).string() + "': ";
    std::vector<std::string> problems, lines;
    for (const std::string& m : passed_on_) (m.starts_with("[CONFIG]") ? problems : lines).push_back(m);
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
    EXPECT_TRUE(problems[0].starts_with(said)) << problems[0];
    EXPECT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines.back(), "[HID] line 4");
}

// A settings file named like a log: its log takes another name, and a log named to be the
// settings file (or to be rotated onto it) is refused, so that no log line ever lands in the
// settings and no rotation moves them away.
TEST_F(LogFileEchoTest, TheLogIsNeverTheSettingsFile) {
    const fs::path settings = dir_ / "cockpit.log";
    const std::string kept = "[GUI]\nBRIGHTNESS=7\n";
    { std::ofstream(settings) << kept; }
    EXPECT_EQ(default_log_file(settings), dir_ / "cockpit.log.log");
    EXPECT_EQ(default_log_file(dir_ / "cockpit.LOG"), dir_ / "cockpit.LOG.log");
    EXPECT_EQ(default_log_file(dir_ / "cockpit.ini"), dir_ / "cockpit.log");
    LogFileEcho beside = echo_beside(settings);
    EXPECT_EQ(beside.problem, "");
    EXPECT_EQ(beside.file, dir_ / "cockpit.log.log");
    beside.sink("[HID] one");
    EXPECT_EQ(read_whole_file(settings), kept);
    EXPECT_EQ(read_whole_file(dir_ / "cockpit.log.log"), "2026-12-17 08:15:00.250 [HID] one\n");

    const fs::path rotated_onto = dir_ / "first.log.2";
    { std::ofstream(rotated_onto) << kept; }
    const struct {
        fs::path log, settings;
        std::string problem;
    } cases[] = {
        {settings, settings, "'" + settings.string() + "' is the settings file"},
        {dir_ / "." / "cockpit.log", settings, "'" + (dir_ / "." / "cockpit.log").string() + "' is the settings file"},
        {dir_ / "first.log", rotated_onto,
         "its rotation would move it onto the settings file '" + rotated_onto.string() + "'"},
    };
    for (const auto& c : cases) {
        ::setenv("TORVANE_LOG_FILE", c.log.c_str(), 1);
        LogFileEcho echo = with_log_file_echo([this](const std::string& m) { passed_on_.push_back(m); },
                                              steady_timer_clock(), c.settings, fixed_stamp);
        EXPECT_EQ(echo.problem, "[CONFIG] the log is not copied to TORVANE_LOG_FILE: " + c.problem);
        EXPECT_EQ(echo.file, fs::path());
        echo.sink("[HID] two");
        EXPECT_EQ(read_whole_file(c.settings), kept);
    }
    EXPECT_FALSE(fs::exists(dir_ / "first.log"));
}

}  // namespace
}  // namespace torvane::testing
