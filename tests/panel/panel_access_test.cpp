// SPDX-License-Identifier: MIT
// A panel that cannot be opened for lack of permission: recognised, and reported once in
// plain words with the udev rule rather than as a bare error at every retry.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/errors.hpp"
#include "log_capture.hpp"
#include "panel/hid_device.hpp"
#include "panel/panel_access.hpp"

namespace torvane::testing {
namespace {

// EACCES or EPERM count as a permission failure whatever the text. Otherwise the text decides,
// matching either the POSIX or the Windows wording. A missing file, a busy device and an empty
// text with errno 0 do not count.
TEST(PanelAccess, PermissionFailuresAreRecognisedByErrnoOrHidapiText) {
    struct Case {
        int err;
        const char* text;
        bool denied;
    };
    const Case cases[] = {
        {EACCES, "", true},
        {EPERM, "open failed", true},
        {0, "Failed to open a device with path '/dev/hidraw3': Permission denied", true},
        {0, "hid_open_path: (CreateFile) Access is denied.", true},
        {ENOENT, "Failed to open a device with path '/dev/hidraw9': No such file or directory", false},
        {EBUSY, "Device or resource busy", false},
        {0, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(open_denied_for_permission(c.err, c.text), c.denied) << c.err << " " << c.text;
}

// All calls in a test go through one PanelAccessReport, which keeps track of the path it has
// already explained; the capture collects the status lines.
class OpenFailureLog : public ::testing::Test {
protected:
    PanelAccessReport report;
    StatusLog status;
    LogCapture log{status, false};
    const HidAccessDeniedError denied{"no permission to open HID device /dev/hidraw3: Permission denied"};
};

// Five failures on one path give one line, which carries the hint; the retries stay silent unless
// debug logging is on.
TEST_F(OpenFailureLog, PermissionFailureIsExplainedOnceAndNamesTheUdevRule) {
    for (int retry = 0; retry < 5; ++retry) report.log_open_failure(status, "/dev/hidraw3", denied);
    EXPECT_EQ(log.count("[HID] no permission to open the CDU (/dev/hidraw3): "), 1);
    EXPECT_TRUE(log.contains(std::string(panel_access_hint())));
    EXPECT_FALSE(log.contains("could not open the CDU")) << "no bare error for a permission failure";
    EXPECT_EQ(log.lines().size(), 1u) << "the retries are quiet outside debug logging";
}

// The hint differs by platform; only a hint that mentions udev must name the installed rule file.
TEST(PanelAccessHint, NamesWhatToDo) {
    const std::string hint(panel_access_hint());
    EXPECT_GT(hint.size(), 40u);
    // On Linux the fix is the project's udev rule, by the name the package installs.
    if (hint.find("udev") != std::string::npos) {
        EXPECT_NE(hint.find("60-torvane-winctrl.rules"), std::string::npos);
    }
}

// With debug on, the first failure is still explained in full, and each retry adds a shorter
// still-no-permission line.
TEST_F(OpenFailureLog, RetriesShowAtDebugLevel) {
    status.set_debug(true);
    for (int retry = 0; retry < 3; ++retry) report.log_open_failure(status, "/dev/hidraw3", denied);
    EXPECT_EQ(log.count("[HID] no permission to open the CDU"), 1);
    EXPECT_EQ(log.count("[HID] still no permission to open the CDU: IOError: "), 2);
}

// note_opened() clears that memory, so the same path is explained again; a different path gets its
// own explanation.
TEST_F(OpenFailureLog, ExplainedAgainAfterASuccessfulOpenOrForAnotherDevice) {
    report.log_open_failure(status, "/dev/hidraw3", denied);
    report.note_opened();
    report.log_open_failure(status, "/dev/hidraw3", denied);
    report.log_open_failure(status, "/dev/hidraw4", denied);
    EXPECT_EQ(log.count("[HID] no permission to open the CDU (/dev/hidraw3)"), 2);
    EXPECT_EQ(log.count("[HID] no permission to open the CDU (/dev/hidraw4)"), 1);
}

// Other failures are logged on every retry and do not count as an explanation, so a later
// permission failure still gets its one line.
TEST_F(OpenFailureLog, OtherOpenFailuresKeepTheirLineEveryTime) {
    const IoError gone("cannot open HID device /dev/hidraw3: No such file or directory");
    report.log_open_failure(status, "/dev/hidraw3", gone);
    report.log_open_failure(status, "/dev/hidraw3", gone);
    EXPECT_EQ(log.count("[HID] could not open the CDU: IOError: cannot open HID device /dev/hidraw3: No such file"), 2);
    report.log_open_failure(status, "/dev/hidraw3", denied);
    EXPECT_EQ(log.count("[HID] no permission to open the CDU"), 1);
}

}  // namespace
}  // namespace torvane::testing
