// SPDX-License-Identifier: MIT
// Reading the settings at the start of a run: defaults, validation messages, and what the
// run's shared values end up holding.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "log_capture.hpp"
#include "settings_fixture.hpp"

namespace torvane {
namespace {

using testing::load_and_start_run;

using testing::LogCapture;
using testing::SettingsFileTest;

// Expected lists every value a run ends with after loading. Its initialisers are the defaults, so
// a case names only what its file changes.
struct Expected {
    std::string host = "127.0.0.1";
    int port = 10747;
    // The default product id pairs with the default destination 33BB and the label "PFP7 CPT".
    std::uint16_t pid = 0xBB37;
    DestId dest{0x33, 0xBB};
    std::string label = "PFP7 CPT";
    // 1 is what atc_key_value_to_altn gives for the default ATC_KEY, "ALTN".
    int atc_altn_user = 1;
    char cdu = 'L';
    // 16 is the default brightness step. The cases below show file values being clamped into
    // 0..23.
    int step = 16;
};

struct LoadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    Expected expected;
    // With debug logging off, only problems are logged, so a file that loads cleanly leaves this
    // list empty.
    std::vector<std::string> messages;  // every line logged with debug logging off
};

// Names the case in test listings (the default would print the struct's bytes).
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// SettingsFileTest supplies session, write_file and the file path. Adding WithParamInterface runs
// each LoadCase on a fresh fixture.
class LoadConfig : public SettingsFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadConfig, ValuesAndMessages) {
    const auto& c = GetParam();
    // A nullopt file writes nothing, so the load finds no file.
    if (c.file) write_file(*c.file);
    // Start from values unlike every default, so that a default really has to be stored.
    session.runtime_config.set_cdu_atc_altn(0);
    // Each value set here differs from its default, so a case that expects the default proves that
    // loading overwrote it.
    session.runtime_config.set_active_cdu("R");
    session.runtime_config.set_brightness_step(3);
    // A different panel is set beforehand, so the product id, the destination and the label must
    // all be replaced by the load.
    session.device.set(0xBB40, DestId{0x34, 0xBB});

    // The capture starts before loading so that every message of the load is caught.
    LogCapture capture(session.status, /*debug=*/false);
    // load_and_start_run returns the connection settings and also stores values into
    // session.device and session.runtime_config; both are checked below.
    const SimulatorConfig config = load_and_start_run(session);

    const Expected& e = c.expected;
    EXPECT_EQ(config.host, e.host);
    EXPECT_EQ(config.port, e.port);
    // The vendor id is fixed and is never read from the file.
    EXPECT_EQ(config.vendor_id, 0x4098);
    EXPECT_EQ(config.product_id, e.pid);
    EXPECT_EQ(session.device.product_id.load(), e.pid);
    EXPECT_EQ(session.device.dest.load(), e.dest);
    EXPECT_EQ(session.device.label.load(), e.label);
    EXPECT_EQ(session.runtime_config.get_cdu_atc_altn_user(), e.atc_altn_user);
    EXPECT_EQ(session.runtime_config.get_active_cdu(), e.cdu);
    EXPECT_EQ(session.runtime_config.get_brightness_step(), e.step);
    // The whole list is compared, so any extra line logged fails the case.
    EXPECT_EQ(capture.lines(), c.messages);
}

// with starts from the defaults and applies one lambda of changes, so a case lists only where it
// departs from them.
Expected with(auto change) {
    Expected e;
    change(e);
    return e;
}

// An invalid DID, ATC_KEY or ACTIVE_CDU is echoed in upper case, while an invalid BRIGHTNESS,
// host, port or PID is echoed as written. An out-of-range brightness is clamped silently, but a
// brightness that is not a whole number is rejected with a message. Reader problems carry the file
// name and line number and come before value problems.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadConfig,
    ::testing::Values(
        LoadCase{"NoFileGivesDefaultsSilently", std::nullopt, {}, {}},
        LoadCase{"EmptyFile", "", {}, {}},
        LoadCase{"AllValuesRead",
                 "[PSX]\nhost =  sim.local  \nport = 10749\n[FMC]\nPID = BB3D\nDID = 34bb\nATC_KEY = atc\n"
                 "ACTIVE_CDU = r\nBRIGHTNESS = 5\n",
                 with([](Expected& e) {
                     e.host = "sim.local";
                     e.port = 10749;
                     e.pid = 0xBB3D;
                     e.dest = {0x34, 0xBB};
                     // The label follows the product id, not the destination: BB3D gives "PFP3N
                     // FO" here even though the destination read is 34BB.
                     e.label = "PFP3N FO";
                     // ATC_KEY = atc gives 0, as atc_key_value_to_altn does for "ATC".
                     e.atc_altn_user = 0;
                     e.cdu = 'R';
                     e.step = 5;
                 }),
                 {}},
        LoadCase{"DidWithPrefix", "[FMC]\nDID = 0x31bb\n", with([](Expected& e) { e.dest = {0x31, 0xBB}; }), {}},
        LoadCase{"DidTooShort", "[FMC]\nDID = 31B\n", {}, {"[CONFIG] invalid FMC DID='31B'; using 33BB"}},
        LoadCase{"DidEmpty", "[FMC]\nDID =\n", {}, {"[CONFIG] invalid FMC DID=''; using 33BB"}},
        LoadCase{"DidNotHex", "[FMC]\nDID = zzzz\n", {}, {"[CONFIG] invalid FMC DID='ZZZZ'; using 33BB"}},
        LoadCase{"AtcKeyBlanksAndCase", "[FMC]\nATC_KEY =  altn \n", {}, {}},
        LoadCase{"AtcKeyInvalid", "[FMC]\nATC_KEY = alt\n", {}, {"[CONFIG] invalid FMC ATC_KEY='ALT'; using ALTN"}},
        LoadCase{"AtcKeyEmpty", "[FMC]\nATC_KEY =\n", {}, {"[CONFIG] invalid FMC ATC_KEY=''; using ALTN"}},
        LoadCase{"ActiveCduLowerCase", "[FMC]\nACTIVE_CDU = c\n", with([](Expected& e) { e.cdu = 'C'; }), {}},
        LoadCase{"ActiveCduInvalid", "[FMC]\nACTIVE_CDU = X\n", {}, {"[CONFIG] invalid FMC ACTIVE_CDU='X'; using L"}},
        LoadCase{"InlineCommentBelongsToValue", "[FMC]\nACTIVE_CDU = R ; seat\n", {},
                 {"[CONFIG] invalid FMC ACTIVE_CDU='R ; SEAT'; using L"}},
        LoadCase{"BrightnessClampedHigh", "[FMC]\nBRIGHTNESS = 99\n", with([](Expected& e) { e.step = 23; }), {}},
        LoadCase{"BrightnessClampedLow", "[FMC]\nBRIGHTNESS = -5\n", with([](Expected& e) { e.step = 0; }), {}},
        LoadCase{"BrightnessHuge", "[FMC]\nBRIGHTNESS = 99999999999999999999999\n",
                 with([](Expected& e) { e.step = 23; }), {}},
        LoadCase{"BrightnessNotWhole", "[FMC]\nBRIGHTNESS = abc\n", {},
                 {"[CONFIG] invalid FMC BRIGHTNESS='abc'; using 16"}},
        LoadCase{"BrightnessFraction", "[FMC]\nBRIGHTNESS = 7.5\n", {},
                 {"[CONFIG] invalid FMC BRIGHTNESS='7.5'; using 16"}},
        LoadCase{"HostDottedDecimal", "[PSX]\nhost = 192.168.1.20\n", with([](Expected& e) { e.host = "192.168.1.20"; }),
                 {}},
        LoadCase{"HostOctalNotRead", "[PSX]\nhost = 010.000.000.001\n", {},
                 {"[CONFIG] invalid PSX host='010.000.000.001': an IPv4 address has no leading zeros; using 127.0.0.1"}},
        LoadCase{"HostHexNotRead", "[PSX]\nhost = 0x7f.1\n", {},
                 {"[CONFIG] invalid PSX host='0x7f.1': an IPv4 address is decimal, not hexadecimal; using 127.0.0.1"}},
        LoadCase{"HostNotAName", "[PSX]\nhost = psx pc\n", {},
                 {"[CONFIG] invalid PSX host='psx pc': not a valid computer name; using 127.0.0.1"}},
        LoadCase{"HostEmpty", "[PSX]\nhost =\n", {},
                 {"[CONFIG] invalid PSX host=''; using 127.0.0.1"}},
        LoadCase{"PortNotWhole", "[PSX]\nport = abc\n", {}, {"[CONFIG] invalid PSX port='abc'; using 10747"}},
        LoadCase{"PortOutOfRange", "[PSX]\nport = 70000\n", {}, {"[CONFIG] invalid PSX port='70000'; using 10747"}},
        LoadCase{"PortZero", "[PSX]\nport = 0\n", {}, {"[CONFIG] invalid PSX port='0'; using 10747"}},
        LoadCase{"PortHighestAllowed", "[PSX]\nport = 65535\n", with([](Expected& e) { e.port = 65535; }), {}},
        LoadCase{"PidNotHex", "[FMC]\nPID = xyz\n", {}, {"[CONFIG] invalid FMC PID='xyz'; using BB37"}},
        LoadCase{"PidTooLarge", "[FMC]\nPID = 1BB37\n", {}, {"[CONFIG] invalid FMC PID='1BB37'; using BB37"}},
        LoadCase{"PidWithPrefixAnyCase", "[FMC]\nPID = 0xbb39\n",
                 with([](Expected& e) {
                     // The "0x" prefix is accepted in either case, and the label follows the new
                     // product id.
                     e.pid = 0xBB39;
                     e.label = "PFP3N OBS";
                 }),
                 {}},
        LoadCase{"PidOutsideTableKeptWithGenericLabel", "[FMC]\nPID = ff\n",
                 with([](Expected& e) {
                     // A product id outside the table is kept with the generic label, and the
                     // destination stays at its default.
                     e.pid = 0xFF;
                     e.label = "PID 00FF";
                 }),
                 {}},
        LoadCase{"SectionNamesAreCaseSensitive", "[fmc]\nACTIVE_CDU = R\n[psx]\nport = 1\n", {}, {}},
        LoadCase{"KeyNamesAnyCaseAndColon", "[PSX]\nPORT: 2000\n[FMC]\nactive_cdu: c\n",
                 with([](Expected& e) {
                     // A ':' separator and any case of key name work here exactly as in the
                     // reader.
                     e.port = 2000;
                     e.cdu = 'C';
                 }),
                 {}},
        LoadCase{"DuplicateKeyLoggedFirstWins", "[FMC]\nACTIVE_CDU = C\nACTIVE_CDU = R\n",
                 with([](Expected& e) { e.cdu = 'C'; }),
                 {"[CONFIG] torvane.ini line 3: duplicate key 'ACTIVE_CDU' in [FMC]; using the first value"}},
        LoadCase{"ReaderProblemsThenValueProblems", "port = 1\n[PSX]\nport = x\nnonsense\n",
                 {},
                 {"[CONFIG] torvane.ini line 1: key 'port' stands before any section header; ignored",
                  "[CONFIG] torvane.ini line 4: 'nonsense' is not a section header, a key or a comment; ignored",
                  "[CONFIG] invalid PSX port='x'; using 10747"}}),
    [](const auto& info) { return std::string(info.param.name); });

class LoadConfigFile : public SettingsFileTest {};

// With debug on, seven summary lines follow in a fixed order and show the values actually stored.
// BRIGHTNESS 30 appears as 23, the PID is written in lower-case hex with "0x", and DID "0X32bb"
// appears as 32BB.
TEST_F(LoadConfigFile, SevenDebugLinesInOrder) {
    write_file("[PSX]\nhost = 10.1.1.1\nport = 10748\n[FMC]\nPID = BB3A\nDID = 0X32bb\nATC_KEY = ATC\n"
               "ACTIVE_CDU = C\nBRIGHTNESS = 30\n");
    LogCapture capture(session.status, /*debug=*/true);
    load_and_start_run(session);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "[CONFIG] PSX 10.1.1.1:10748",
                                   "[CONFIG] FMC VID=0x4098 PID=0xbb3a DID=32BB",
                                   "[CONFIG] FMC ATC_KEY=ATC",
                                   "[CONFIG] FMC ACTIVE_CDU=C",
                                   "[CONFIG] FMC BRIGHTNESS=23",
                                   "[CONFIG] Display control: direct HID",
                                   "[CONFIG] LED/backlight control: direct HID",
                               }));
}

TEST_F(LoadConfigFile, DebugLinesShowTheReplacementAfterAnInvalidValue) {
    write_file("[FMC]\nDID = 3\nATC_KEY = x\n");
    LogCapture capture(session.status, /*debug=*/true);
    load_and_start_run(session);
    const auto lines = capture.lines();
    // There are two warnings followed by the seven summary lines, which makes nine. Index 2 is the
    // PSX summary line, so the FMC lines sit at 3 and 4.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "[CONFIG] invalid FMC DID='3'; using 33BB");
    EXPECT_EQ(lines[1], "[CONFIG] invalid FMC ATC_KEY='X'; using ALTN");
    // The summary shows the replacement values, not the rejected text.
    EXPECT_EQ(lines[3], "[CONFIG] FMC VID=0x4098 PID=0xbb37 DID=33BB");
    EXPECT_EQ(lines[4], "[CONFIG] FMC ATC_KEY=ALTN");
}

// A value read from the file must leave brightness_changed false. By contrast, set_brightness_step
// with its default argument marks the step as changed.
TEST_F(LoadConfigFile, LoadingDoesNotMarkTheBacklightAsChangedByTheUser) {
    write_file("[FMC]\nBRIGHTNESS = 4\n");
    load_and_start_run(session);
    EXPECT_EQ(session.runtime_config.get_brightness_step(), 4);
    EXPECT_FALSE(session.runtime_config.brightness_changed());
}

TEST_F(LoadConfigFile, UnreadableFileIsLoggedAndDefaultsUsed) {
    // A directory at the file's path makes reading fail. The active CDU set to R before the load
    // must come back as L, which shows the defaults are stored rather than left alone.
    std::filesystem::create_directory(file_);  // a folder where the file should be
    session.runtime_config.set_active_cdu("R");
    LogCapture capture(session.status, /*debug=*/false);
    const SimulatorConfig config = load_and_start_run(session);
    EXPECT_EQ(config.port, 10747);
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'L');
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    // Only the start and the end are checked, because the middle carries the system's own error
    // text.
    EXPECT_TRUE(lines[0].starts_with("[CONFIG] cannot read torvane.ini: IOError: ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("; using defaults")) << lines[0];
}

// "ALTN" in any case, with blanks around it, gives 1; anything else, including empty or absent
// text, gives 0. Going the other way, only 1 gives "ALTN".
TEST(AtcKeyConversion, TextToNumberAndBack) {
    EXPECT_EQ(atc_key_value_to_altn("ALTN"), 1);
    EXPECT_EQ(atc_key_value_to_altn("  altn\t"), 1);
    EXPECT_EQ(atc_key_value_to_altn("ATC"), 0);
    EXPECT_EQ(atc_key_value_to_altn("ALTN2"), 0);
    EXPECT_EQ(atc_key_value_to_altn(""), 0);
    EXPECT_EQ(atc_key_value_to_altn(std::nullopt), 0);
    EXPECT_EQ(atc_altn_to_ini_value(1), "ALTN");
    EXPECT_EQ(atc_altn_to_ini_value(0), "ATC");
    EXPECT_EQ(atc_altn_to_ini_value(2), "ATC");
    EXPECT_EQ(atc_altn_to_ini_value(-1), "ATC");
}

}  // namespace
}  // namespace torvane
