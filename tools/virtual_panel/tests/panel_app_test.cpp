// SPDX-License-Identifier: MIT
// The Qt side: the display drawn with the uploaded glyphs, and the virtual_panel process
// run headless, driven through the hidapi stand-in and its control socket.

#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <QGuiApplication>
#include <QImage>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/display_renderer.hpp"
#include "core/display_commands.hpp"
#include "control/panel_control.hpp"
#include "report_builder.hpp"
#include "wire/unix_socket.hpp"

// Used by posix_spawn below to pass this process's environment to the child.
extern char** environ;

namespace torvane::vpanel {
namespace {

using namespace testing;
constexpr DestId PFP7{0x33, 0xBB};

// Creates one QGuiApplication before the first test and destroys it after the last, for the Qt
// rendering the tests use.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // These are static because QGuiApplication requires argc and argv to stay valid for its
        // whole lifetime.
        static int argc = 1;
        static char name[] = "panel_app_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
// Registered during static initialisation; gtest owns the environment from then on.
const auto* const qt_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Top-left pixel of glyph pixel (x, y) of the cell at row r, column c.
QRgb pixel(const QImage& image, int r, int c, int x, int y, int scale) {
    // Scales the unscaled position (margin plus cell offset plus glyph pixel) and masks off alpha.
    // For example, row 0, column 1, x 5, y 2 at scale 2 reads ((DISPLAY_MARGIN + GLYPH_WIDTH + 5)
    // * 2, (DISPLAY_MARGIN + 2) * 2).
    return image.pixel((DISPLAY_MARGIN + c * GLYPH_WIDTH + x) * scale, (DISPLAY_MARGIN + r * GLYPH_HEIGHT + y) * scale) &
           0xFFFFFF;
}

std::map<char32_t, GlyphBitmap> test_font() {
    std::map<char32_t, GlyphBitmap> font;
    // One test_glyph for each character in GLYPH_RECORD_ORDER.
    for (char32_t c : GLYPH_RECORD_ORDER) font[c] = test_glyph(c);
    return font;
}

TEST(DisplayRenderer, DrawsUploadedGlyphsInTheirColoursSizesAndInverse) {
    DisplayPicture p;
    p.display = blank_display();
    p.display[0] = Cell{U'A', 'g', false, false};
    p.display[1] = Cell{U'B', 'c', false, true};
    p.large = test_font();
    // The small font differs from the large one, so the test can tell which was used.
    for (auto& [c, g] : p.small = test_font()) g = GlyphBitmap{};
    p.display[2] = Cell{U'C', 'm', true, false};
    const int scale = 2;
    QImage image = render_display(p, scale);
    ASSERT_EQ(image.width(), (COLUMNS * GLYPH_WIDTH + 2 * DISPLAY_MARGIN) * scale);
    ASSERT_EQ(image.height(), (ROWS * GLYPH_HEIGHT + 2 * DISPLAY_MARGIN) * scale);

    EXPECT_EQ(pixel(image, 0, 0, 5, 2, scale), 0x3DFF00u);   // glyph frame of A, green
    EXPECT_EQ(pixel(image, 0, 0, 10, 10, scale), 0x000000u);  // inside the frame: dark
    EXPECT_EQ(pixel(image, 0, 1, 5, 2, scale), 0x000000u);   // inverse B: glyph dark...
    EXPECT_EQ(pixel(image, 0, 1, 10, 10, scale), 0x00FFFFu); // ...on a cyan cell
    EXPECT_EQ(pixel(image, 0, 2, 5, 2, scale), 0x000000u);   // small C: the (empty) small glyph
    EXPECT_EQ(pixel(image, 1, 0, 5, 2, scale), 0x000000u);   // a space draws nothing

    // Backlight 128 scales the colours: green goes from 255 to about 128, and red from 0x3D to 61
    // * 128 / 255 = 30. Both checks allow ±2.
    p.screen_backlight = 128;
    QImage dim = render_display(p, 1);
    QColor green = QColor::fromRgb(pixel(dim, 0, 0, 5, 2, 1));
    EXPECT_NEAR(green.green(), 128, 2);
    EXPECT_NEAR(green.red(), 0x3D * 128 / 255, 2);

    p.plugged = false;
    QImage off = render_display(p, 1);
    // An unplugged display draws no glyph, so the cell pixel matches a background pixel at row 5,
    // column 5.
    EXPECT_EQ(pixel(off, 0, 0, 5, 2, 1), pixel(off, 5, 5, 0, 0, 1));  // nothing drawn
}

TEST(DisplayRenderer, CellsWithoutAGlyphAreOutlined) {
    DisplayPicture p;
    p.display = blank_display();
    p.display[0] = Cell{U'A', 'w', false, false};
    // With no fonts uploaded, a cell with a character is drawn as an outline, which lights more
    // than 20 of its pixels.
    QImage image = render_display(p, 1);  // no fonts uploaded
    int lit = 0;
    for (int y = 0; y < GLYPH_HEIGHT; ++y) {
        for (int x = 0; x < GLYPH_WIDTH; ++x) lit += pixel(image, 0, 0, x, y, 1) != 0;
    }
    EXPECT_GT(lit, 20);
}

// Fixture that runs the real virtual_panel binary headless on a private socket and connects a
// control client to it. The child's pid is kept for TearDown.
class HeadlessPanel : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vpanel-app-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        socket = dir + "/panel.sock";
        ::setenv("TORVANE_VIRTUAL_PANEL", socket.c_str(), 1);
        std::string exe = VIRTUAL_PANEL_EXE;
        std::vector<std::string> args = {exe, "--headless", "--no-stdin", "--socket", socket, "--pid", "BB37"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns 0 on success and stores the child's pid.
        ASSERT_EQ(posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        client = std::make_unique<VirtualPanelControl>(control_socket_path(socket));
        // The child needs time to start, so the control client retries the connection with a
        // larger value than in the in-process tests.
        ASSERT_TRUE(client->connect(20)) << "virtual_panel did not start";
    }
    void TearDown() override {
        client.reset();
        // SIGTERM, then waitpid to reap the child. This is skipped when child is -1 because a test
        // has already reaped it.
        if (child > 0) {
            ::kill(child, SIGTERM);
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        std::filesystem::remove_all(dir);
    }

    std::string dir, socket;
    pid_t child = -1;
    std::unique_ptr<VirtualPanelControl> client;
};

TEST_F(HeadlessPanel, ShowsWhatTheStandInWritesAndRendersItToPng) {
    hid_device_info* info = hid_enumerate(0x4098, 0);
    ASSERT_NE(info, nullptr);
    hid_device* dev = hid_open_path(info->path);
    hid_free_enumeration(info);
    ASSERT_NE(dev, nullptr);
    std::uint8_t counter = 0;
    auto write = [&](const std::vector<Report>& reports) {
        for (const Report& r : reports) ASSERT_EQ(hid_write(dev, r.data(), r.size()), static_cast<int>(r.size()));
    };
    write(flatten(startup_calls(PFP7, counter)));
    write(frame_reports(encode_frame(text_display({"A"}, 'g'))));
    write({light_message(PFP7, 5, 1)});
    EXPECT_EQ(client->stat("violations"), 0);
    EXPECT_EQ(client->leds().at("MSG"), 1);

    std::string png = dir + "/display.png";
    // The child writes the PNG at scale 2, and it is read back here with QImage.
    client->png(png, 2);
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), (COLUMNS * GLYPH_WIDTH + 2 * DISPLAY_MARGIN) * 2);
    EXPECT_EQ(pixel(image, 0, 0, 5, 2, 2), 0x3DFF00u);
    EXPECT_EQ(pixel(image, 0, 1, 5, 2, 2), 0x000000u);

    client->unplug();
    unsigned char buf[64];
    EXPECT_EQ(hid_read(dev, buf, sizeof buf), -1);
    hid_close(dev);
}

TEST_F(HeadlessPanel, QuitEndsTheProcessAndRemovesItsSockets) {
    EXPECT_TRUE(client->command("quit").ok);
    int status = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t done = 0;
    // Polls waitpid without blocking every 20 ms for up to 20 s. waitpid returns 0 while the child
    // is still running.
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(done, child);
    // Marks the child as reaped so that TearDown does not signal a pid that may be reused.
    child = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Quitting must remove both the panel socket and the control socket.
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_FALSE(std::filesystem::exists(control_socket_path(socket)));
}

}  // namespace
}  // namespace torvane::vpanel
