// The panel lock against other processes: a forked child plays the other program. What
// matters is what the kernel does when the holder closes, exits or is killed.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <fstream>
#include <sys/stat.h>

#include "app/panel_lock.hpp"
#include "core/errors.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

// The child's answers, one byte each.
constexpr char TOOK = 'T', REFUSED = 'R';

class PanelLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("torvane_lock_" + std::to_string(std::random_device{}()));
        set_panel_lock_folder(dir_ / "locks");
    }
    void TearDown() override {
        for (pid_t pid : children_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        set_panel_lock_folder(std::nullopt);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A child that tries the lock, reports, and then holds whatever it got until killed
    // (or, with `exit_after`, exits at once). Returns the child's answer.
    char child_tries(const std::string& name, bool exit_after = true, pid_t* child = nullptr) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            char answer = REFUSED;
            try {
                auto lock = PanelLock::try_take(name);
                answer = lock ? TOOK : REFUSED;
                (void)!::write(fds[1], &answer, 1);
                if (!exit_after) {
                    for (;;) ::pause();
                }
            } catch (...) {
                answer = 'E';
                (void)!::write(fds[1], &answer, 1);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        char answer = 0;
        EXPECT_EQ(::read(fds[0], &answer, 1), 1);
        ::close(fds[0]);
        if (exit_after) {
            ::waitpid(pid, nullptr, 0);
        } else {
            children_.push_back(pid);
            if (child) *child = pid;
        }
        return answer;
    }

    fs::path dir_;
    std::vector<pid_t> children_;
};

TEST_F(PanelLockTest, OneHolderAtATimeAcrossProcessesAndWithinThisOne) {
    auto held = PanelLock::try_take("path:/dev/hidraw3");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(fs::exists(held->file()));
    EXPECT_EQ(held->file().parent_path(), dir_ / "locks");  // the folder is made when missing

    EXPECT_EQ(PanelLock::try_take("path:/dev/hidraw3"), nullptr) << "a second open in this process must be refused";
    EXPECT_EQ(child_tries("path:/dev/hidraw3"), REFUSED);
    EXPECT_EQ(child_tries("path:/dev/hidraw4"), TOOK) << "another panel is free";

    held.reset();
    EXPECT_EQ(child_tries("path:/dev/hidraw3"), TOOK) << "released on close";
    EXPECT_NE(PanelLock::try_take("path:/dev/hidraw3"), nullptr) << "and free again after the child exited";
}

TEST_F(PanelLockTest, AKilledHolderLeavesThePanelFree) {
    pid_t holder = -1;
    ASSERT_EQ(child_tries("serial:4098:BB37:A1", false, &holder), TOOK);
    EXPECT_EQ(PanelLock::try_take("serial:4098:BB37:A1"), nullptr);

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    children_.clear();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_NE(PanelLock::try_take("serial:4098:BB37:A1"), nullptr) << "the system drops a killed program's lock";
}

TEST_F(PanelLockTest, ALockFileOfAnotherUserIsOpenedWithoutWriteAccess) {
    // A file left by another user's program is readable but not writable here; flock
    // needs no more than reading.
    fs::create_directories(dir_ / "locks");
    const fs::path file = dir_ / "locks" / panel_lock_file_name("path:/dev/hidraw9");
    { std::ofstream(file.string()).put('\n'); }
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    auto lock = PanelLock::try_take("path:/dev/hidraw9");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->file(), file);
}

TEST_F(PanelLockTest, AFolderThatCannotBeMadeIsAnIoError) {
    fs::create_directories(dir_);
    { std::ofstream((dir_ / "locks").string()).put('x'); }  // a file where the folder should be
    EXPECT_THROW(PanelLock::try_take("path:x"), IoError);
}

TEST(PanelLockFileName, StableFixedLengthAndDistinctPerName) {
    // Two programs built apart must agree on the file of a panel: the hash is fixed.
    EXPECT_EQ(panel_lock_file_name(""), "torvane-panel-cbf29ce484222325.lock");
    EXPECT_EQ(panel_lock_file_name("a"), "torvane-panel-af63dc4c8601ec8c.lock");
    std::set<std::string> names;
    for (const char* n : {"path:/dev/hidraw0", "path:/dev/hidraw1", "serial:4098:BB37:1", "serial:4098:BB3F:1",
                          "path:\\\\?\\hid#vid_4098&pid_bb37#7&1a2b3c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"}) {
        const std::string file = panel_lock_file_name(n);
        EXPECT_EQ(file.size(), std::string("torvane-panel-0123456789abcdef.lock").size()) << n;
        names.insert(file);
    }
    EXPECT_EQ(names.size(), 5u);
}

TEST(PanelLockFolder, TheTestsThenTheEnvironmentsElseTheSharedOne) {
    ::setenv("TORVANE_LOCK_DIR", "/some/where", 1);
    EXPECT_EQ(panel_lock_folder(), fs::path("/some/where"));
    set_panel_lock_folder(fs::path("/tests/own"));
    EXPECT_EQ(panel_lock_folder(), fs::path("/tests/own"));
    set_panel_lock_folder(std::nullopt);
    ::unsetenv("TORVANE_LOCK_DIR");
    const fs::path shared = panel_lock_folder();
    EXPECT_TRUE(shared == "/run/lock" || shared == "/var/lock" || shared == "/tmp") << shared;
}

}  // namespace
}  // namespace torvane::testing
