#pragma once
// A panel belongs to one program at a time. Before a run opens a panel it takes an
// operating-system lock named after the panel; the lock lives as long as the object, and
// the system drops it when the holding process ends in any way (a crash, SIGKILL), so a
// dead program never keeps a panel. The lock files sit in one folder shared by every user
// of the computer, so two users' programs see each other's panels too.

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
    // Takes the lock named `panel_name` (any text: a HID path or a serial number) without
    // waiting; nullptr when another holder has it, also one in this process. Throws
    // IoError when the lock folder or file cannot be made or opened.
    static std::unique_ptr<PanelLock> try_take(std::string_view panel_name);
    ~PanelLock();
    PanelLock(const PanelLock&) = delete;
    PanelLock& operator=(const PanelLock&) = delete;

    const std::filesystem::path& file() const { return file_; }

private:
    PanelLock(std::filesystem::path file, std::intptr_t handle) : file_(std::move(file)), handle_(handle) {}
    std::filesystem::path file_;
    std::intptr_t handle_;
};

// The lock folder: $TORVANE_LOCK_DIR when set (tests, or a cockpit that wants its own),
// else the system's folder for such locks.
std::filesystem::path panel_lock_folder();
// A folder that comes before both (tests); nullopt removes it.
void set_panel_lock_folder(std::optional<std::filesystem::path> folder);
// "torvane-panel-<16 hex digits>.lock": a hash of the name, so any path or serial number
// gives a valid file name of a fixed length.
std::string panel_lock_file_name(std::string_view panel_name);

// The operating system's part: one file per system.
namespace lock_file {
// The folder every user can create lock files in.
std::filesystem::path system_folder();
// An exclusive lock on `file`, created when missing; nullopt when another holder has it.
// Throws IoError on any other failure.
std::optional<std::intptr_t> take(const std::filesystem::path& file);
void release(std::intptr_t handle);
}  // namespace lock_file

}  // namespace torvane
