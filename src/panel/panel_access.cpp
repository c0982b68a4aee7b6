// SPDX-License-Identifier: MIT
#include "panel/panel_access.hpp"

#include <cerrno>

#include "core/errors.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "core/thread_annotations.hpp"
#include "panel/hid_device.hpp"

namespace torvane {

// Permission is denied when errno says so, or else when the HID error text contains one of three
// phrases; any other failure gives false.
bool open_denied_for_permission(int open_errno, std::string_view hid_error_text) {
    if (open_errno == EACCES || open_errno == EPERM) return true;
    return text::icontains(hid_error_text, "permission denied") || text::icontains(hid_error_text, "access is denied") ||
           text::icontains(hid_error_text, "not permitted");
}

void PanelAccessReport::log_open_failure(StatusLog& status, const std::string& path, const std::exception& error) {
    // Any failure other than a denied permission clears the reported flag, so a later denial gets
    // the full hint again.
    if (dynamic_cast<const HidAccessDeniedError*>(&error) == nullptr) {
        {
            MutexLock lk(lock_);
            reported_ = false;
        }
        status.log("[HID] could not open the CDU: " + describe(error));
        return;
    }
    bool first;
    {
        MutexLock lk(lock_);
        // The long hint is logged once per path: on a new path, or after a non-permission failure
        // or a successful open; repeats go to the debug log.
        first = !reported_ || reported_path_ != path;
        reported_ = true;
        reported_path_ = path;
    }
    if (first) {
        status.log("[HID] no permission to open the CDU (" + path + "): " + std::string(panel_access_hint()));
    } else {
        status.log_debug("[HID] still no permission to open the CDU: " + describe(error));
    }
}

// A successful open rearms the full permission message for the next denial.
void PanelAccessReport::note_opened() {
    MutexLock lk(lock_);
    reported_ = false;
}

}  // namespace torvane
