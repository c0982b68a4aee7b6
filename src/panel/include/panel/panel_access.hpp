// SPDX-License-Identifier: MIT
#pragma once
// A panel that cannot be opened for lack of permission: told apart from other open failures
// and reported once, in plain words with what to do, instead of a bare error at every
// retry of the supervisor.

#include <exception>
#include <string>
#include <string_view>

#include "core/status_log.hpp"
#include "core/thread_annotations.hpp"

namespace torvane {

// True when a failed hid_open_path was refused for lack of permission: the system's error
// number right after the call (EACCES, EPERM) or hidapi's error text saying so.
bool open_denied_for_permission(int open_errno, std::string_view hid_error_text);

// What the user can do about it on this system (panel_access_hint_<os>.cpp).
std::string_view panel_access_hint();

// What the runs of one session have said about failed opens of their panel, so that the
// supervisor's retries do not repeat it.
// Threads: the bridge thread (each run in turn); lock_ guards the fields.
class PanelAccessReport {
public:
    // Logs a failed open of the panel at path. A permission failure is written once, as
    //   "[HID] no permission to open the CDU ({path}): {hint}"
    // and then only at debug level while it keeps failing the same way; any other failure
    // is the line "[HID] could not open the CDU: {Kind: message}".
    void log_open_failure(StatusLog& status, const std::string& path, const std::exception& error) EXCLUDES(lock_);
    // A successful open: a later permission failure is reported in full again.
    void note_opened() EXCLUDES(lock_);

private:
    Mutex lock_;
    std::string reported_path_ GUARDED_BY(lock_);  // the path whose permission failure was logged in full
    bool reported_ GUARDED_BY(lock_) = false;
};

}  // namespace torvane
