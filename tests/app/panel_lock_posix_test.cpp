// SPDX-License-Identifier: MIT
// The panel lock against other processes: a forked child plays the other program. What
// matters is what the kernel does when the holder closes, exits or is killed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <set>

#include "app/panel_choice/panel_lock.hpp"
#include "core/errors.hpp"
#include "scoped_env.hpp"
#include "test_files.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The child's answers, one byte each.
constexpr char TOOK = 'T', REFUSED = 'R';

class PanelLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("torvane_lock_" + std::to_string(std::random_device{}()));
        chosen_ = dir_ / "locks";
    }
    void TearDown() override {
        for (pid_t pid : children_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The folder of the locks this test takes, as a session built with chosen_ has it.
    fs::path folder() const { return panel_lock_folder(chosen_); }
    std::optional<fs::path> chosen_;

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
                auto lock = PanelLock::try_take(folder(), name);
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
    auto held = PanelLock::try_take(folder(), "path:/dev/hidraw3");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(fs::exists(held->file()));
    EXPECT_EQ(held->file().parent_path(), dir_ / "locks");  // the folder is made when missing

    EXPECT_EQ(PanelLock::try_take(folder(), "path:/dev/hidraw3"), nullptr) << "a second open in this process must be refused";
    EXPECT_EQ(child_tries("path:/dev/hidraw3"), REFUSED);
    EXPECT_EQ(child_tries("path:/dev/hidraw4"), TOOK) << "another panel is free";

    held.reset();
    EXPECT_EQ(child_tries("path:/dev/hidraw3"), TOOK) << "released on close";
    EXPECT_NE(PanelLock::try_take(folder(), "path:/dev/hidraw3"), nullptr) << "and free again after the child exited";
}

TEST_F(PanelLockTest, AKilledHolderLeavesThePanelFree) {
    pid_t holder = -1;
    ASSERT_EQ(child_tries("serial:4098:BB37:A1", false, &holder), TOOK);
    EXPECT_EQ(PanelLock::try_take(folder(), "serial:4098:BB37:A1"), nullptr);

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    children_.clear();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_NE(PanelLock::try_take(folder(), "serial:4098:BB37:A1"), nullptr) << "the system drops a killed program's lock";
}

TEST_F(PanelLockTest, AReadOnlyLockFileIsOpenedWithoutWriteAccess) {
    // flock needs no more than reading: a file of the user's that lost its write bit still
    // serves.
    fs::create_directories(dir_ / "locks");
    const fs::path file = dir_ / "locks" / panel_lock_file_name("path:/dev/hidraw9");
    { std::ofstream(file.string()).put('\n'); }
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    auto lock = PanelLock::try_take(folder(), "path:/dev/hidraw9");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->file(), file);
}

TEST_F(PanelLockTest, AFolderThatCannotBeMadeIsAnIoError) {
    fs::create_directories(dir_);
    { std::ofstream((dir_ / "locks").string()).put('x'); }  // a file where the folder should be
    EXPECT_THROW(PanelLock::try_take(folder(), "path:x"), IoError);
}

// What a local user may put where a panel's lock file goes. Each must be refused at once
// with what it is; none may block (a FIFO's open waits for a writer) or be followed.
TEST_F(PanelLockTest, AnythingButARegularFileAtTheLockPathIsRefusedAtOnceAndSaysWhatItIs) {
    const fs::path folder = dir_ / "locks";
    fs::create_directories(folder);
    { std::ofstream((dir_ / "target").string()).put('\n'); }
    struct Case {
        const char* what;
        void (*plant)(const fs::path& file, const fs::path& dir);
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0666), 0); }},
        {"a symbolic link", [](const fs::path& f, const fs::path& d) { fs::create_symlink(d / "target", f); }},
        {"a symbolic link", [](const fs::path& f, const fs::path& d) { fs::create_symlink(d / "nowhere", f); }},
        {"a folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }},
        {"a socket",
         [](const fs::path& f, const fs::path&) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             ASSERT_LT(f.string().size(), sizeof addr.sun_path);
             std::strcpy(addr.sun_path, f.c_str());
             ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(s);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "path:/dev/hidraw" + std::to_string(n++);
        const fs::path file = folder / panel_lock_file_name(name);
        c.plant(file, dir_);
        auto attempt = std::async(std::launch::async, [&name, &folder]() -> std::string {
            try {
                return PanelLock::try_take(folder, name) ? "taken" : "refused as held";
            } catch (const IoError& e) {
                return e.what();
            }
        });
        if (attempt.wait_for(5s) != std::future_status::ready) {
            // Blocked in the open of the FIFO: a writer that comes and goes frees it.
            while (attempt.wait_for(50ms) != std::future_status::ready) {
                const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
            ADD_FAILURE() << c.what << ": the lock blocked in its open";
        }
        EXPECT_EQ(attempt.get(), "'" + file.string() + "' is " + c.what + ", not a lock file");
        EXPECT_NE(fs::symlink_status(file).type(), fs::file_type::regular) << c.what << " was replaced";
    }
    EXPECT_EQ(fs::file_size(dir_ / "target"), 1u) << "a link was followed";
}

// A process of another user: root plays one by becoming "nobody"; anyone else is refused a
// file it has made unreadable, as another user's private file refuses it.
TEST_F(PanelLockTest, APrivateLockFileOfAnotherUserIsAnIoErrorWithTheSystemsReason) {
    fs::create_directories(dir_ / "locks");
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path file = dir_ / "locks" / panel_lock_file_name("serial:4098:BB37:A1");
    { std::ofstream(file.string()).put('\n'); }
    ASSERT_EQ(::chmod(file.c_str(), ::geteuid() == 0 ? 0600 : 0000), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string answer = "could not become another user";
        if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
            try {
                answer = PanelLock::try_take(folder(), "serial:4098:BB37:A1") ? "taken" : "refused as held";
            } catch (const IoError& e) {
                answer = e.what();
            }
        }
        (void)!::write(fds[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(answer, "cannot open the lock file '" + file.string() + "': Permission denied");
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

// Where the system's folder is when no runtime folder serves: the login session's usual
// one, else a folder of the user's own in a shared sticky folder.
bool is_users_fallback(const fs::path& folder) {
    const std::string uid = std::to_string(::geteuid());
    if (folder == fs::path("/run/user/" + uid) / "torvane") return true;
    for (const char* shared : {"/run/lock", "/var/lock", "/tmp"})
        if (folder == fs::path(shared) / ("torvane-" + uid)) return true;
    return false;
}

// A folder of this user alone: what every lock and the instance socket rely on.
::testing::AssertionResult private_folder(const fs::path& folder) {
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0) return ::testing::AssertionFailure() << folder << " is missing";
    if (!S_ISDIR(st.st_mode)) return ::testing::AssertionFailure() << folder << " is not a folder";
    if (st.st_uid != ::geteuid()) return ::testing::AssertionFailure() << folder << " is of uid " << st.st_uid;
    if ((st.st_mode & 0777) != 0700)
        return ::testing::AssertionFailure() << folder << " has mode " << std::oct << (st.st_mode & 0777);
    return ::testing::AssertionSuccess();
}

// Sets the process's umask for one test and puts it back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(PanelLockFolder, TheTestsThenTheEnvironmentsThenTheUsersOwnFolder) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv chosen("TORVANE_LOCK_DIR", "/some/where");
    EXPECT_EQ(panel_lock_folder(), fs::path("/some/where"));
    EXPECT_EQ(panel_lock_folder(fs::path("/tests/own")), fs::path("/tests/own"));
    chosen.put(std::nullopt);
    // Without a runtime folder (sudo, a service, ssh without a session) the locks still go
    // to a folder nobody else can write to, never straight into a world-writable one.
    ScopedUmask open_umask(0);
    const fs::path fallback = panel_lock_folder();
    EXPECT_TRUE(is_users_fallback(fallback)) << fallback;
    EXPECT_TRUE(private_folder(fallback));

    const fs::path own = fs::temp_directory_path() / ("torvane_runtime_" + std::to_string(std::random_device{}()));
    fs::create_directory(own);
    ::chmod(own.c_str(), 0700);
    runtime.put(own.string());
    EXPECT_EQ(panel_lock_folder(), own / "torvane");
    EXPECT_TRUE(private_folder(own / "torvane")) << "made private whatever the umask";
    chosen.put("/some/where");
    EXPECT_EQ(panel_lock_folder(), fs::path("/some/where")) << "the chosen folder still comes first";
    fs::remove_all(own);
}

// Only a folder nobody else can write to keeps other users from planting files; any doubt
// about the runtime folder and the user's fallback folder is used, as where there is none.
TEST(PanelLockFolder, ARuntimeFolderThatIsNotTheUsersAloneIsNotUsed) {
    ScopedEnv chosen("TORVANE_LOCK_DIR", std::nullopt);
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    const fs::path base = fs::temp_directory_path() / ("torvane_runtime_" + std::to_string(std::random_device{}()));
    fs::create_directories(base / "open");
    fs::create_directories(base / "group");
    fs::create_directories(base / "private");
    ::chmod((base / "open").c_str(), 0777);
    ::chmod((base / "group").c_str(), 0750);
    ::chmod((base / "private").c_str(), 0700);
    { std::ofstream((base / "file").string()).put('x'); }
    std::vector<std::string> refused = {"", "relative/dir", (base / "open").string(), (base / "group").string(),
                                        (base / "missing").string(), (base / "file").string()};
    if (::geteuid() == 0) {
        fs::create_directories(base / "others");
        ::chmod((base / "others").c_str(), 0700);
        ASSERT_EQ(::chown((base / "others").c_str(), 65534, 65534), 0);
        refused.push_back((base / "others").string());
    }
    for (const std::string& dir : refused) {
        runtime.put(dir);
        EXPECT_TRUE(is_users_fallback(panel_lock_folder())) << dir << " gave " << panel_lock_folder();
    }
    runtime.put((base / "private").string());
    EXPECT_EQ(panel_lock_folder(), base / "private" / "torvane");
    fs::remove_all(base);
}

// What another local user, or a mishap, may leave where the user's own lock folder goes:
// each is refused by name, never used (another user's folder or one open to others would
// let them hold or take every lock).
TEST(PanelLockFolder, TheUsersFolderIsMadePrivateAndAnythingElseInItsPlaceIsRefusedByName) {
    const TempFolder base("torvane_lockdir_");
    {
        ScopedUmask open_umask(0);
        lock_file::prepare_system_folder(base.path() / "fresh");
        EXPECT_TRUE(private_folder(base.path() / "fresh"));
        lock_file::prepare_system_folder(base.path() / "fresh");  // there already: fine
    }
    fs::create_directory(base.path() / "elsewhere");
    ::chmod((base.path() / "elsewhere").c_str(), 0700);
    fs::create_directory_symlink(base.path() / "elsewhere", base.path() / "link");
    { std::ofstream((base.path() / "file").string()).put('x'); }
    fs::create_directory(base.path() / "open");
    ::chmod((base.path() / "open").c_str(), 0777);
    fs::create_directory(base.path() / "group");
    ::chmod((base.path() / "group").c_str(), 0770);
    struct Case {
        const char* name;
        std::string says;
    };
    std::vector<Case> cases = {
        {"link", "is not a folder (a symbolic link stands there)"},
        {"file", "is not a folder (something else stands there)"},
        {"open", "is open to other users (mode 777); it must be 700"},
        {"group", "is open to other users (mode 770); it must be 700"},
    };
    if (::geteuid() == 0) {
        fs::create_directory(base.path() / "others");
        ::chmod((base.path() / "others").c_str(), 0700);
        ASSERT_EQ(::chown((base.path() / "others").c_str(), 65534, 65534), 0);
        cases.push_back({"others", "belongs to another user (uid 65534)"});
    }
    for (const Case& c : cases) {
        const fs::path folder = base.path() / c.name;
        try {
            lock_file::prepare_system_folder(folder);
            ADD_FAILURE() << c.name << " was taken";
        } catch (const IoError& e) {
            EXPECT_EQ(std::string(e.what()), "the lock folder '" + folder.string() + "' " + c.says);
        }
    }
    EXPECT_EQ(fs::status(base.path() / "open").permissions() & fs::perms::all, fs::perms::all) << "nothing was changed";
}

TEST_F(PanelLockTest, ALockFileIsTheUsersAloneWhateverTheUmask) {
    ScopedUmask open_umask(0);
    const auto lock = PanelLock::try_take(folder(), "path:/dev/hidraw5");
    ASSERT_NE(lock, nullptr);
    struct stat st{};
    ASSERT_EQ(::stat(lock->file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A readable lock file that another user made (in a folder the cockpit shares through
// TORVANE_LOCK_DIR) is one that user can hold for ever: it is refused by name instead.
TEST_F(PanelLockTest, ALockFileOfAnotherUserIsRefusedByName) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    fs::create_directories(dir_ / "locks");
    const fs::path file = dir_ / "locks" / panel_lock_file_name("serial:4098:BB37:C3");
    { std::ofstream(file.string()).put('\n'); }
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    try {
        PanelLock::try_take(folder(), "serial:4098:BB37:C3");
        ADD_FAILURE() << "another user's lock file was taken";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "the lock file '" + file.string() + "' belongs to another user (uid 65534)");
    }
}

TEST_F(PanelLockTest, TheUsersProgramsMeetInItsOwnFolderAndAKilledHoldersLockGoes) {
    chosen_.reset();
    ScopedEnv chosen("TORVANE_LOCK_DIR", std::nullopt);
    fs::create_directories(dir_ / "runtime");
    ::chmod((dir_ / "runtime").c_str(), 0700);
    ScopedEnv runtime("XDG_RUNTIME_DIR", (dir_ / "runtime").string());

    pid_t holder = -1;
    ASSERT_EQ(child_tries("serial:4098:BB3F:B2", false, &holder), TOOK);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "runtime" / "torvane" / panel_lock_file_name("serial:4098:BB3F:B2")));
    EXPECT_EQ(PanelLock::try_take(folder(), "serial:4098:BB3F:B2"), nullptr);
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    children_.clear();
    EXPECT_NE(PanelLock::try_take(folder(), "serial:4098:BB3F:B2"), nullptr);
}

}  // namespace
}  // namespace torvane::testing
