// SPDX-License-Identifier: MIT
// What a local user can do to another user's panel locks in a shared lock folder: plant a
// FIFO where a lock file goes, or make the lock file private. Neither may hang the program
// nor let it drive a panel it could not lock.

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>

#include "panel_choice/runtime_device.hpp"
#include "supervisor_fixture.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

class PanelClaimPosixTest : public SupervisorFixture {
protected:
    fs::path lock_file_of(std::uint16_t pid) {
        const auto panels = backend.enumerate(0x4098, pid);
        return dir_ / "locks" / panel_lock_file_name("path:" + panels.at(0).path);
    }
};

TEST_F(PanelClaimPosixTest, AFifoAtTheLockPathIsRefusedAtOnceAndTheConfiguredPanelWaited) {
    write_config("[FMC]\nPID = BB37\nDID = 33BB\n");
    backend.plug(0xBB37);
    const fs::path fifo = lock_file_of(0xBB37);
    fs::create_directories(fifo.parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);

    auto choice = std::async(std::launch::async, [this] { return resolve_connected_device(session); });
    if (choice.wait_for(5s) != std::future_status::ready) {
        // Blocked in the open of the FIFO: a writer that comes and goes frees it.
        while (choice.wait_for(50ms) != std::future_status::ready) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        ADD_FAILURE() << "the choice blocked in the open of the lock file";
    }
    EXPECT_EQ(choice.get(), nullptr);
    EXPECT_EQ(log_capture.lines(), std::vector<std::string>{"[HID] PFP7 Captain counts as in use: its lock cannot be "
                                                            "taken: IOError: '" + fifo.string() +
                                                            "' is a FIFO, not a lock file"});
    EXPECT_EQ(session.device.path.load(), "");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
}

// Another user's program made the lock file private (0600): this program cannot open it,
// so it cannot know whether that program drives the panel. Root plays the other user by
// becoming "nobody" in a child; anyone else uses a file it has made unreadable.
TEST_F(PanelClaimPosixTest, ALockFileOfAnotherUserThatCannotBeOpenedMeansInUseNotAPanelWithoutALock) {
    write_config("[FMC]\nPID = BB37\nDID = 33BB\n");
    backend.plug(0xBB37);
    const fs::path file = lock_file_of(0xBB37);
    fs::create_directories(file.parent_path());
    { std::ofstream(file.string()).put('\n'); }
    ASSERT_EQ(::chmod(file.c_str(), ::geteuid() == 0 ? 0600 : 0000), 0);
    ::chmod(dir_.c_str(), 0755);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string report = "could not become another user";
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
            const DeviceChoice* chosen = resolve_connected_device(session);
            report = std::string(chosen ? "ran " + std::string(chosen->label) : "waits") + " path=" +
                     session.device.path.load() + "\n";
            for (const std::string& line : log_capture.lines()) report += line + "\n";
        }
        (void)!::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buf[1024];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(report, "waits path=\n[HID] PFP7 Captain counts as in use: its lock cannot be taken: IOError: "
                      "cannot open the lock file '" + file.string() + "': Permission denied\n");
}

}  // namespace
}  // namespace torvane::testing
