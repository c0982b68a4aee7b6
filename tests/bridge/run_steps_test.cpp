// SPDX-License-Identifier: MIT
// The run's start and its end steps on their own: where the start leaves the run (which
// end steps are still owed), and end steps that go on past one that fails.
#include "bridge_fixture.hpp"

#include <gmock/gmock.h>

#include "core/errors.hpp"
#include "eventually.hpp"
#include "recording_window.hpp"
#include "run_build.hpp"
#include "run_end.hpp"

namespace torvane::testing {
namespace {

using ::testing::HasSubstr;

class RunStepsTest : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        options.display_sleep = [](double) {};
        options.welcome_seconds = 0.0;
        options.psx_connect_retry_delay = 0.2;
    }

    BuiltRun build() { return build_run(session, stop.get_token(), options, run_end_); }
private:
    RunEnd run_end_{session, stop.get_token(), options};
};

// How a start that does not reach the key loop leaves the run: with outputs, the end
// steps are still owed (the panel is open); without, there is nothing to end.
struct EarlyEnd {
    const char* name;
    std::function<void(BridgeRunOptions&, StopSource&, MemoryHidBackend&, MemoryPanel*)> arrange;
    bool plugged;
    RunOutcome outcome;
    bool end_owed;
};

void PrintTo(const EarlyEnd& c, std::ostream* os) { *os << c.name; }

class RunBuildEarlyEndTest : public RunStepsTest, public ::testing::WithParamInterface<EarlyEnd> {};

TEST_P(RunBuildEarlyEndTest, LeavesTheEndStepsOwedOnlyWhileThePanelIsOpen) {
    const EarlyEnd& c = GetParam();
    if (c.plugged) panel = backend.plug(0xBB37);
    c.arrange(options, stop, backend, panel.get());
    BuiltRun run = build();
    ASSERT_TRUE(run.outcome.has_value()) << "the key loop must not run";
    EXPECT_EQ(*run.outcome, c.outcome);
    EXPECT_EQ(run.outputs != nullptr, c.end_owed);
    EXPECT_EQ(server.connections(), 0) << "no link before the key loop";
    EXPECT_FALSE(logs.contains("Scratchpad commands"));
    if (c.end_owed) {
        EXPECT_FALSE(panel->is_closed()) << "the end steps close it";
    } else if (panel) {
        EXPECT_TRUE(panel->is_closed() || panel->written_count() == 0) << "nothing is left open";
    }
    if (run.outputs) {
        end_run(session, *run.outputs, c.outcome == RunOutcome::panel_lost);
        EXPECT_TRUE(panel->is_closed());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, RunBuildEarlyEndTest,
    ::testing::Values(
        EarlyEnd{"NoPanel", [](auto&, auto&, auto&, auto*) {}, false, RunOutcome::ended, false},
        EarlyEnd{"OpenFailsAfterAStop",
                 [](auto&, StopSource& stop, MemoryHidBackend& backend, auto*) {
                     backend.set_open_fails(true);
                     stop.request_stop();
                 },
                 true, RunOutcome::stopped, false},
        EarlyEnd{"DamagedFont",
                 [](BridgeRunOptions& options, auto&, auto&, auto*) { options.font_payload = "UEZQRjE="; }, true,
                 RunOutcome::ended, false},
        EarlyEnd{"StopDuringTheDisplayStartUp",
                 [](BridgeRunOptions& options, StopSource& stop, auto&, auto*) {
                     options.display_sleep = [&stop](double) { stop.request_stop(); };
                 },
                 true, RunOutcome::stopped, true},
        EarlyEnd{"PanelRefusingWrites",
                 [](auto&, auto&, auto&, MemoryPanel* panel) { panel->set_write_result(0); }, true,
                 RunOutcome::panel_lost, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunStepsTest, StartReadyForTheKeyLoopHasTheLinkUpAndTheBannerShown) {
    panel = backend.plug(0xBB37);
    BuiltRun run = build();
    EXPECT_FALSE(run.outcome.has_value());
    ASSERT_NE(run.outputs, nullptr);
    ASSERT_NE(run.keys, nullptr);
    ASSERT_NE(run.outputs->psx_sender, nullptr);
    EXPECT_TRUE(logs.contains("│ CDU-ALTN  ALTN page mode    │"));
    ASSERT_TRUE(server.wait_for_lines(1, 10s)) << "the link reaches the simulator";
    EXPECT_EQ(server.texts().front(), "clientName=Torvane Bridge - PFP7 CPT");
    EXPECT_FALSE(panel->is_closed());
    end_run(session, *run.outputs, false);
    EXPECT_TRUE(panel->is_closed());
    EXPECT_EQ(logs.lines().back(), "[END]");
}

// The settings cannot be saved, the lights report a closed panel and the screen cannot be
// written: the link is stopped all the same, the panel closed and the end line written.
TEST_F(RunStepsTest, EndStepsGoOnPastOnesThatFail) {
    panel = backend.plug(0xBB37);
    RecordingWindow window;
    session.window.store(&window);
    BuiltRun run = build();
    ASSERT_NE(run.outputs, nullptr);
    ASSERT_FALSE(run.outcome.has_value());
    // Connected as the link sees it, not only as the simulator does: a stop while the link is
    // still taking the new connection over is another case.
    ASSERT_TRUE(eventually([&window] {
        const auto links = window.links();
        return !links.empty() && links.back().state == LinkState::Connected;
    }));

    session.settings.set_file(session.settings.file().parent_path() / "missing" / "torvane.ini");
    panel->set_write_fault([](std::span<const std::uint8_t> r) {
        if (r[0] == 0x02) throw InvalidValueError("HID device not open");
        throw IoError("HID write failed: device error");
    });
    // As after the key loop: the run's stop is raised before its end steps.
    stop.request_stop();
    end_run(session, *run.outputs, false);

    EXPECT_TRUE(logs.contains("[CONFIG] failed to save runtime settings: "));
    // The blanking step tried after the lights had failed, and the display's stop again.
    EXPECT_EQ(logs.count("[CDU] shutdown error: IOError: HID write failed: device error"), 2);
    EXPECT_TRUE(run.outputs->psx_stopped);
    EXPECT_TRUE(eventually([this] { return !server.client_connected(); })) << "the link let go of the simulator";
    EXPECT_TRUE(panel->is_closed());
    EXPECT_EQ(logs.lines().back(), "[END]");
    session.window.store(nullptr);
}

}  // namespace
}  // namespace torvane::testing
