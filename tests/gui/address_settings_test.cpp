// SPDX-License-Identifier: MIT
// The simulator's address in the settings panel: the fields show the values in use, a bad
// value is named and nothing is saved, a good one is saved into [PSX] with every other
// line of the file kept byte for byte and handed on at once to whoever follows the settings
// (a run's link does).
#include <gmock/gmock.h>

#include "gui_fixture.hpp"

namespace torvane::testing {
namespace {

// Tests the settings panel's host and port fields against a CRLF ini that has comments, a host
// with trailing spaces and an unspaced port line, so that a save can be checked byte for byte.
// SetUp writes that file, builds the window and subscribes to the session's settings, recording
// each simulator_address change as a "set_simulator_address host:port" string. Bad input is
// table-driven: each case must show its message in the error fill, leave the file as written,
// record no change and log a not-saved line. Good input must rewrite only the two [PSX] lines,
// record one change and log a saved line.
const std::string SETTINGS =
    "; my cockpit\r\n"
    "[PSX]\r\n"
    "host = 127.0.0.1   \r\n"
    "# the sim's port\r\n"
    "port=10747\r\n"
    "\r\n"
    "[FMC]\r\n"
    "PID = BB37\r\n"
    "DID = 33BB\r\n";

class AddressSettingsTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        write_ini(SETTINGS);
        make_gui();
        gui().set_psx_sender(link_);
        // Lets the window finish what it queued while being built, before the first click.
        QCoreApplication::processEvents();
        // Only simulator_address changes are recorded, so any other kind of settings change leaves
        // address_calls empty.
        following_ = session_->settings.subscribe([this](SettingsChange change, const SettingsValues& now) {
            if (change == SettingsChange::simulator_address)
                handed_on_.push_back("set_simulator_address " + now.simulator.host + ":" +
                                     std::to_string(now.simulator.port));
        });
    }
    void TearDown() override {
        // Dropped before GuiFixture::TearDown destroys the session whose settings hold this
        // subscription.
        following_.reset();
        GuiFixture::TearDown();
    }
    void open_settings() {
        // (436, 25) lies inside the menu button region 422..446 × 10..40, and (300, 117) lies
        // inside the menu's Settings row.
        click(436, 25);
        click(300, 117);
        ASSERT_TRUE(gui().settings().is_open());
    }
    QLineEdit& host() { return *gui().settings().address_editor().host_edit(); }
    QLineEdit& port() { return *gui().settings().address_editor().port_edit(); }
    // selectAll first, so the typed keys replace the field's whole text instead of inserting at
    // the cursor.
    void type(QLineEdit& field, const QString& text) {
        field.selectAll();
        QTest::keyClicks(&field, text);
    }
    void click_save() {
        // Fails the test if the save region is not recorded, as happens while the device list
        // covers the fields.
        ASSERT_TRUE(gui().regions().find(region::ADDRESS_SAVE));
        const Rect r = *gui().regions().find(region::ADDRESS_SAVE);
        click((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }
    // The addresses handed on, as a run's link takes them.
    std::vector<std::string> address_calls() const { return handed_on_; }

    std::vector<std::string> handed_on_;
    SettingsModel::Subscription following_;
};

TEST_F(AddressSettingsTest, FieldsShowTheAddressInUseBesideThePanelModel) {
    open_settings();
    ASSERT_TRUE(host().isVisible());
    ASSERT_TRUE(port().isVisible());
    EXPECT_EQ(host().text().toStdString(), "127.0.0.1");
    EXPECT_EQ(port().text().toStdString(), "10747");
    // The host region spans 140..390 × 144..172, and the widget's 251 × 29 is x2 − x1 + 1 by y2 −
    // y1 + 1, so the edit covers the region including both edges.
    EXPECT_EQ(*gui().settings().host_field(), (Rect{140, 144, 390, 172}));
    EXPECT_EQ(host().geometry(), QRect(140, 144, 251, 29)) << "the field lies where the panel draws it";
    EXPECT_TRUE(scene().find_text("Host"));
    EXPECT_TRUE(scene().find_text("Port"));
    EXPECT_TRUE(scene().find_text("Save"));
    EXPECT_TRUE(scene().find_text("PFP7 Captain")) << "the panel model stays in its field";
}

TEST_F(AddressSettingsTest, FieldsAreHiddenWhereTheyWouldCoverSomething) {
    open_settings();
    // Clicking the same point again at the next step closes the list and shows the fields again.
    click(200, 111);  // the device list opens over them
    ASSERT_TRUE(gui().settings().device_list_open());
    EXPECT_FALSE(host().isVisible());
    EXPECT_FALSE(port().isVisible());
    // While the list is open the save region is not recorded either, so no click can reach Save.
    EXPECT_FALSE(gui().regions().find(region::ADDRESS_SAVE));
    click(200, 111);
    EXPECT_TRUE(host().isVisible());
    // A click outside the settings panel closes it, and both fields are hidden with it.
    click(20, 340);  // outside the panel: it closes
    ASSERT_FALSE(gui().settings().is_open());
    EXPECT_FALSE(host().isVisible());
    EXPECT_FALSE(port().isVisible());
}

struct BadInput {
    const char* name;
    const char* host;
    const char* port;
    const char* message;
};

// Makes gtest print a case by its name in failure output, instead of the struct's raw bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class BadAddress : public AddressSettingsTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadAddress, IsNamedAndNotSaved) {
    const BadInput& c = GetParam();
    open_settings();
    type(host(), c.host);
    type(port(), c.port);
    click_save();
    // The message is both returned by the settings panel and drawn in the scene with the error
    // fill.
    EXPECT_EQ(gui().settings().address_message(), c.message);
    EXPECT_TRUE(gui().settings().address_message_is_error());
    const auto shown = scene().find_text(c.message);
    ASSERT_TRUE(shown) << "the message is not in the panel";
    EXPECT_EQ(shown->fill, "#A32020");
    // The file must still be exactly the CRLF text from SetUp: a rejected save writes nothing.
    EXPECT_EQ(read_ini(), SETTINGS) << "the file changed";
    EXPECT_TRUE(address_calls().empty()) << "the link was told";
    refresh();
    EXPECT_THAT(gui().log_view().lines(), ::testing::Contains(std::string("[CONFIG] simulator address not saved: ") + c.message));
}

// The three port cases share one message: 70000 is above 65535, 0 is below 1, and "10 747" has a
// space. The host cases cover a blank host, an octet above 255, leading zeros, hex, too few parts
// and a name containing a space.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadAddress,
    ::testing::Values(BadInput{"PortTooLarge", "127.0.0.1", "70000", "Port: enter a whole number from 1 to 65535"},
                      BadInput{"PortZero", "127.0.0.1", "0", "Port: enter a whole number from 1 to 65535"},
                      BadInput{"PortNotANumber", "127.0.0.1", "10 747", "Port: enter a whole number from 1 to 65535"},
                      BadInput{"HostEmpty", "  ", "10747", "Host: enter the simulator computer's name or IPv4 address"},
                      BadInput{"HostBadAddress", "192.168.1.300", "10747",
                               "Host: each number of an IPv4 address is 0 to 255"},
                      // The C library would read these as 8.0.0.1 and 127.0.0.1.
                      BadInput{"HostOctal", "010.000.000.001", "10747", "Host: an IPv4 address has no leading zeros"},
                      BadInput{"HostHex", "0x7f.1", "10747", "Host: an IPv4 address is decimal, not hexadecimal"},
                      BadInput{"HostThreeParts", "127.1", "10747",
                               "Host: an IPv4 address has four parts (192.168.1.20)"},
                      BadInput{"HostWithSpace", "psx pc", "10747", "Host: not a valid computer name"}));

TEST_F(AddressSettingsTest, AGoodAddressIsSavedLineByLineAndTheLinkReconnectsAtOnce) {
    open_settings();
    // The spaces around the host are trimmed before saving, as both the expected file and the
    // field's text show.
    type(host(), " psx-pc.local ");
    type(port(), "10748");
    click_save();
    EXPECT_EQ(gui().settings().address_message(), "Saved: connecting to psx-pc.local:10748");
    EXPECT_FALSE(gui().settings().address_message_is_error());
    std::string expected = SETTINGS;
    expected.replace(expected.find("host = 127.0.0.1   "), 19, "host = psx-pc.local");
    // The unspaced line comes back in the "key = value" form.
    expected.replace(expected.find("port=10747"), 10, "port = 10748");
#if !defined(_WIN32)
    // The save writes the system's own line ends throughout.
    for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.replace(at, 2, "\n");
#endif
    // On Windows the CRLF endings stay. Elsewhere every CRLF in the expected text has become LF,
    // including on lines the save did not change.
    EXPECT_EQ(read_ini(), expected);
    // Exactly one change is recorded, and it carries the trimmed host.
    EXPECT_EQ(address_calls(), (std::vector<std::string>{"set_simulator_address psx-pc.local:10748"}));
    EXPECT_EQ(host().text().toStdString(), "psx-pc.local");
    refresh();
    EXPECT_THAT(gui().log_view().lines(), ::testing::Contains("[CONFIG] PSX host=psx-pc.local port=10748 saved to torvane.ini"));
}

TEST_F(AddressSettingsTest, EnterInAFieldSaves) {
    open_settings();
    type(port(), "10800");
    QTest::keyClick(&port(), Qt::Key_Return);
    EXPECT_EQ(address_calls(), (std::vector<std::string>{"set_simulator_address 127.0.0.1:10800"}));
    EXPECT_NE(read_ini().find("port = 10800"), std::string::npos);
}

TEST_F(AddressSettingsTest, WithoutASettingsFileTheDefaultsAreShownAndTheFileIsMade) {
    std::filesystem::remove(dir_ / "torvane.ini");
    open_settings();
    EXPECT_EQ(host().text().toStdString(), "127.0.0.1");
    EXPECT_EQ(port().text().toStdString(), "10747");
    type(host(), "10.0.0.7");
    click_save();
    EXPECT_NE(read_ini().find("[PSX]\nhost = 10.0.0.7\n"), std::string::npos) << read_ini();
    EXPECT_NE(read_ini().find("port = 10747"), std::string::npos) << read_ini();
}

}  // namespace
}  // namespace torvane::testing
