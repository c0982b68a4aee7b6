// SPDX-License-Identifier: MIT
#include "panel/panel_access.hpp"

#include <cerrno>

#include "core/errors.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "core/thread_annotations.hpp"
#include "panel/hid_device.hpp"

namespace torvane {

namespace {

Mutex reported_m;
std::string reported_path GUARDED_BY(reported_m);  // the path whose permission failure was logged in full
bool reported GUARDED_BY(reported_m) = false;

}  // namespace

bool open_denied_for_permission(int open_errno, std::string_view hid_error_text) {
    if (open_errno == EACCES || open_errno == EPERM) return true;
    return text::icontains(hid_error_text, "permission denied") || text::icontains(hid_error_text, "access is denied") ||
           text::icontains(hid_error_text, "not permitted");
}

void log_panel_open_failure(const std::string& path, const std::exception& error) {
    if (dynamic_cast<const HidAccessDeniedError*>(&error) == nullptr) {
        {
            MutexLock lk(reported_m);
            reported = false;
        }
        log("[HID] could not open the CDU: " + describe(error));
        return;
    }
    bool first;
    {
        MutexLock lk(reported_m);
        first = !reported || reported_path != path;
        reported = true;
        reported_path = path;
    }
    if (first) {
        log("[HID] no permission to open the CDU (" + path + "): " + std::string(panel_access_hint()));
    } else {
        log_debug("[HID] still no permission to open the CDU: " + describe(error));
    }
}

void note_panel_opened() {
    MutexLock lk(reported_m);
    reported = false;
}

}  // namespace torvane
