// SPDX-License-Identifier: MIT
// The settings file under real conditions that only POSIX systems make easy to produce: a
// file-size limit (what a full disk or a quota does to a write), a FIFO and a device in
// place of the file, and a folder in which no temporary file can be created.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <future>

#include "core/errors.hpp"
#include "log_capture.hpp"
#include "settings_fixture.hpp"

namespace torvane {
namespace {

using testing::load_and_start_run;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::LogCapture;
using testing::SettingsFileTest;

// Runs settings.save in a child process whose files may not grow beyond `limit` bytes,
// with SIGXFSZ ignored so that the write fails with EFBIG instead of killing the process.
// The limit never touches the test process. Returns the IoError text, or what else happened.
std::string save_under_file_size_limit(SettingsStore& settings, rlim_t limit, std::string_view section,
                                       std::string_view key, std::string_view value) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{};
        ::getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::string outcome = "no error";
        try {
            settings.save(section, key, value);
        } catch (const IoError& e) {
            outcome = e.what();
        } catch (const std::exception& e) {
            outcome = std::string("other error: ") + e.what();
        }
        [[maybe_unused]] const auto n = ::write(pipe_fds[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string outcome;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) outcome.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return "child died";
    return outcome;
}

class SettingsFilePosix : public SettingsFileTest {
protected:
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A name as long as a file name may be: a temporary name built from it is too long,
    // so no temporary file can be created beside it, by any user.
    fs::path longest_name() const { return dir_ / (std::string(250, 's') + ".ini"); }
};

constexpr const char* USER_SETTINGS =
    "; my simulator\n[PSX]\nhost = 10.0.0.9\nport = 10749\n\n[FMC]\nPID = BB39\nDID = 31BB\n";

TEST_F(SettingsFilePosix, SaveThatCannotBeWrittenCompletelyLeavesTheFileAsItWas) {
    // 0: nothing can be written (the file became empty); 40: the write stops mid-line (the
    // file was cut off there). Both are what a full disk does to a save in the middle.
    for (rlim_t limit : {rlim_t{0}, rlim_t{40}}) {
        SCOPED_TRACE("file-size limit " + std::to_string(limit));
        write_file(USER_SETTINGS);
        EXPECT_EQ(save_under_file_size_limit(session.settings.store(), limit, "GUI", "FULL_X", "-120"),
                  "cannot write '" + file_.string() + "': File too large");
        EXPECT_EQ(file_text(), USER_SETTINGS);
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"torvane.ini"});  // no temporary file left
    }
}

TEST_F(SettingsFilePosix, WithoutATemporaryFileTheFileIsWrittenInPlace) {
    session.settings.set_file(longest_name());
    testing::write_bytes(longest_name(), "[FMC]\nPID = BB39\n");
    session.settings.store().save("FMC", "DID", "31BB");
    EXPECT_EQ(testing::read_whole_file(longest_name()), "[FMC]\nPID = BB39\nDID = 31BB\n");
}

TEST_F(SettingsFilePosix, InPlaceWriteThatFailsPutsThePreviousTextBack) {
    session.settings.set_file(longest_name());
    testing::write_bytes(longest_name(), USER_SETTINGS);
    // Room for the old text, not for the new one.
    const rlim_t limit = std::string_view(USER_SETTINGS).size() + 5;
    EXPECT_EQ(save_under_file_size_limit(session.settings.store(), limit, "GUI", "FULL_X", "-120"),
              "cannot write '" + longest_name().string() + "': File too large");
    EXPECT_EQ(testing::read_whole_file(longest_name()), USER_SETTINGS);
}

TEST_F(SettingsFilePosix, InPlaceWriteThatFailsLeavesNoFileWhereThereWasNone) {
    session.settings.set_file(longest_name());
    EXPECT_EQ(save_under_file_size_limit(session.settings.store(), 0, "FMC", "PID", "BB37"),
              "cannot write '" + longest_name().string() + "': File too large");
    EXPECT_FALSE(fs::exists(longest_name()));
}

// Runs call on a thread; if it has not returned after a generous time it is blocked in an
// open of the FIFO, which a writer that comes and goes releases, so the test never hangs.
template <class F>
bool returns_without_blocking(const fs::path& fifo, F call) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(5s) == std::future_status::ready) {
        done.get();
        return true;
    }
    while (done.wait_for(50ms) != std::future_status::ready) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    done.get();
    return false;
}

TEST_F(SettingsFilePosix, FifoInPlaceOfTheFileIsRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo(file_.c_str(), 0644), 0);
    const std::string problem = "'" + file_.string() + "' is a FIFO, not a settings file";

    LogCapture capture(session.status, /*debug=*/false);
    EXPECT_TRUE(returns_without_blocking(file_, [this] { load_and_start_run(session); }));
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"[CONFIG] cannot read torvane.ini: IOError: " + problem + "; using defaults"});

    std::string error = "no error";
    EXPECT_TRUE(returns_without_blocking(file_, [&] {
        try {
            session.settings.store().save("FMC", "ACTIVE_CDU", "R");
        } catch (const IoError& e) {
            error = e.what();
        }
    }));
    EXPECT_EQ(error, problem);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file_)));
}

TEST_F(SettingsFilePosix, DeviceInPlaceOfTheFileIsRefused) {
    session.settings.set_file("/dev/null");
    LogCapture capture(session.status, /*debug=*/false);
    load_and_start_run(session);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"[CONFIG] cannot read null: IOError: '/dev/null' is a device, "
                                                        "not a settings file; using defaults"});
}

}  // namespace
}  // namespace torvane
