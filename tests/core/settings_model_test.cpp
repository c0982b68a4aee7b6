// SPDX-License-Identifier: MIT
// The session's settings: what loading finds, what each change keeps when the file takes it
// and when it does not, and who hears of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/errors.hpp"
#include "core/settings_model.hpp"
#include "log_capture.hpp"
#include "settings_fixture.hpp"

namespace torvane {
namespace {

using testing::LogCapture;
using testing::SettingsFileTest;

class SettingsModelTest : public SettingsFileTest {
protected:
    // A read-only file: every save is refused, the file stays readable.
    void make_file_read_only() { std::filesystem::permissions(file_, std::filesystem::perms::owner_read); }
    void make_file_writable() {
        std::filesystem::permissions(file_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // The file's text with the system's line ends read as "\n" (a save writes the system's own).
    std::string file_lines() const {
        std::string text = file_text();
        std::erase(text, '\r');
        return text;
    }
    // Each change the listener heard, in order.
    std::vector<SettingsChange> heard;
    SettingsModel::Subscription listen() {
        return session.settings.subscribe([this](SettingsChange change, const SettingsValues&) { heard.push_back(change); });
    }
};

// The supervisor keeps only supported panels and the settings panel shows any id: the model
// holds the file's id as written, supported or not; whether the file names a panel at all is
// what tells a first start from a mistake.
TEST_F(SettingsModelTest, PanelAsTheFileNamesIt) {
    struct Case {
        const char* file;
        std::optional<std::uint16_t> panel;
        bool named;
    };
    const Case cases[] = {
        {"[FMC]\nPID = bb3d\n", 0xBB3D, true},
        {"[FMC]\nPID=0x00FF\n", 0x00FF, true},
        {"[FMC]\nPID=BB3A\nPID=BB35\n", 0xBB3A, true},  // a duplicate key is a problem line, not a hidden PID
        {"[FMC]\nPID=-1\n", std::nullopt, true},
        {"[FMC]\nPID=1BB37\n", std::nullopt, true},
        {"[FMC]\nDID=33BB\n", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const Case& c : cases) {
        write_file(c.file);
        (void)session.settings.load();
        EXPECT_EQ(session.settings.values().panel, c.panel) << c.file;
        EXPECT_EQ(session.settings.values().panel_named, c.named) << c.file;
    }
    std::filesystem::remove(file_);
    std::filesystem::create_directory(file_);  // a file that cannot be read: a problem to show, not a first start
    const std::vector<std::string> lines = session.settings.load();
    EXPECT_EQ(session.settings.values().panel, std::nullopt);
    EXPECT_TRUE(session.settings.values().panel_named);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("[CONFIG] cannot read torvane.ini: IOError: ")) << lines[0];
}

TEST_F(SettingsModelTest, LoadReturnsItsLinesAndLogsNothingItself) {
    write_file("[PSX]\nport = 0\n[GUI]\nMINI_ON_TOP = sometimes\nFULL_X = -30\nFULL_Y = far\n");
    LogCapture capture(session.status, /*debug=*/true);
    const std::vector<std::string> lines = session.settings.load();
    EXPECT_EQ(lines, (std::vector<std::string>{"[CONFIG] invalid PSX port='0'; using 10747",
                                               "[CONFIG] invalid GUI MINI_ON_TOP='sometimes'; using 1"}));
    EXPECT_TRUE(capture.lines().empty());
    const SettingsValues values = session.settings.values();
    EXPECT_EQ(values.simulator.port, 10747);
    EXPECT_TRUE(values.mini_on_top);
    EXPECT_EQ(values.window, (WindowPositions{-30, std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(SettingsModelTest, MiniOnTopIsOnUnlessTheFileSaysOff) {
    const struct {
        const char* file;
        bool on;
    } cases[] = {{"", true}, {"[GUI]\nMINI_ON_TOP = 0\n", false}, {"[GUI]\nMINI_ON_TOP = off\n", false},
                 {"[GUI]\nMINI_ON_TOP = No\n", false}, {"[GUI]\nMINI_ON_TOP = 1\n", true},
                 {"[GUI]\nmini_on_top = yes\n", true}, {"[FMC]\nMINI_ON_TOP = 0\n", true}};
    for (const auto& c : cases) {
        write_file(c.file);
        (void)session.settings.load();
        EXPECT_EQ(session.settings.values().mini_on_top, c.on) << c.file;
    }
}

TEST_F(SettingsModelTest, MiniOnTopIsSavedBesideTheUsersLines) {
    write_file("; mine\n[GUI]\nFULL_X = 5\n");
    (void)session.settings.load();
    const auto subscription = listen();
    LogCapture capture(session.status, /*debug=*/false);
    session.settings.set_mini_on_top(false);
    EXPECT_EQ(file_lines(), "; mine\n[GUI]\nFULL_X = 5\nMINI_ON_TOP = 0\n");
    EXPECT_FALSE(session.settings.values().mini_on_top);
    EXPECT_EQ(heard, (std::vector<SettingsChange>{SettingsChange::mini_on_top}));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[CONFIG] GUI MINI_ON_TOP=0 saved to torvane.ini"}));
    (void)session.settings.load();  // the next start
    EXPECT_FALSE(session.settings.values().mini_on_top);
}

TEST_F(SettingsModelTest, AnAddressIsTakenOnlyOnceTheFileHasIt) {
    write_file("[PSX]\nhost = 10.0.0.1\nport = 10747\n");
    (void)session.settings.load();
    const auto subscription = listen();
    LogCapture capture(session.status, /*debug=*/false);

    const AddressSaveResult refused = session.settings.set_simulator_address("10.0.0.2", "70000");
    EXPECT_EQ(refused.outcome, AddressSaveResult::Outcome::refused);
    EXPECT_FALSE(refused.message.empty());
    EXPECT_EQ(session.settings.values().simulator, (SimulatorEndpoint{"10.0.0.1", 10747}));

    make_file_read_only();
    const AddressSaveResult unwritten = session.settings.set_simulator_address("10.0.0.2", "10748");
    EXPECT_EQ(unwritten.outcome, AddressSaveResult::Outcome::not_written);
    EXPECT_EQ(unwritten.message, "Not saved: the settings file cannot be written");
    EXPECT_EQ(session.settings.values().simulator, (SimulatorEndpoint{"10.0.0.1", 10747}));
    EXPECT_TRUE(heard.empty()) << "an address that was not saved was handed on";

    make_file_writable();
    const AddressSaveResult saved = session.settings.set_simulator_address(" 10.0.0.2 ", "10748");
    EXPECT_EQ(saved.outcome, AddressSaveResult::Outcome::saved);
    EXPECT_EQ(saved.message, "Saved: connecting to 10.0.0.2:10748");
    EXPECT_EQ(session.settings.values().simulator, (SimulatorEndpoint{"10.0.0.2", 10748}));
    EXPECT_EQ(file_lines(), "[PSX]\nhost = 10.0.0.2\nport = 10748\n");
    EXPECT_EQ(heard, (std::vector<SettingsChange>{SettingsChange::simulator_address}));

    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with("[CONFIG] simulator address not saved: ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("[CONFIG] failed to save the simulator address: IOError: ")) << lines[1];
    EXPECT_EQ(lines[2], "[CONFIG] PSX host=10.0.0.2 port=10748 saved to torvane.ini");
}

// Values the user changed stand for the rest of the process even when the file refuses
// them: the next run drives the chosen panel with the chosen CDU and backlight.
TEST_F(SettingsModelTest, ChangesTheFileRefusesStillStandForThisProcess) {
    const std::string file = "[FMC]\nPID = BB37\nDID = 33BB\nACTIVE_CDU = L\nBRIGHTNESS = 16\nATC_KEY = ALTN\n";
    write_file(file);
    (void)session.settings.load();
    make_file_read_only();
    LogCapture capture(session.status, /*debug=*/false);

    EXPECT_TRUE(session.settings.choose_panel(0xBB40, DestId{0x34, 0xBB}).has_value());
    session.settings.set_run_state('R', 3);
    session.settings.set_atc_key(0);

    const SettingsValues values = session.settings.values();
    EXPECT_EQ(values.panel, 0xBB40);
    EXPECT_EQ(values.dest, (DestId{0x34, 0xBB}));
    EXPECT_EQ(values.active_cdu, 'R');
    EXPECT_EQ(values.brightness_step, 3);
    EXPECT_EQ(values.atc_altn, 0);
    const SimulatorConfig run = load_config(session);
    EXPECT_EQ(run.product_id, 0xBB40);
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'R');
    EXPECT_EQ(session.runtime_config.get_brightness_step(), 3);
    EXPECT_EQ(session.runtime_config.get_cdu_atc_altn_user(), 0);
    EXPECT_EQ(file_text(), file);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("[CONFIG] failed to save runtime settings: IOError: ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("[CONFIG] failed to save ATC_KEY: IOError: ")) << lines[1];
}

TEST_F(SettingsModelTest, AnEndedSubscriptionHearsNothing) {
    (void)session.settings.load();
    int calls = 0;
    auto subscription = session.settings.subscribe([&calls](SettingsChange, const SettingsValues&) { ++calls; });
    session.settings.set_run_state('C', 10);
    EXPECT_EQ(calls, 1);
    SettingsModel::Subscription moved = std::move(subscription);
    session.settings.set_run_state('L', 10);
    EXPECT_EQ(calls, 2);
    moved.reset();
    session.settings.set_run_state('R', 10);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace torvane
