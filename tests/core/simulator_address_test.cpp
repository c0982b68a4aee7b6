// SPDX-License-Identifier: MIT
// What the settings panel accepts as the simulator's address.
#include <gtest/gtest.h>

#include "core/simulator_address.hpp"

namespace torvane {
namespace {

struct AddressCase {
    const char* host;
    const char* port;
    bool usable;
    const char* host_after;  // the trimmed host when usable
    int port_after;
};

TEST(SimulatorAddress, AcceptsNamesAndIpv4AddressesAndPortsFrom1To65535) {
    const AddressCase cases[] = {
        {"127.0.0.1", "10747", true, "127.0.0.1", 10747},
        {"  192.168.1.20 ", " 1 ", true, "192.168.1.20", 1},
        {"psx-pc", "65535", true, "psx-pc", 65535},
        {"PSX.cockpit.lan", "10747", true, "PSX.cockpit.lan", 10747},
        {"255.255.255.255", "80", true, "255.255.255.255", 80},
        {"0x7f.1", "10747", true, "0x7f.1", 10747},  // a name, as far as characters go
        {"", "10747", false, "", 0},
        {"192.168.1.300", "10747", false, "", 0},
        {"192.168.1", "10747", false, "", 0},
        {"192.168..1", "10747", false, "", 0},
        {"1.2.3.4.5", "10747", false, "", 0},
        {"psx pc", "10747", false, "", 0},
        {"-psx", "10747", false, "", 0},
        {"psx-", "10747", false, "", 0},
        {"psx..lan", "10747", false, "", 0},
        {"psx_pc", "10747", false, "", 0},
        {"psx.", "10747", false, "", 0},
        {"127.0.0.1", "0", false, "", 0},
        {"127.0.0.1", "65536", false, "", 0},
        {"127.0.0.1", "-1", false, "", 0},
        {"127.0.0.1", "", false, "", 0},
        {"127.0.0.1", "10747x", false, "", 0},
        {"127.0.0.1", "99999999999", false, "", 0},
    };
    for (const AddressCase& c : cases) {
        const SimulatorAddressCheck check = check_simulator_address(c.host, c.port);
        EXPECT_EQ(!check.problem, c.usable) << "'" << c.host << "' '" << c.port << "': " << check.problem.value_or("");
        if (c.usable) {
            EXPECT_EQ(check.host, c.host_after);
            EXPECT_EQ(check.port, c.port_after);
        }
    }
}

TEST(SimulatorAddress, NamesWhatIsWrongHostFirst) {
    EXPECT_EQ(check_simulator_address("", "0").problem, "Host: enter the simulator computer's name or IPv4 address");
    EXPECT_EQ(check_simulator_address("10.0.0.256", "x").problem,
              "Host: not a valid IPv4 address (such as 192.168.1.20)");
    EXPECT_EQ(check_simulator_address("a b", "1").problem, "Host: not a valid computer name");
    EXPECT_EQ(check_simulator_address("psx", "70000").problem, "Port: enter a whole number from 1 to 65535");
    EXPECT_EQ(check_simulator_address(std::string(254, 'a'), "1").problem, "Host: not a valid computer name");
    EXPECT_EQ(check_simulator_address(std::string(64, 'a'), "1").problem, "Host: not a valid computer name");
    EXPECT_FALSE(check_simulator_address(std::string(63, 'a'), "1").problem);
}

}  // namespace
}  // namespace torvane
