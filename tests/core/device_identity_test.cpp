// SPDX-License-Identifier: MIT
// The panels' short labels and the current device identity.
#include <gtest/gtest.h>

#include "core/device_identity.hpp"
#include "core/device_table.hpp"
#include "core/errors.hpp"

namespace torvane {
namespace {

// The table covers each of the twelve supported product ids, then ids outside it. Those fall back
// to "PID " plus the id in upper-case hex, padded to at least four digits: 0xFF gives "PID 00FF",
// while 0x1BB37 has five digits and keeps all five.
TEST(DeviceLabel, EverySupportedPanelAndUnknownIds) {
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {0xBB35, "PFP3N CPT"}, {0xBB39, "PFP3N OBS"}, {0xBB3D, "PFP3N FO"}, {0xBB36, "MCDU CPT"},
        {0xBB3A, "MCDU OBS"},  {0xBB3E, "MCDU FO"},   {0xBB37, "PFP7 CPT"}, {0xBB3B, "PFP7 OBS"},
        {0xBB3F, "PFP7 FO"},   {0xBB38, "PFP4 CPT"},  {0xBB3C, "PFP4 OBS"}, {0xBB40, "PFP4 FO"},
        {0xFF, "PID 00FF"},    {0, "PID 0000"},       {0xBB41, "PID BB41"}, {0x1BB37, "PID 1BB37"},
    };
    // std::hex makes a failure print the id in hex, so it can be matched to its row above.
    for (const auto& [pid, label] : cases) EXPECT_EQ(pfp_device_label(pid), label) << std::hex << pid;
}

// One row per panel carries both labels and the destination bytes: a row whose parts
// belong to different panels would drive one model with another's display commands.
TEST(DeviceTable, EachRowNamesOnePanelInBothLabelsAndItsModelsDestination) {
    const std::vector<std::pair<std::string_view, std::string_view>> model_dest = {
        {"PFP3N", "31BB"}, {"MCDU", "32BB"}, {"PFP7", "33BB"}, {"PFP4", "34BB"}};
    for (const DeviceChoice& row : DEVICE_CHOICES) {
        // The full label is taken to be a model name, one space, then a seat word; the model is
        // everything before the first space.
        const std::string_view model = row.label.substr(0, row.label.find(' '));
        EXPECT_TRUE(row.short_label.starts_with(std::string(model) + " ")) << row.label;
        const std::string_view seat = row.label.substr(model.size() + 1);
        // Any seat other than "Captain" or "Observer" is counted as the first officer's, so the
        // short label must then end with FO.
        const std::string_view short_seat = seat == "Captain" ? "CPT" : seat == "Observer" ? "OBS" : "FO";
        EXPECT_TRUE(row.short_label.ends_with(short_seat)) << row.label;
        bool model_known = false;
        // model_known shows whether the row's model is listed at all. Without it, a row of an
        // unlisted model would pass with its destination never checked.
        for (const auto& [m, dest] : model_dest)
            if (m == model) {
                model_known = true;
                EXPECT_EQ(row.dest_id, dest) << row.label;
            }
        EXPECT_TRUE(model_known) << row.label;
        // Pointer equality demands this very row back. If two rows shared a product id, at least
        // one of them would fail here.
        EXPECT_EQ(device_choice_by_pid(row.product_id), &row);
        EXPECT_EQ(pfp_device_label(row.product_id), row.short_label);
    }
    // 0xBB41, one past the highest table id, must find no row.
    EXPECT_EQ(device_choice_by_pid(0xBB41), nullptr);
}

// set stores the product id and the destination together and derives the label from the product id
// alone. The label therefore changes with the second call: BB3D gives "PFP3N FO", then BB37 gives
// "PFP7 CPT".
TEST(DeviceIdentity, SetTogetherAndLabelFollowsTheProductId) {
    DeviceIdentity device;
    device.set(0xBB3D, DestId{0x34, 0xBB});
    EXPECT_EQ(device.product_id.load(), 0xBB3D);
    EXPECT_EQ(device.dest.load(), (DestId{0x34, 0xBB}));
    EXPECT_EQ(device.label.load(), "PFP3N FO");
    device.set(0xBB37, DestId{0x33, 0xBB});
    EXPECT_EQ(device.label.load(), "PFP7 CPT");
}

TEST(DestId, TextInBothDirections) {
    // Parsing takes exactly four hex digits in either case. dest_id_text writes upper case and
    // keeps leading zeros, so {0x0A, 0x01} gives "0A01".
    EXPECT_EQ(parse_dest_id("31BB"), (DestId{0x31, 0xBB}));
    EXPECT_EQ(parse_dest_id("34bb"), (DestId{0x34, 0xBB}));
    EXPECT_EQ(dest_id_text(DestId{0x32, 0xBB}), "32BB");
    EXPECT_EQ(dest_id_text(DestId{0x0A, 0x01}), "0A01");
    // Each of these throws InvalidValueError: empty text, three or five digits, non-hex letters,
    // an inner blank, or a "0x" prefix.
    for (const char* bad : {"", "31B", "31BBB", "ZZZZ", "31 B", "0x31"}) EXPECT_THROW(parse_dest_id(bad), InvalidValueError) << bad;
}

}  // namespace
}  // namespace torvane
