// SPDX-License-Identifier: MIT
// What the settings panel accepts as the simulator's address.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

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
        {"0x7f.1", "10747", false, "", 0},
        {"010.000.000.001", "10747", false, "", 0},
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
    // Refused rows leave host_after and port_after as "" and 0, because those fields are compared
    // only for usable rows.
    for (const AddressCase& c : cases) {
        const SimulatorAddressCheck check = check_simulator_address(c.host, c.port);
        // A check counts as usable exactly when problem is empty. The message prints the problem
        // text, so an unexpected refusal shows its reason.
        EXPECT_EQ(!check.problem, c.usable) << "'" << c.host << "' '" << c.port << "': " << check.problem.value_or("");
        if (c.usable) {
            EXPECT_EQ(check.host, c.host_after);
            EXPECT_EQ(check.port, c.port_after);
        }
    }
}

// When both fields are wrong, only the host's problem is reported: "" with "0" names the host. The
// port's problem appears only once the host passes, as with "psx" and "70000". Each message is
// prefixed "Host: " or "Port: ".
TEST(SimulatorAddress, NamesWhatIsWrongHostFirst) {
    EXPECT_EQ(check_simulator_address("", "0").problem, "Host: enter the simulator computer's name or IPv4 address");
    EXPECT_EQ(check_simulator_address("10.0.0.256", "x").problem,
              "Host: each number of an IPv4 address is 0 to 255");
    EXPECT_EQ(check_simulator_address("a b", "1").problem, "Host: not a valid computer name");
    EXPECT_EQ(check_simulator_address("psx", "70000").problem, "Port: enter a whole number from 1 to 65535");
    // Name lengths are bounded both as a whole and per label. A 254-character host and a single
    // 64-character label are refused, while a 63-character label passes.
    EXPECT_EQ(check_simulator_address(std::string(254, 'a'), "1").problem, "Host: not a valid computer name");
    EXPECT_EQ(check_simulator_address(std::string(64, 'a'), "1").problem, "Host: not a valid computer name");
    EXPECT_FALSE(check_simulator_address(std::string(63, 'a'), "1").problem);
}

// What the link may pass to the C library, which reads "010" as octal, "0x7f" as hexadecimal
// and "127.1" as 127.0.0.1: only plain dotted decimal is a number; anything else that could
// be read as one is refused, whatever its other labels; names stay names.
struct HostCase {
    const char* host;
    SimulatorHost::Form form;
    std::array<std::uint8_t, 4> address;  // when an IPv4 address
    const char* problem;                  // when refused
};

TEST(SimulatorAddress, OnlyPlainDottedDecimalIsANumberAndOtherNumbersAreRefused) {
    using Form = SimulatorHost::Form;
    const char* const DECIMAL = "an IPv4 address is decimal, not hexadecimal";
    const char* const FOUR = "an IPv4 address has four parts (192.168.1.20)";
    const char* const RANGE = "each number of an IPv4 address is 0 to 255";
    const char* const ZEROS = "an IPv4 address has no leading zeros";
    // This reason applies when the last label is plain decimal but an earlier one is not a number,
    // as in "psx.1" and "a b.1". Such a host is neither a valid address nor a valid name.
    const char* const NAME_NUMBER = "neither an IPv4 address nor a computer name";
    // These problem texts lack the "Host: " prefix that check_simulator_address puts in front of
    // the same wording.
    const HostCase cases[] = {
        {"127.0.0.1", Form::ipv4_address, {127, 0, 0, 1}, ""},
        {"0.0.0.0", Form::ipv4_address, {0, 0, 0, 0}, ""},
        {"10.0.0.100", Form::ipv4_address, {10, 0, 0, 100}, ""},
        {"255.255.255.255", Form::ipv4_address, {255, 255, 255, 255}, ""},
        {"010.000.000.001", Form::refused, {}, ZEROS},
        {"10.0.0.01", Form::refused, {}, ZEROS},
        {"0x7f.1", Form::refused, {}, DECIMAL},
        {"0x7f000001", Form::refused, {}, DECIMAL},
        {"1.2.3.0X", Form::refused, {}, DECIMAL},
        {"psx.0xff", Form::refused, {}, DECIMAL},
        {"1.2.3", Form::refused, {}, FOUR},
        {"127.1", Form::refused, {}, FOUR},
        {"2130706433", Form::refused, {}, FOUR},
        {"1.2.3.4.5", Form::refused, {}, FOUR},
        {"192.168..1", Form::refused, {}, FOUR},
        {".1.2.3", Form::refused, {}, FOUR},
        {"256.1.1.1", Form::refused, {}, RANGE},
        {"1.1.1.1000", Form::refused, {}, RANGE},
        {"psx.1", Form::refused, {}, NAME_NUMBER},
        {"a b.1", Form::refused, {}, NAME_NUMBER},
        {"psx-host", Form::name, {}, ""},
        {"psx.local", Form::name, {}, ""},
        {"0x7f.psx", Form::name, {}, ""},
        {"1.2.3.4a", Form::name, {}, ""},
        {"10747-sim", Form::name, {}, ""},
        {"psx_pc", Form::refused, {}, "not a valid computer name"},
        {"psx.", Form::refused, {}, "not a valid computer name"},
        {"", Form::refused, {}, "enter the simulator computer's name or IPv4 address"},
    };
    for (const HostCase& c : cases) {
        const SimulatorHost host = classify_simulator_host(c.host);
        EXPECT_EQ(host.form, c.form) << "'" << c.host << "': " << host.problem;
        // The problem is compared on every row, so accepted hosts, names and addresses alike, must
        // report an empty string.
        EXPECT_EQ(host.problem, c.problem) << "'" << c.host << "'";
        // Only ipv4_address rows carry an address. The others leave it value-initialised to zeros,
        // so it is not compared for them.
        if (c.form == Form::ipv4_address) {
            EXPECT_EQ(host.address, c.address) << "'" << c.host << "'";
        }
    }
}

}  // namespace
}  // namespace torvane
