// SPDX-License-Identifier: MIT
// Two sessions side by side in one process: two real bridge runs, each with its own
// settings file, in-memory panel and test simulator. Keys of one panel reach only its own
// simulator; rows, CDU switches and backlight of one unit never show on the other's panel,
// and each run saves to its own file and logs to its own session's log.
#include "bridge_fixture.hpp"

#include <gmock/gmock.h>

#include "eventually.hpp"
#include "panel/led_controller.hpp"

namespace torvane::testing {
namespace {

using ::testing::ElementsAre;

constexpr std::pair<int, int> EXEC{4, 0};

std::vector<std::string> key_lines(const PsxTestServer& server) {
    std::vector<std::string> out;
    for (const auto& t : server.texts())
        if (t.rfind("Qh", 0) == 0) out.push_back(t);
    return out;
}

// The second unit beside the fixture's: an MCDU First Officer on the right CDU, with a
// session, a settings file, a panel and a simulator of its own, run on a thread of its own.
class SecondUnit {
public:
    explicit SecondUnit(const std::filesystem::path& folder) : dir_(folder) {
        std::filesystem::create_directories(dir_);
        session.settings.set_file(dir_ / "torvane.ini");
        std::ofstream(session.settings.file()) << "[PSX]\nhost = 127.0.0.1\nport = " << server.port()
                                               << "\n\n[FMC]\nPID = BB3E\nDID = 32BB\nACTIVE_CDU = R\nBRIGHTNESS = 20\n";
        load_settings(session);
        panel = backend.plug(0xBB3E);
        BridgeRunOptions options{steady_timer_clock(), backend};
        options.display_sleep = [](double) {};
        options.welcome_seconds = 0.0;
        options.psx_connect_retry_delay = 0.2;
        run_ = std::thread([this, options] { bridge_main(session, stop_.get_token(), options); });
    }
    ~SecondUnit() {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void stop() {
        stop_.request_stop();
        if (run_.joinable()) run_.join();
    }

    void tap(std::pair<int, int> key) {
        panel->push_report(MemoryPanel::key_report({key}));
        panel->push_report(MemoryPanel::key_report({key}));
        panel->push_report(MemoryPanel::key_report({}));
    }
    vpanel::PanelDecoder decode() const {
        vpanel::PanelDecoder decoder(vpanel::DestId{0x32, 0xBB});
        decoder.begin_session();
        for (const auto& w : panel->written()) decoder.accept(w.bytes);
        return decoder;
    }

    SessionState session;
    LogCapture logs{session.status, true};
    PsxTestServer server;
    MemoryHidBackend backend;
    std::shared_ptr<MemoryPanel> panel;

private:
    std::filesystem::path dir_;
    StopSource stop_;
    std::thread run_;
};

class TwoSessionsTest : public BridgeFixture {
protected:
    static std::string padded(std::string s) {
        s.resize(24, ' ');
        return s;
    }
};

TEST_F(TwoSessionsTest, TwoRunsInOneProcessKeepTheirPanelsSimulatorsAndSettingsApart) {
    write_settings("PID = BB37\nDID = 33BB\nACTIVE_CDU = L\nBRIGHTNESS = 5\n");
    SecondUnit other(std::filesystem::temp_directory_path() /
                     ("torvane-bridge-second-" + std::to_string(::getpid())));
    ASSERT_TRUE(other.server.wait_for_lines(1, 10s)) << "the second run did not reach its simulator";
    start_run();

    // Each run logs to its own session's log.
    ASSERT_TRUE(other.logs.wait_for("[CONFIG] FMC VID=0x", 5000ms));
    EXPECT_TRUE(logs.contains("PID=0xbb37"));
    EXPECT_FALSE(logs.contains("PID=0xbb3e"));
    EXPECT_TRUE(other.logs.contains("PID=0xbb3e"));
    EXPECT_FALSE(other.logs.contains("PID=0xbb37"));

    // Each link announces its own panel.
    EXPECT_EQ(server.texts().front(), "clientName=Torvane Bridge - PFP7 CPT");
    EXPECT_EQ(other.server.texts().front(), "clientName=Torvane Bridge - MCDU FO");

    // A key goes to the simulator of its own panel, as a key of that unit's active CDU.
    tap(EXEC);
    ASSERT_TRUE(wait_received(1));
    other.tap(EXEC);
    ASSERT_TRUE(eventually([&] { return !key_lines(other.server).empty(); }));
    EXPECT_THAT(received(), ElementsAre("Qh401=40"));
    EXPECT_THAT(key_lines(other.server), ElementsAre("Qh403=40"));

    // Each panel shows its own simulator's active CDU, in its own backlight.
    server.send("Qs62=ALPHA\nQs90=NOT MINE\n");
    other.server.send("Qs62=NOT MINE\nQs90=BRAVO\n");
    ASSERT_TRUE(eventually([&] { return row_text(decode().display(), 0) == padded("ALPHA"); }));
    ASSERT_TRUE(eventually([&] { return row_text(other.decode().display(), 0) == padded("BRAVO"); }));
    EXPECT_EQ(decode().lights().screen_backlight, brightness_value_from_step(5));
    EXPECT_EQ(other.decode().lights().screen_backlight, brightness_value_from_step(20));

    // A CDU switch typed into one simulator's scratchpad moves that unit alone.
    server.send("Qs75=CDU-C\n");
    ASSERT_TRUE(eventually([&] { return session.runtime_config.get_active_cdu() == 'C'; }));
    EXPECT_EQ(other.session.runtime_config.get_active_cdu(), 'R');
    ASSERT_TRUE(wait_received(3)) << "the scratchpad the command was typed into is cleared";
    EXPECT_THAT(key_lines(other.server), ElementsAre("Qh403=40")) << "the other unit's scratchpad was cleared";

    // A later key of each panel still reaches its own simulator: here as a key of the CDU
    // the command switched to, there of the CDU it had. Both runs pace their key lines on the
    // real clock; a clock held still by hand would keep this second key queued for good.
    tap(EXEC);
    other.tap(EXEC);
    ASSERT_TRUE(wait_received(4)) << "the second key of the first unit was not sent";
    ASSERT_TRUE(eventually([&] { return key_lines(other.server).size() >= 2; }))
        << "the second key of the other unit was not sent";
    EXPECT_THAT(received(), ElementsAre("Qh401=40", "Qh401=39", "Qh401=-1", "Qh402=40"));
    EXPECT_THAT(key_lines(other.server), ElementsAre("Qh403=40", "Qh403=40"));

    // Each run saves its unit's state to its own settings file.
    other.stop();
    stop_run();
    const IniDocument mine = read_ini_file(session.settings.file()).document;
    const IniDocument theirs = read_ini_file(other.session.settings.file()).document;
    EXPECT_EQ(mine.get("FMC", "ACTIVE_CDU"), "C");
    EXPECT_EQ(mine.get("FMC", "BRIGHTNESS"), "5");
    EXPECT_EQ(theirs.get("FMC", "ACTIVE_CDU"), "R");
    EXPECT_EQ(theirs.get("FMC", "BRIGHTNESS"), "20");
}

}  // namespace
}  // namespace torvane::testing
