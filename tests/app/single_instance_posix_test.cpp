// SPDX-License-Identifier: MIT
// One program per settings file against what another local user, or a broken environment,
// may do to the lock folder: a start that cannot make sure it is alone does not start and
// says why; the instance channel talks to programs of the same user only.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/session.hpp"
#include "app/instance/single_instance.hpp"
#include "core/settings.hpp"
#include "log_capture.hpp"
#include "manual_clock.hpp"
#include "memory_panel.hpp"
#include "scoped_env.hpp"
#include "test_files.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

class SettingsFileClaimTest : public ::testing::Test {
protected:
    SettingsFileClaimTest() { session.settings.set_file(settings_file()); }

    fs::path settings_file() const { return dir_.path() / "captain.ini"; }
    // The lock this claim is expected to take: "locks/<instance_name of the settings path>.lock"
    // inside the test's folder, the same locks folder the session is built with below; the link
    // test plants a symbolic link at exactly this path.
    fs::path lock_file() const { return dir_.path() / "locks" / (instance_name(settings_file()) + ".lock"); }

    TempFolder dir_{"torvane_claim_"};
    MemoryHidBackend backend;
    ManualClock clock;
    // Declared after backend and clock because it is built from them, and members are initialised
    // in declaration order; the log capture after it then attaches to session.status.
    Session session{SessionParts{backend, clock, dir_.path() / "locks"}};
    LogCapture log{session.status};
};

TEST_F(SettingsFileClaimTest, AStartEndsWithZeroOnlyWhenTheRunningProgramAnswered) {
    // first keeps the claim for the whole test, so every later claim in this test finds the
    // settings file held.
    SettingsFileClaim first = claim_settings_file(session);
    ASSERT_NE(first.instance, nullptr);

    // Held but not answering (still starting, or hung): nothing came to the front.
    SettingsFileClaim again = claim_settings_file(session);
    // No listen has been called yet, so nothing can answer: the claim gives no instance and exit
    // status 1, with the "did not answer" reason in the log.
    EXPECT_EQ(again.instance, nullptr);
    EXPECT_EQ(again.exit_status, 1);
    EXPECT_TRUE(log.contains("(it did not answer; it may still be starting)"));

    std::atomic<int> asked{0};
    // With a listener running, the same claim now reaches the holder. Exit status 0 and exactly
    // one call of the callback show that it was served once.
    first.instance->listen([&] { ++asked; });
    again = claim_settings_file(session);
    EXPECT_EQ(again.instance, nullptr);
    EXPECT_EQ(again.exit_status, 0);
    EXPECT_EQ(asked.load(), 1);
    EXPECT_TRUE(log.contains("; its window is brought to the front"));
}

// A link planted where the settings file's lock goes used to let the program run
// unguarded, so that two programs could write one settings file.
TEST_F(SettingsFileClaimTest, ALinkAtTheLockStopsTheStartWithTheReason) {
    fs::create_directories(lock_file().parent_path());
    // The link points at a path that does not exist; the last check proves the claim did not
    // create "elsewhere" by following the link.
    fs::create_symlink(dir_.path() / "elsewhere", lock_file());
    const SettingsFileClaim claim = claim_settings_file(session);
    EXPECT_EQ(claim.instance, nullptr);
    EXPECT_EQ(claim.exit_status, 1);
    EXPECT_TRUE(log.contains("Torvane Bridge does not start: it cannot make sure that it runs only once with " +
                             settings_file().string() + ": IOError: '" + lock_file().string() +
                             "' is a symbolic link, not a lock file"))
        << (log.lines().empty() ? std::string("no line") : log.lines().back());
    EXPECT_FALSE(fs::exists(dir_.path() / "elsewhere")) << "the link was followed";
}

TEST(SettingsFileClaim, AnUnsafeLockFolderStopsTheStartWithTheReason) {
    const TempFolder runtime("torvane_runtime_");
    ::chmod(runtime.path().c_str(), 0700);
    fs::create_directory(runtime.path() / "planted");
    ::chmod((runtime.path() / "planted").c_str(), 0700);
    fs::create_directory_symlink(runtime.path() / "planted", runtime.path() / "torvane");
    // The lock-folder variable is set to none and the session is given no lock folder, so the
    // folder must come from XDG_RUNTIME_DIR.
    ScopedEnv chosen("TORVANE_LOCK_DIR", std::nullopt);
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().string());
    MemoryHidBackend backend;
    ManualClock clock;
    Session session{SessionParts{backend, clock, std::nullopt}};
    session.settings.set_file(runtime.path() / "captain.ini");
    LogCapture log{session.status};

    const SettingsFileClaim claim = claim_settings_file(session);
    EXPECT_EQ(claim.instance, nullptr);
    EXPECT_EQ(claim.exit_status, 1);
    EXPECT_TRUE(log.contains("Torvane Bridge does not start: it cannot make sure that it runs only once with " +
                             (runtime.path() / "captain.ini").string() + ": IOError: the lock folder '" +
                             (runtime.path() / "torvane").string() +
                             "' is not a folder (a symbolic link stands there)"))
        << (log.lines().empty() ? std::string("no line") : log.lines().back());
    // planted staying empty shows that no lock file was made through the link.
    EXPECT_TRUE(fs::is_empty(runtime.path() / "planted")) << "nothing was put through the link";
}

class InstanceChannelPosixTest : public ::testing::Test {
protected:
    fs::path socket_file() const { return dir_.path() / "torvane-instance-test.sock"; }
    TempFolder dir_{"torvane_channel_"};
};

TEST_F(InstanceChannelPosixTest, TheSocketIsTheUsersAloneWhateverTheUmask) {
    // With umask 0 the 0600 checked below can only come from the channel code, not from a strict
    // umask. The umask is put back right after the socket is made.
    const mode_t old = ::umask(0);
    const auto channel = listen_for_instances(dir_.path(), "torvane-instance-test", [] {});
    ::umask(old);
    struct stat st{};
    ASSERT_EQ(::stat(socket_file().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Even where the socket file lets another user in (a shared folder, a mode changed by
// hand), the program does nothing for that user and tells it nothing.
TEST_F(InstanceChannelPosixTest, AnotherUsersRequestIsNotServed) {
    // Only root can call setuid and setgid to become another user, so other runs skip this test.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can play another user";
    std::atomic<int> asked{0};
    const auto channel = listen_for_instances(dir_.path(), "torvane-instance-test", [&] { ++asked; });
    // The folder and the socket are opened to everyone, so file permissions do not stop the other
    // user; any refusal must come from the program itself.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(socket_file().c_str(), 0777), 0);

    // The forked child cannot report through gtest, so it sends one verdict byte to the parent
    // over this pipe.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        char verdict = 'x';  // could not become another user or connect
        // The group is changed before the user, since after setuid the process could no longer
        // change its group. If either call fails, the verdict stays 'x'.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // At most sizeof sun_path - 1 bytes are copied, so the value-initialised last byte
            // keeps the path terminated.
            std::strncpy(address.sun_path, socket_file().c_str(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                (void)!::send(fd, "front\n", 6, MSG_NOSIGNAL);
                pollfd p{fd, POLLIN, 0};
                char answer[8] = {};
                // 'A' only if "ok\n" arrives within 2000 ms. A silent, closed or different reply
                // gives 'N'.
                verdict = (::poll(&p, 1, 2000) > 0 && ::read(fd, answer, sizeof answer - 1) > 0 &&
                           std::strcmp(answer, "ok\n") == 0)
                              ? 'A'
                              : 'N';
            }
        }
        (void)!::write(fds[1], &verdict, 1);
        ::_exit(0);
    }
    ::close(fds[1]);
    char verdict = 0;
    // If the child dies before writing, read returns 0 and this check fails instead of leaving
    // verdict to mislead.
    EXPECT_EQ(::read(fds[0], &verdict, 1), 1);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(verdict, 'N') << "A: answered; x: the test could not connect as another user";
    EXPECT_EQ(asked.load(), 0) << "another user's request was served";

    // The same user's request, with a 3000 ms limit, is still served, and the callback count goes
    // from 0 to 1.
    EXPECT_TRUE(ask_running_instance(dir_.path(), "torvane-instance-test", 3000)) << "the user's own is";
    EXPECT_EQ(asked.load(), 1);
}

}  // namespace
}  // namespace torvane::testing
