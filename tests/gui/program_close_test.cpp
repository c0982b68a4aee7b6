// SPDX-License-Identifier: MIT
// The real program under Qt's offscreen platform: it starts, waits for a panel (none is
// connected here), and on a stop request closes in order and exits with 0.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/instance/single_instance.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using torvane::testing::read_whole_file;
using torvane::testing::TempFolder;

class ProgramRun {
public:
    // platform is the Qt platform the child is given; one that does not exist makes any
    // attempt to open a window fail.
    // out_name: the file in `dir` that takes standard output and standard error.
    explicit ProgramRun(const fs::path& dir, std::vector<std::string> args = {}, const char* platform = "offscreen",
                        const std::string& out_name = "stdout.txt") {
        // A copy in a folder of our own, and the user's settings folder inside it.
        exe_ = dir / "torvane";
        if (!fs::exists(exe_)) fs::copy_file(TORVANE_EXE, exe_, fs::copy_options::overwrite_existing);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("QT_QPA_PLATFORM", platform, 1);
            ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
            // Each test's programs meet only each other.
            ::setenv("TORVANE_LOCK_DIR", (dir / "locks").c_str(), 1);
            ::unsetenv("TORVANE_LOG_FILE");
            const std::string out = (dir / out_name).string();
            if (std::freopen(out.c_str(), "w", stdout) == nullptr || std::freopen(out.c_str(), "a", stderr) == nullptr)
                ::_exit(126);
            std::vector<char*> argv{const_cast<char*>(exe_.c_str())};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(exe_.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~ProgramRun() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status once the process has ended within the time-out.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                return status;
            }
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }
    pid_t pid() const { return pid_; }

private:
    fs::path exe_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};


// SIGHUP (a closed terminal, a service manager's hang-up) ends it as SIGTERM does.
TEST(ProgramClose, WaitsForAPanelAndExitsCleanlyOnAStopRequest) {
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::testing::Message() << "signal " << signal_number);
        const TempFolder folder("torvane_program_");
        const fs::path& dir = folder.path();
        ProgramRun program(dir, {"--DEBUG"});
        ASSERT_GT(program.pid(), 0);
        // Still running well after the bridge thread has started: it waits for a panel.
        EXPECT_FALSE(program.wait_exit(1500ms)) << read_whole_file(dir / "stdout.txt");

        ASSERT_EQ(::kill(program.pid(), signal_number), 0);
        const auto asked = std::chrono::steady_clock::now();
        const auto status = program.wait_exit(10s);
        ASSERT_TRUE(status) << "did not exit after the stop request";
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        RecordProperty("exit_ms", int(took.count()));
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0) << read_whole_file(dir / "stdout.txt");
        // The window saved its place while closing, in the user's folder, not beside the
        // program.
        EXPECT_FALSE(fs::exists(dir / "torvane.ini"));
        const std::string ini = read_whole_file(dir / "config" / "torvane" / "torvane.ini");
        EXPECT_NE(ini.find("[GUI]"), std::string::npos) << ini;
        EXPECT_NE(ini.find("MINI_Y"), std::string::npos) << ini;
    }
}

// --version and --help print and end before anything else happens: no window (the child has
// no usable Qt platform, so creating the application would abort), no settings file, no
// bridge.
TEST(ProgramArguments, VersionAndHelpPrintAndExitWithoutAWindow) {
    struct Case {
        const char* arg;
        std::string starts;
    } cases[] = {{"--version", "Torvane Bridge 1.59\n"}, {"--HELP", "Usage: torvane [--debug] [--settings FILE]\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        const TempFolder folder("torvane_args_");
        const fs::path& dir = folder.path();
        {
            ProgramRun program(dir, {"--debug", c.arg}, "no-such-platform");
            const auto status = program.wait_exit(20s);
            ASSERT_TRUE(status) << "still running";
            ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
            EXPECT_EQ(WEXITSTATUS(*status), 0);
            const std::string out = read_whole_file(dir / "stdout.txt");
            EXPECT_TRUE(out.starts_with(c.starts)) << out;
            if (std::string(c.arg) == "--version") {
                EXPECT_EQ(out, c.starts);  // nothing else
            }
            EXPECT_FALSE(fs::exists(dir / "torvane.ini"));
        }
    }
}

// A mistyped option starts nothing: one line naming it, the usage, and status 2.
TEST(ProgramArguments, AnUnknownOptionNamesItselfAndEndsWithTwoWithoutAWindow) {
    const TempFolder folder("torvane_args_");
    const fs::path& dir = folder.path();
    for (const char* wrong : {"--hepl", "-h"}) {
        SCOPED_TRACE(wrong);
        ProgramRun program(dir, {"--debug", wrong}, "no-such-platform");
        const auto status = program.wait_exit(20s);
        ASSERT_TRUE(status) << "still running";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 2);
        const std::string out = read_whole_file(dir / "stdout.txt");
        EXPECT_TRUE(out.starts_with("torvane: unknown option '" + std::string(wrong) +
                                    "'\nUsage: torvane [--debug] [--settings FILE]\n"))
            << out;
        EXPECT_FALSE(fs::exists(dir / "config")) << "no settings folder made";
    }
}

// Wait until `path` holds `text`, up to the time-out.
bool file_shows(const fs::path& path, const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (read_whole_file(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// One program per settings file: a second start with the same file brings the first to the
// front and ends with 0; a start with another file (a cockpit's other unit) runs beside it.
TEST(ProgramInstances, ASecondStartWithTheSameSettingsFileEndsAndTheFirstComesToTheFront) {
    const TempFolder folder("torvane_instances_");
    const fs::path& dir = folder.path();
    const fs::path captain = dir / "captain.ini", first_officer = dir / "first_officer.ini";
    {
        ProgramRun first(dir, {"--settings", captain.string()}, "offscreen", "first.txt");
        // Its log file, beside its settings file, says it has started.
        ASSERT_TRUE(file_shows(dir / "captain.log", "[CONFIG] settings file: " + captain.string(), 20s))
            << read_whole_file(dir / "first.txt");

        ProgramRun second(dir, {"--settings", captain.string()}, "offscreen", "second.txt");
        const auto status = second.wait_exit(20s);
        ASSERT_TRUE(status) << "the second start kept running";
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        EXPECT_NE(read_whole_file(dir / "second.txt")
                      .find("Torvane Bridge already runs with " + captain.string() +
                            "; its window is brought to the front\n"),
                  std::string::npos)
            << read_whole_file(dir / "second.txt");
        EXPECT_TRUE(file_shows(dir / "captain.log",
                               "[CONFIG] started again with this settings file: the window comes to the front", 10s));

        ProgramRun other(dir, {"--settings", first_officer.string()}, "offscreen", "other.txt");
        EXPECT_FALSE(other.wait_exit(1500ms)) << read_whole_file(dir / "other.txt");
        EXPECT_TRUE(file_shows(dir / "first_officer.log", "[CONFIG] settings file: " + first_officer.string(), 20s));

        for (ProgramRun* program : {&first, &other}) {
            ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
            const auto ended = program->wait_exit(20s);
            ASSERT_TRUE(ended);
            EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0);
        }
        // The first has gone: the file is free for a new start.
        ProgramRun again(dir, {"--settings", captain.string()}, "offscreen", "again.txt");
        EXPECT_FALSE(again.wait_exit(1500ms)) << read_whole_file(dir / "again.txt");
    }
}

// A link planted where the settings file's lock goes: the start cannot make sure it is the
// only one on the file, so it says why and ends with 1 instead of running unguarded.
TEST(ProgramInstances, AStartWhoseLockCannotBeCheckedEndsWithOneAndSaysWhy) {
    const TempFolder folder("torvane_instances_");
    const fs::path& dir = folder.path();
    const fs::path captain = dir / "captain.ini";
    const fs::path lock = dir / "locks" / (torvane::instance_name(fs::absolute(captain)) + ".lock");
    fs::create_directories(lock.parent_path());
    fs::create_symlink(dir / "elsewhere", lock);

    ProgramRun start(dir, {"--settings", captain.string()}, "offscreen");
    const auto status = start.wait_exit(20s);
    ASSERT_TRUE(status) << "it ran unguarded: " << read_whole_file(dir / "stdout.txt");
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(read_whole_file(dir / "stdout.txt")
                  .find("Torvane Bridge does not start: it cannot make sure that it runs only once with " +
                        captain.string() + ": IOError: '" + lock.string() + "' is a symbolic link, not a lock file"),
              std::string::npos)
        << read_whole_file(dir / "stdout.txt");
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

// The documentation's screenshot walk is a tool of its own; the product has no trace of it.
TEST(ProgramArguments, TheProductCarriesNoScreenshotTour) {
    const std::string exe = read_whole_file(TORVANE_EXE);
    ASSERT_GT(exe.size(), 10000u);
    EXPECT_EQ(exe.find("TORVANE_SCREENSHOT_DIR"), std::string::npos);
    EXPECT_EQ(exe.find("start_screenshot_tour"), std::string::npos);
}

}  // namespace
