// SPDX-License-Identifier: MIT
#pragma once
// A panel belongs to one program at a time. Before a run opens a panel it takes an
// operating-system lock named after the panel; the lock lives as long as the object, and
// the system drops it when the holding process ends in any way (a crash, SIGKILL), so a
// dead program never keeps a panel. On Linux and macOS the lock files sit in a folder of the
// user's alone (mode 700), so no other user can plant a file that stops a lock or holds it;
// a lock file that another user owns is refused by name. On Windows they sit in one folder
// of the computer's, as the panel is open to every user logged in. A lock that cannot be
// taken for any reason means the panel is not free: two programs driving one panel send
// every key twice.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

// One holder's lock; made and dropped on one thread at a time (the bridge thread, or the
// window thread for a quick look). No field changes after construction.
class PanelLock {
public:
    // Takes the lock named `panel_name` (any text: a HID path or a serial number) in
    // `folder` (panel_lock_folder) without waiting; nullptr when another holder has it,
    // also one in this process. Throws IoError when the lock folder or file cannot be made
    // or opened, or when something other than a regular file (a FIFO, a link, a folder)
    // has the file's name. Never blocks, whatever has been put in the folder.
    static std::unique_ptr<PanelLock> try_take(const std::filesystem::path& folder, std::string_view panel_name);
    // The same for a lock file of the given name in `folder` (other things that belong to
    // one program at a time, such as a settings file).
    static std::unique_ptr<PanelLock> try_take_file(const std::filesystem::path& folder, const std::string& file_name);
    ~PanelLock();
    PanelLock(const PanelLock&) = delete;
    PanelLock& operator=(const PanelLock&) = delete;

    const std::filesystem::path& file() const { return file_; }

private:
    PanelLock(std::filesystem::path file, std::intptr_t handle) : file_(std::move(file)), handle_(handle) {}
    std::filesystem::path file_;
    std::intptr_t handle_;
};

// The lock folder: `chosen` when given (a session built with a folder of its own, as tests
// do), else $TORVANE_LOCK_DIR when set (tests, or a cockpit that wants one folder for all
// its programs: taken as it is), else the system's (lock_file::system_folder), made when
// missing and checked. Asked afresh at each use: the system's folders may come and go while
// the program runs. Throws IoError when the system's folder cannot be made or is not safe.
std::filesystem::path panel_lock_folder(const std::optional<std::filesystem::path>& chosen = std::nullopt);
// "torvane-panel-<16 hex digits>.lock": a hash of the name, so any path or serial number
// gives a valid file name of a fixed length.
std::string panel_lock_file_name(std::string_view panel_name);
// 16 lower-case hexadecimal digits of a 64-bit FNV-1a hash of the name: a file name part
// of fixed length for any text.
std::string name_hash(std::string_view name);

// The operating system's part: one file per system.
namespace lock_file {
// Where the locks go when nothing is chosen. Linux and macOS: a folder of this user alone,
// where every program of the user meets: "torvane" in the login session's runtime folder
// ($XDG_RUNTIME_DIR, else /run/user/<uid>) where that is the user's and closed to others,
// else "torvane-<uid>" in /run/lock or /tmp. Windows: one folder under ProgramData.
std::filesystem::path system_folder();
// Makes `folder` (system_folder) when missing. On Linux and macOS it must then be a real
// folder of this user with mode 700: anything else (a link, another user's folder, one open
// to others) is refused with an IoError that names it, as whoever put it there could block
// or take this user's locks.
void prepare_system_folder(const std::filesystem::path& folder);
// An exclusive lock on `file`, created when missing (private to this user); nullopt when
// another holder has it. Throws IoError on any other failure, without waiting: something
// other than a regular file at the name, or (Linux, macOS) a file of another user.
std::optional<std::intptr_t> take(const std::filesystem::path& file);
void release(std::intptr_t handle);
}  // namespace lock_file

}  // namespace torvane
