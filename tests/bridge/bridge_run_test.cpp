// SPDX-License-Identifier: MIT
// The whole bridge run: keys from the in-memory panel to a real TCP server, the run's
// start-up and end steps, a lost panel and a missing one.
#include "bridge_fixture.hpp"

#include <gmock/gmock.h>

#include <system_error>

#include "core/errors.hpp"
#include "core/platform/system_name.hpp"

namespace torvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::pair<int, int> LSKL1{1, 0}, LSKL2{1, 1}, LSKL3{1, 2}, LSKL4{1, 3}, LSKL5{1, 4}, LSKL6{1, 5},
    EXEC{4, 0}, CLR{9, 6}, ATC{2, 7}, KEY_A{6, 1}, KEY_B{6, 2}, BRT_PLUS{3, 2};

// The last step of a hand-moved clock onto a deadline; a power of two, so the sums are exact.
constexpr double LAST_STEP = 0.125;

class BridgeRunTest : public BridgeFixture {};

TEST_F(BridgeRunTest, KeysReachTheSimulatorAsKeyEventsOfTheActiveCdu) {
    start_run();
    EXPECT_EQ(server.texts().front(), "clientName=Torvane Bridge - PFP7 CPT");

    // EXEC down in one report only: nothing. Down in two consecutive reports: one press.
    panel->push_report(MemoryPanel::key_report({EXEC}));
    panel->push_report(MemoryPanel::key_report({}));
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(received().empty());
    tap(EXEC);
    ASSERT_TRUE(wait_received(1));
    EXPECT_THAT(received(), ElementsAre("Qh401=40"));

    // A line-select key counts from its first report.
    panel->push_report(MemoryPanel::key_report({LSKL1}));
    panel->push_report(MemoryPanel::key_report({}));
    ASSERT_TRUE(wait_received(2));
    EXPECT_EQ(received().back(), "Qh401=41");

    // CLR sends -1 on release.
    tap(CLR);
    ASSERT_TRUE(wait_received(4));
    const auto after_lsk = received();
    EXPECT_THAT(std::vector<std::string>(after_lsk.begin() + 2, after_lsk.end()), ElementsAre("Qh401=39", "Qh401=-1"));

    // Report id 2 is not a key report.
    auto other = MemoryPanel::key_report({KEY_A});
    other[0] = 2;
    panel->push_report(other);
    panel->push_report(other);
    panel->push_report(MemoryPanel::key_report({}));
    // Two keys in one report: both go out.
    tap(KEY_B);
    std::this_thread::sleep_for(150ms);  // past B's cooldown
    panel->push_report(MemoryPanel::key_report({KEY_A, KEY_B}));
    panel->push_report(MemoryPanel::key_report({KEY_A, KEY_B}));
    panel->push_report(MemoryPanel::key_report({}));
    ASSERT_TRUE(wait_received(7));
    std::this_thread::sleep_for(100ms);
    auto all = received();
    ASSERT_EQ(all.size(), 7u) << "the report with id 2 must not have produced a key";
    EXPECT_EQ(all[4], "Qh401=11");
    EXPECT_THAT((std::vector<std::string>{all[5], all[6]}),
                ::testing::UnorderedElementsAre("Qh401=10", "Qh401=11"));
}

TEST_F(BridgeRunTest, AtcKeyFollowsTheEffectiveAltnValue) {
    start_run();  // ATC_KEY defaults to ALTN and a next-generation FMC is assumed
    tap(ATC);
    ASSERT_TRUE(wait_received(3));
    EXPECT_THAT(received(), ElementsAre("Qh401=65", "Qh401=42", "Qh401=-1"));

    // The simulator reports a legacy FMC: the ATC key is plain ATC again.
    server.send("Qi248=0\n");
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (session.runtime_config.get_nextgen_fmc() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(session.runtime_config.get_nextgen_fmc());
    std::this_thread::sleep_for(120ms);  // past the ATC key's cooldown
    tap(ATC);
    ASSERT_TRUE(wait_received(5));
    const auto legacy = received();
    EXPECT_THAT(std::vector<std::string>(legacy.begin() + 3, legacy.end()), ElementsAre("Qh401=60", "Qh401=-1"));
}

TEST_F(BridgeRunTest, BurstOfKeysLeavesPacedAtLeastTwentyMillisecondsApart) {
    start_run();
    for (auto key : {LSKL1, LSKL2, LSKL3, LSKL4, LSKL5, LSKL6}) panel->push_report(MemoryPanel::key_report({key}));
    panel->push_report(MemoryPanel::key_report({}));
    ASSERT_TRUE(wait_received(6));
    std::vector<PsxTestServer::Line> keys;
    for (const auto& l : server.lines())
        if (l.text.rfind("Qh", 0) == 0) keys.push_back(l);
    ASSERT_EQ(keys.size(), 6u);
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].text, "Qh401=" + std::to_string(41 + i));
    // Arrival times carry the test server's own scheduling delay, which can shorten one gap
    // at the expense of the next; every gap still shows the pacing, and the whole run
    // cannot be shorter than five paced gaps.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const auto gap = std::chrono::duration<double, std::milli>(keys[i].at - keys[i - 1].at).count();
        EXPECT_GE(gap, 10.0) << "between key " << i - 1 << " and " << i;
    }
    const double span_ms = std::chrono::duration<double, std::milli>(keys.back().at - keys.front().at).count();
    EXPECT_GE(span_ms, 5 * 19.0);
}

TEST_F(BridgeRunTest, KeysQueuedWhileTheSimulatorIsDownArriveInOrderAfterItComesUp) {
    server.stop_listening();
    start_run(false);
    ASSERT_TRUE(logs.wait_for("│ CDU-ALTN  ALTN page mode    │", 10s));
    for (auto key : {LSKL3, LSKL1, LSKL2}) panel->push_report(MemoryPanel::key_report({key}));
    panel->push_report(MemoryPanel::key_report({}));
    std::this_thread::sleep_for(300ms);
    server.listen_again();
    ASSERT_TRUE(wait_received(3, "Qh", 5s));
    EXPECT_THAT(server.texts(),
                ElementsAre("clientName=Torvane Bridge - PFP7 CPT", "Qh401=43", "Qh401=41", "Qh401=42"));

    // A reconnect announces itself first again.
    server.drop_client();
    ASSERT_TRUE(server.wait_for_connections(2, 5s));
    panel->push_report(MemoryPanel::key_report({LSKL6}));
    panel->push_report(MemoryPanel::key_report({}));
    ASSERT_TRUE(wait_received(4, "Qh", 5s));
    std::vector<std::string> second;
    for (const auto& l : server.lines())
        if (l.connection == 2) second.push_back(l.text);
    EXPECT_THAT(second, ElementsAre("clientName=Torvane Bridge - PFP7 CPT", "Qh401=46"));
}

TEST_F(BridgeRunTest, StartUpUploadsFontsShowsWelcomeAndEndSavesDarkensAndBlanks) {
    write_settings("ACTIVE_CDU = R\nBRIGHTNESS = 7\n");
    start_run();
    {
        const auto d = decode();
        EXPECT_TRUE(d.ready()) << "fonts, initialisation and clear all arrived";
        EXPECT_EQ(d.violations().count(), 0u);
        EXPECT_EQ(d.stats().command_reports, 462u);
        EXPECT_THAT(row_text(d.display(), 3), HasSubstr("Torvane"));
        EXPECT_THAT(row_text(d.display(), 5), HasSubstr("BRIDGE v1.59"));
        EXPECT_EQ(d.lights().screen_backlight, 85) << "step 7 from the settings file";
    }
    stop_run();
    EXPECT_EQ(outcome(), RunOutcome::stopped);
    EXPECT_EQ(panel_lost_calls(), 0);
    EXPECT_TRUE(panel->is_closed());
    const auto lines = logs.lines();
    EXPECT_EQ(lines.back(), "[END]");
    EXPECT_TRUE(logs.contains("[CONFIG] saved ACTIVE_CDU=R BRIGHTNESS=7"));
    const std::string ini = settings_text();
    EXPECT_THAT(ini, HasSubstr("ACTIVE_CDU = R"));
    EXPECT_THAT(ini, HasSubstr("BRIGHTNESS = 7"));
    const auto d = decode();
    EXPECT_EQ(d.lights().screen_backlight, 0);
    EXPECT_EQ(d.lights().key_backlight, 0);
    for (int led : d.lights().leds) EXPECT_EQ(led, 0);
    for (int r = 0; r < 14; ++r) EXPECT_EQ(row_text(d.display(), r), std::string(24, ' ')) << "row " << r;
    EXPECT_EQ(d.violations().count(), 0u);
}

TEST_F(BridgeRunTest, LostPanelEndsTheRunAsADisconnect) {
    // The supervisor hides the run's "[END]" line on a restart: it must hear of the loss first.
    std::atomic<bool> end_line_before_notice{false};
    std::atomic<int> notices{0};
    options.on_panel_lost = [this, &end_line_before_notice, &notices] {
        end_line_before_notice = logs.contains("[END]");
        ++notices;
    };
    start_run();
    panel->unplug();
    ASSERT_TRUE(wait_run_ended(5s));
    EXPECT_TRUE(logs.contains("[HID] CDU disconnected"));
    EXPECT_EQ(logs.lines().back(), "[END] Please restart");
    EXPECT_EQ(outcome(), RunOutcome::panel_lost);
    EXPECT_EQ(notices.load(), 1);
    EXPECT_FALSE(end_line_before_notice.load());
    EXPECT_TRUE(panel->is_closed());
}

// Light-control messages (report id 02) with the screen backlight (light type 1) at value.
std::size_t screen_backlight_writes(const std::vector<MemoryPanel::Written>& written, int value,
                                    std::vector<std::chrono::steady_clock::time_point>* at = nullptr) {
    std::size_t n = 0;
    for (const auto& w : written) {
        if (w.bytes.size() == 14 && w.bytes[0] == 0x02 && w.bytes[7] == 1 && w.bytes[8] == value) {
            ++n;
            if (at) at->push_back(w.at);
        }
    }
    return n;
}

TEST_F(BridgeRunTest, KeepAliveIsSentWhileThePanelIsIdle) {
    use_manual_clock();  // the program's own 15 s interval, stepped by hand
    start_run();
    ASSERT_TRUE(panel->wait_for_blocked_reader(2s)) << "the loop has taken its start time";
    panel->clear_written();
    const auto keepalives = [this] { return screen_backlight_writes(panel->written(), 180); };

    clock.advance(HID_BRIGHTNESS_KEEPALIVE_SECONDS - LAST_STEP);
    ASSERT_TRUE(wait_loop_passes(2));
    EXPECT_EQ(keepalives(), 0u) << "not due before the interval has passed";
    clock.advance(LAST_STEP);
    ASSERT_TRUE(panel->wait_for([](const auto& w) { return screen_backlight_writes(w, 180) >= 1; }, 5s))
        << "no key was pressed, and the backlight was re-sent all the same";

    // The next one counts from the last one, not from the start of the run.
    clock.advance(HID_BRIGHTNESS_KEEPALIVE_SECONDS - LAST_STEP);
    ASSERT_TRUE(wait_loop_passes(2));
    EXPECT_EQ(keepalives(), 1u) << "sent once, not on every pass of the loop";
    clock.advance(LAST_STEP);
    ASSERT_TRUE(panel->wait_for([](const auto& w) { return screen_backlight_writes(w, 180) >= 2; }, 5s));
    ASSERT_TRUE(wait_loop_passes(2));
    EXPECT_EQ(keepalives(), 2u);

    // Each keep-alive writes the screen backlight, then the key backlight, with the same value.
    const auto written = panel->written();
    std::vector<Bytes> lights;
    for (const auto& w : written)
        if (w.bytes[0] == 0x02 && (!lights.empty() || w.bytes[7] == 1)) lights.push_back(w.bytes);
    ASSERT_EQ(lights.size(), 4u);
    for (std::size_t i = 0; i + 1 < lights.size(); i += 2) {
        EXPECT_EQ(lights[i][7], 1) << i;
        EXPECT_EQ(lights[i + 1][7], 0) << i;
        EXPECT_EQ(lights[i + 1][8], 180) << i;
    }
    EXPECT_EQ(logs.count("[PFP BRT]"), 1) << "only the start logs the backlight";
    EXPECT_EQ(panel_lost_calls(), 0);
}

// The real-time keep-alive case: a short interval on the program's clock.
TEST_F(BridgeRunTest, FailedKeepAliveEndsTheRunAsALostPanel) {
    options.keepalive_interval = 0.25;
    start_run();
    panel->set_write_result(0);  // writes no longer take, while reads still answer
    ASSERT_TRUE(wait_run_ended(5s));
    EXPECT_TRUE(logs.contains("[HID] keep-alive failed: IOError: HID brightness keepalive write returned 0 bytes"));
    EXPECT_TRUE(logs.contains("[HID] CDU disconnected"));
    EXPECT_EQ(logs.lines().back(), "[END] Please restart");
    EXPECT_EQ(outcome(), RunOutcome::panel_lost);
    EXPECT_EQ(panel_lost_calls(), 1);
    EXPECT_TRUE(panel->is_closed());
}

// The panel stops taking light-control messages while its reads still answer (as when it
// goes away between two key reads): a light word then changes nothing on the link.
TEST_F(BridgeRunTest, LightWordForAPanelThatFailsWritesKeepsTheSimulatorConnection) {
    start_run();
    panel->set_write_fault([](std::span<const std::uint8_t> r) {
        if (r[0] == 0x02) throw IoError("HID write failed: device error");
    });
    server.send("Qi86=9\n");
    ASSERT_TRUE(logs.wait_for("[CDU LIGHTS] Qi86=9 / 0x0009", 3s));
    server.send("Qs62=AFTER LIGHTS\n");
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (row_text(decode().display(), 0).rfind("AFTER LIGHTS", 0) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(row_text(decode().display(), 0).substr(0, 12), "AFTER LIGHTS");
    EXPECT_FALSE(logs.contains("[PSX RX]"));
    EXPECT_EQ(server.connections(), 1);
    tap(EXEC);
    ASSERT_TRUE(wait_received(1));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_FALSE(logs.contains("[HID] CDU disconnected"));
}

// What a failure inside the key handling means: only an I/O error or the "not open" error
// of a closed panel says the panel is gone; any other error is logged and keys keep working.
struct KeyLoopFault {
    const char* name;
    std::uint8_t report_id;  // the reports that fail
    std::function<void()> raise;
    bool panel_gone;
};

void PrintTo(const KeyLoopFault& fault, std::ostream* os) { *os << fault.name; }

class KeyLoopFaultTest : public BridgeFixture, public ::testing::WithParamInterface<KeyLoopFault> {};

TEST_P(KeyLoopFaultTest, BacklightStepThatFails) {
    const KeyLoopFault& fault = GetParam();
    start_run();
    panel->set_write_fault([&fault](std::span<const std::uint8_t> r) {
        if (r[0] == fault.report_id) fault.raise();
    });
    tap(BRT_PLUS);
    if (fault.panel_gone) {
        ASSERT_TRUE(wait_run_ended(5s));
        EXPECT_TRUE(logs.contains("[HID] CDU disconnected"));
        EXPECT_EQ(logs.lines().back(), "[END] Please restart");
        return;
    }
    ASSERT_TRUE(logs.wait_for("[HID] key handling error: ", 3s));
    panel->set_write_fault(nullptr);
    std::this_thread::sleep_for(150ms);  // past the backlight key's cooldown
    tap(EXEC);
    ASSERT_TRUE(wait_received(1));
    EXPECT_THAT(received(), ElementsAre("Qh401=40"));
    EXPECT_FALSE(logs.contains("[HID] CDU disconnected"));
    EXPECT_EQ(panel_lost_calls(), 0);
    tap(BRT_PLUS);
    ASSERT_TRUE(logs.wait_for("[PFP BRT] screen/key backlight step 19/24", 3s)) << "the backlight keys work again";
    stop_run();
    EXPECT_EQ(logs.lines().back(), "[END]");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, KeyLoopFaultTest,
    ::testing::Values(
        KeyLoopFault{"FrameCompositionError", 0xF2, [] { throw InvalidValueError("no cell for this character"); },
                     false},
        KeyLoopFault{"TimerThatCouldNotStart", 0xF2,
                     [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
                     false},
        KeyLoopFault{"ClosedPanel", 0x02, [] { throw InvalidValueError("HID device not open"); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeRunTest, NoPanelGivesTheSevenLineErrorBlockAndOpensNothing) {
    EXPECT_EQ(run_here(), RunOutcome::ended) << "nothing to retry: the supervisor ends";
    const auto lines = logs.lines();
    ASSERT_GE(lines.size(), 7u);
    std::vector<std::string> tail(lines.end() - 7, lines.end());
    EXPECT_THAT(tail, ElementsAre("", "[ERROR] WINCTRL CDU not found.", "[ERROR] Expected VID=4098 PID=BB37", "",
                                  "[ERROR] Check the [FMC] pid setting in torvane.ini.",
                                  "[ERROR] Also check that the CDU is connected and visible in " +
                                      std::string(system_name()) + ".",
                                  ""));
    EXPECT_FALSE(logs.contains("[END]"));
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(BridgeRunTest, PanelThatCannotBeOpenedIsRetriedAfterAPauseNotInATightLoop) {
    panel = backend.plug(0xBB37);
    backend.set_open_fails(true);
    const auto t0 = std::chrono::steady_clock::now();
    run_here();
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_TRUE(logs.contains("[HID] could not open the CDU: IOError: open failed: permission denied (errno 13)"));
    EXPECT_GE(took, 2900ms) << "the supervisor must not spin on a panel it cannot open";
    EXPECT_EQ(outcome(), RunOutcome::panel_lost) << "the supervisor scans again";
    EXPECT_FALSE(logs.contains("[END]"));
    EXPECT_EQ(panel->written_count(), 0u);
}

// The same pause on the run's clock: it lasts exactly the pause, and a stop ends it early.
TEST_F(BridgeRunTest, OpenRetryPauseEndsAfterThreeSecondsOnTheRunsClock) {
    use_manual_clock();
    panel = backend.plug(0xBB37);
    backend.set_open_fails(true);
    start_run_thread();
    ASSERT_TRUE(clock.wait_for_subscriptions(1, 5s)) << "the run is not pausing";
    clock.advance(3.0 - LAST_STEP);
    std::this_thread::sleep_for(150ms);  // three stop checks: a shorter pause would have ended
    EXPECT_FALSE(run_ended()) << "the pause is 3 s";
    EXPECT_EQ(panel_lost_calls(), 0);
    clock.advance(LAST_STEP);
    ASSERT_TRUE(wait_run_ended(5s));
    EXPECT_EQ(outcome(), RunOutcome::panel_lost) << "the supervisor scans again";
    EXPECT_FALSE(logs.contains("[END]"));
}

TEST_F(BridgeRunTest, StopDuringTheOpenRetryPauseEndsTheRunWithoutWaitingOut) {
    use_manual_clock();
    panel = backend.plug(0xBB37);
    backend.set_open_fails(true);
    start_run_thread();
    ASSERT_TRUE(clock.wait_for_subscriptions(1, 5s)) << "the run is not pausing";
    stop.request_stop();
    ASSERT_TRUE(wait_run_ended(5s)) << "the clock never moved, only the stop can end the pause";
    EXPECT_FALSE(logs.contains("[END]"));
    EXPECT_EQ(panel->written_count(), 0u);
    EXPECT_EQ(outcome(), RunOutcome::stopped);
}

// The welcome screen stands for 3 s of the run's clock before the link starts; the panel
// is ready (fonts uploaded) with the welcome screen on it meanwhile.
TEST_F(BridgeRunTest, WelcomeScreenStandsThreeSecondsOnTheRunsClockBeforeTheLinkStarts) {
    use_manual_clock();
    panel = backend.plug(0xBB37);
    options.display_sleep = [](double) {};
    start_run_thread();
    ASSERT_TRUE(clock.wait_for_subscriptions(1, 5s)) << "the run is not pausing on its clock";
    {
        const auto d = decode();
        EXPECT_TRUE(d.ready());
        EXPECT_THAT(row_text(d.display(), 5), HasSubstr("BRIDGE v1.59"));
    }
    clock.advance(3.0 - LAST_STEP);
    std::this_thread::sleep_for(150ms);  // three stop checks: a shorter pause would have ended
    EXPECT_EQ(server.connections(), 0) << "the pause is 3 s";
    clock.advance(LAST_STEP);
    ASSERT_TRUE(server.wait_for_lines(1, 5s)) << "the link did not start after the pause";
    EXPECT_EQ(server.texts().front(), "clientName=Torvane Bridge - PFP7 CPT");
}

// A close (or a device switch) during the welcome pause: the pause ends at once, the link
// is never started, and the end-of-run steps run as after the key loop.
TEST_F(BridgeRunTest, StopDuringTheWelcomePauseEndsTheRunWithoutStartingTheLink) {
    write_settings("ACTIVE_CDU = C\nBRIGHTNESS = 7\n");
    use_manual_clock();
    panel = backend.plug(0xBB37);
    options.display_sleep = [](double) {};
    start_run_thread();
    ASSERT_TRUE(clock.wait_for_subscriptions(1, 5s)) << "the run is not pausing on its clock";
    stop.request_stop();
    ASSERT_TRUE(wait_run_ended(5s)) << "the clock never moved, only the stop can end the pause";

    std::this_thread::sleep_for(200ms);  // a connection on its way would be counted by now
    EXPECT_EQ(server.connections(), 0) << "the link was started after the stop";
    EXPECT_FALSE(logs.contains("[PSX]"));
    EXPECT_EQ(logs.lines().back(), "[END]");
    EXPECT_TRUE(logs.contains("[CONFIG] saved ACTIVE_CDU=C BRIGHTNESS=7"));
    EXPECT_FALSE(logs.contains("Scratchpad commands")) << "the run never reached its key loop";
    EXPECT_EQ(outcome(), RunOutcome::stopped);
    EXPECT_TRUE(panel->is_closed());
    const auto d = decode();
    EXPECT_EQ(d.lights().screen_backlight, 0);
    EXPECT_EQ(d.lights().key_backlight, 0);
    for (int led : d.lights().leds) EXPECT_EQ(led, 0);
    for (int r = 0; r < 14; ++r) EXPECT_EQ(row_text(d.display(), r), std::string(24, ' ')) << "row " << r;
    EXPECT_EQ(d.violations().count(), 0u);
}

// A stop that comes while the display starts up: no welcome screen, no link, the end steps.
TEST_F(BridgeRunTest, StopDuringTheDisplayStartUpSkipsTheWelcomeAndTheLink) {
    use_manual_clock();
    panel = backend.plug(0xBB37);
    // The close lands in the display's start-up pauses.
    options.display_sleep = [this](double) { stop.request_stop(); };
    start_run_thread();
    ASSERT_TRUE(wait_run_ended(5s)) << "the clock never moved, the run must not wait on it";
    EXPECT_EQ(clock.subscriptions(), 0) << "no pause after the stop";
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(logs.lines().back(), "[END]");
    EXPECT_TRUE(logs.contains("[CONFIG] saved ACTIVE_CDU=L BRIGHTNESS=16"));
    const auto d = decode();
    EXPECT_TRUE(d.ready());
    EXPECT_EQ(row_text(d.display(), 5), std::string(24, ' ')) << "no welcome screen after the stop";
    EXPECT_TRUE(panel->is_closed());
}

TEST_F(BridgeRunTest, DamagedFontEndsTheRunWithItsErrorAndLeavesNothingOpenOrLit) {
    panel = backend.plug(0xBB37);
    options.display_sleep = [](double) {};
    options.font_payload = "UEZQRjE=";  // "PFPF1" and nothing after it
    EXPECT_EQ(run_here(), RunOutcome::ended);
    const auto lines = logs.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "");
    EXPECT_THAT(lines[lines.size() - 2], HasSubstr("[ERROR] Embedded MCDU font could not be loaded: "));
    EXPECT_EQ(lines.back(), "");
    EXPECT_FALSE(logs.contains("[END]"));
    EXPECT_TRUE(panel->is_closed());
    const auto d = decode();
    EXPECT_EQ(d.stats().command_reports, 0u) << "nothing reaches the display";
    EXPECT_EQ(d.lights().screen_backlight, 0);
    for (int led : d.lights().leds) EXPECT_EQ(led, 0);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(BridgeRunTest, PanelRefusingWritesDuringStartUpCountsAsGone) {
    panel = backend.plug(0xBB37);
    panel->set_write_result(0);  // the font upload's first report "writes" 0 bytes
    options.display_sleep = [](double) {};
    run_here();
    EXPECT_TRUE(logs.contains("[HID] CDU disconnected"));
    EXPECT_EQ(logs.lines().back(), "[END] Please restart");
    EXPECT_EQ(outcome(), RunOutcome::panel_lost);
    EXPECT_EQ(panel_lost_calls(), 1);
    EXPECT_TRUE(panel->is_closed());
}

TEST_F(BridgeRunTest, ScreenRowsArriveOnThePanelAsCells) {
    start_run();
    const std::size_t before = frame_count();
    std::string burst;
    for (int r = 0; r < 14; ++r) {
        std::string text = "ROW " + std::to_string(r);
        burst += "Qs" + std::to_string(62 + r) + "=" + text + "\n";
    }
    burst += "Qs76=CENTER ONLY\n";
    server.send(burst);
    ASSERT_TRUE(wait_frames(before + 1));
    std::this_thread::sleep_for(150ms);
    const auto d = decode();
    EXPECT_EQ(d.stats().frames, before + 1) << "one burst, one frame";
    for (int r = 0; r < 14; ++r) {
        std::string expected = "ROW " + std::to_string(r);
        expected.resize(24, ' ');
        EXPECT_EQ(row_text(d.display(), r), expected);
    }
    EXPECT_EQ(d.violations().count(), 0u);
}

TEST_F(BridgeRunTest, BacklightKeyStepsTheLightsAndShowsTheBar) {
    start_run();
    tap(BRT_PLUS);
    ASSERT_TRUE(logs.wait_for("[PFP BRT] screen/key backlight step 18/24 value=191", 3s));
    ASSERT_TRUE(wait_frames(2));
    const auto d = decode();
    EXPECT_EQ(d.lights().screen_backlight, 191);
    EXPECT_EQ(d.lights().key_backlight, 191);
    std::string bar;
    for (int i = 0; i < 18; ++i) bar += "\xE2\x96\x88";  // step 17: 18 blocks
    EXPECT_EQ(row_text(d.display(), 13), bar + std::string(5, ' ') + "+");
    EXPECT_TRUE(received().empty()) << "backlight keys are the panel's own";
    stop_run();
    EXPECT_THAT(settings_text(), HasSubstr("BRIGHTNESS = 17"));
}

TEST_F(BridgeRunTest, LightWordsAndScratchpadCommandsWork) {
    start_run();
    server.send("Qi86=9\n");
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        const auto lights = decode().lights();
        if (lights.leds[0] == 1 && lights.leds[3] == 1) break;
        std::this_thread::sleep_for(10ms);
    }
    const auto lights = decode().lights();
    EXPECT_EQ(lights.leds, (std::array<int, 5>{1, 0, 0, 1, 0})) << "EXEC and MSG";

    server.send("Qs103=RIGHT PAD\nQs75=  cdu-r \n");
    ASSERT_TRUE(wait_received(2, "Qh401", 4s));
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'R');
    std::vector<PsxTestServer::Line> clear;
    for (const auto& l : server.lines())
        if (l.text.rfind("Qh401", 0) == 0) clear.push_back(l);
    ASSERT_EQ(clear.size(), 2u);
    EXPECT_EQ(clear[0].text, "Qh401=39");
    EXPECT_EQ(clear[1].text, "Qh401=-1");
    EXPECT_GE(std::chrono::duration<double>(clear[1].at - clear[0].at).count(), 0.95);
    EXPECT_EQ(row_text(decode().display(), 13).substr(0, 9), "RIGHT PAD");

    // Keys now go to the Right CDU.
    panel->push_report(MemoryPanel::key_report({LSKL1}));
    panel->push_report(MemoryPanel::key_report({}));
    ASSERT_TRUE(wait_received(1, "Qh403"));
    EXPECT_EQ(received("Qh403").front(), "Qh403=41");
}

TEST_F(BridgeRunTest, ShutdownWhileFramesFlowSendsNothingAfterTheStop) {
    start_run();
    std::atomic<bool> spamming{true};
    std::thread spammer([&] {
        int i = 0;
        while (spamming) {
            server.send("Qs62=TICK " + std::to_string(i++) + "\n");
            std::this_thread::sleep_for(5ms);
        }
    });
    std::this_thread::sleep_for(600ms);
    const auto t0 = std::chrono::steady_clock::now();
    stop_run();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s) << "the run ended without a deadlock";
    spamming = false;
    spammer.join();
    EXPECT_TRUE(panel->is_closed());
    const auto d = decode();
    EXPECT_EQ(d.violations().count(), 0u) << "no frame interleaved with another";
    for (int r = 0; r < 14; ++r) EXPECT_EQ(row_text(d.display(), r), std::string(24, ' '));
    EXPECT_EQ(logs.lines().back(), "[END]");
}

}  // namespace
}  // namespace torvane::testing
