// SPDX-License-Identifier: MIT
// The real hidapi backend on this machine (no panel attached).
#include <gtest/gtest.h>

#include <string>

#include "core/constants.hpp"
#include "core/errors.hpp"
#include "panel/hid_device.hpp"

namespace torvane {
namespace {

TEST(HidapiBackend, EnumeratingTheVendorSucceeds) {
    std::vector<HidDeviceInfo> devices;
    try {
        devices = hidapi_backend().enumerate(WINCTRL_VENDOR_ID, 0);
    } catch (const IoError& e) {
        // hidapi's Windows backend needs cfgmgr32 functions of Windows 8 and later that Wine
        // does not have (CM_Get_Device_Interface_PropertyW); such a system cannot list HID
        // devices at all, and the failure must be this I/O error, never a crash.
        if (std::string(e.what()).find("resolve DLL functions") != std::string::npos)
            GTEST_SKIP() << "this system's HID layer cannot start: " << e.what();
        FAIL() << e.what();
    }
    for (const auto& d : devices) {
        EXPECT_EQ(d.vendor_id, WINCTRL_VENDOR_ID);
        EXPECT_FALSE(d.path.empty());
    }
}

TEST(HidapiBackend, OpeningABogusPathIsAnIoError) {
    try {
        hidapi_backend().open_path("/dev/torvane-no-such-hidraw");
        FAIL() << "opened a device that does not exist";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("/dev/torvane-no-such-hidraw"), std::string::npos);
    }
}

}  // namespace
}  // namespace torvane
