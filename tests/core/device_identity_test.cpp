// SPDX-License-Identifier: MIT
// The panels' short labels and the current device identity.
#include <gtest/gtest.h>

#include "core/device_identity.hpp"
#include "core/errors.hpp"

namespace torvane {
namespace {

TEST(DeviceLabel, EverySupportedPanelAndUnknownIds) {
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0xBB35, "PFP3N CPT"}, {0xBB39, "PFP3N OBS"}, {0xBB3D, "PFP3N FO"}, {0xBB36, "MCDU CPT"},
        {0xBB3A, "MCDU OBS"},  {0xBB3E, "MCDU FO"},   {0xBB37, "PFP7 CPT"}, {0xBB3B, "PFP7 OBS"},
        {0xBB3F, "PFP7 FO"},   {0xBB38, "PFP4 CPT"},  {0xBB3C, "PFP4 OBS"}, {0xBB40, "PFP4 FO"},
        {0xFF, "PID 00FF"},    {0, "PID 0000"},       {0xBB41, "PID BB41"}, {0x1BB37, "PID 1BB37"},
    };
    for (const auto& [pid, label] : cases) EXPECT_EQ(pfp_device_label(pid), label) << std::hex << pid;
}

TEST(DeviceIdentity, SetTogetherAndLabelFollowsTheProductId) {
    set_device_identity(0xBB3D, DestId{0x34, 0xBB});
    EXPECT_EQ(PFP_PRODUCT_ID.load(), 0xBB3D);
    EXPECT_EQ(PFP_DEST.load(), (DestId{0x34, 0xBB}));
    EXPECT_EQ(PFP_DEVICE_LABEL.load(), "PFP3N FO");
    set_device_identity(0xBB37, DestId{0x33, 0xBB});
    EXPECT_EQ(PFP_DEVICE_LABEL.load(), "PFP7 CPT");
}

TEST(DestId, TextInBothDirections) {
    EXPECT_EQ(parse_dest_id("31BB"), (DestId{0x31, 0xBB}));
    EXPECT_EQ(parse_dest_id("34bb"), (DestId{0x34, 0xBB}));
    EXPECT_EQ(dest_id_text(DestId{0x32, 0xBB}), "32BB");
    EXPECT_EQ(dest_id_text(DestId{0x0A, 0x01}), "0A01");
    for (const char* bad : {"", "31B", "31BBB", "ZZZZ", "31 B", "0x31"}) EXPECT_THROW(parse_dest_id(bad), InvalidValueError) << bad;
}

}  // namespace
}  // namespace torvane
