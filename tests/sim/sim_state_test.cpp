// SPDX-License-Identifier: MIT
// Simulator state: light words, the FMC configuration word Qi248, the ATC key mode and
// the scratchpad commands (with their clearing lines over a real connection).
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "manual_clock.hpp"
#include "psx_test_server.hpp"
#include "sim_test_fixture.hpp"
#include "step_pause.hpp"

namespace torvane::testing {
namespace {

using SimStateTest = SimLinkTest;

TEST_F(SimStateTest, LightWordsReachTheLedsOncePerChange) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    sender.feed("Qi86=8192\nQi86=9\nQi86=1\nQi86=1\nQi86=abc\nQi86=\n");
    EXPECT_EQ(lights.words(), (std::vector<std::int64_t>{8192, 9, 1}));
    EXPECT_TRUE(logs.contains("[CDU LIGHTS] Qi86=1 / 0x0001"));
    EXPECT_TRUE(logs.contains("[CDU LIGHTS] Qi86=8192 / 0x2000"));

    // A switch shows the new CDU's last word at once (none yet: all off); a word of a CDU
    // that is not active is kept for its turn, and the same word again changes nothing.
    sender.set_active_cdu("R");
    sender.feed("Qi88=1\nQi86=4\n");
    sender.set_active_cdu("L");
    sender.feed("Qi86=4\nQi86=1\n");
    EXPECT_EQ(lights.words(), (std::vector<std::int64_t>{8192, 9, 1, 0, 1, 4, 1}));
    EXPECT_TRUE(logs.contains("[CDU LIGHTS] Qi88=0 / 0x0000"));
}

// Once the run that owns the link is ending, its panel takes no light word: the run is
// darkening the LEDs and closing the panel.
TEST_F(SimStateTest, NoLightWordReachesTheLedsOnceTheRunEnds) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    StopSource run_end;
    sender.set_run_stop(run_end.get_token());
    sender.feed("Qi86=9\n");
    run_end.request_stop();
    sender.feed("Qi86=1\n");
    EXPECT_EQ(lights.words(), (std::vector<std::int64_t>{9}));
}

// The simulator sends a light word only when it changes, so at a switch the panel must
// take the new CDU's lights from what that CDU sent last, however long ago.
TEST_F(SimStateTest, CduSwitchShowsTheNewCdusLastLightWord) {
    struct Case {
        const char* name;
        std::string lines;  // received while the Left CDU is active
        const char* target;
        std::int64_t shown;  // the word the LEDs show after the switch
    };
    const Case cases[] = {
        {"new CDU's word 0 sent before the old one lit", "Qi88=0\nQi86=9\n", "R", 0},
        {"new CDU never sent a word", "Qi86=9\n", "R", 0},
        {"new CDU lit while another was active", "Qi86=9\nQi87=16\n", "C", 16},
        {"new CDU's latest word counts", "Qi88=2\nQi88=8192\nQi86=1\n", "R", 8192},
        {"reselecting keeps the active CDU's word", "Qi86=9\nQi88=4\n", "L", 9},
        {"unreadable words are not kept", "Qi88=3\nQi88=x\nQi86=9\n", "R", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.runtime_config.reset();
        RecordingLights leds;
        SenderProbe sender(session, "127.0.0.1", 1, &screen, &leds, MIN_SEND_INTERVAL, steady_timer_clock());
        sender.feed(c.lines);
        ASSERT_TRUE(sender.set_active_cdu(c.target));
        ASSERT_FALSE(leds.words().empty());
        EXPECT_EQ(leds.words().back(), c.shown);
    }
}

// Lights that hold the first word they are given until the test opens the gate, so the
// window between a light word's handling and its effect can be held open.
class GatedLights : public LightOutput {
public:
    void apply_psx_cdu_lights_bitmask(std::int64_t state) override {
        std::unique_lock lk(m_);
        if (!passed_first_) {
            passed_first_ = true;
            held_ = true;
            cv_.notify_all();
            cv_.wait(lk, [&] { return open_; });
        }
        words_.push_back(state);
    }
    bool wait_held(std::chrono::milliseconds timeout) {
        std::unique_lock lk(m_);
        return cv_.wait_for(lk, timeout, [&] { return held_; });
    }
    void open() {
        std::lock_guard lk(m_);
        open_ = true;
        cv_.notify_all();
    }
    std::vector<std::int64_t> words() const {
        std::lock_guard lk(m_);
        return words_;
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool passed_first_ = false;
    bool held_ = false;
    bool open_ = false;
    std::vector<std::int64_t> words_;
};

// A CDU button clicked while the receive thread is applying the old CDU's light word: the
// switch waits for that word, so the LEDs end on the new CDU's word, not the old one's.
TEST_F(SimStateTest, OldCdusLightWordCannotLandAfterTheSwitch) {
    GatedLights leds;
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &leds, MIN_SEND_INTERVAL, steady_timer_clock());
    sender.feed("Qi88=2\n");  // the Right CDU's DSPY, kept for its turn
    std::thread receive([&] { sender.feed("Qi86=9\n"); });
    ASSERT_TRUE(leds.wait_held(3s));
    std::atomic<bool> switched{false};
    std::thread click([&] {
        sender.set_active_cdu("R");
        switched = true;
    });
    // The click must wait for the word in progress; give it every chance to slip through.
    eventually([&] { return switched.load(); }, 300ms);
    leds.open();
    receive.join();
    click.join();
    EXPECT_EQ(leds.words(), (std::vector<std::int64_t>{9, 2}));
}

TEST_F(SimStateTest, Qi248SetsColourAndEffectiveAtcModePerActiveCdu) {
    struct Case {
        std::int64_t word;
        const char* cdu;
        char colour;
        int effective_atc_altn;
    };
    const Case cases[] = {
        {0x80000 | 0x2000, "L", 'w', 1}, {0x2000, "L", 'g', 1},         {0x80000, "L", 'w', 0},
        {0, "L", 'g', 0},                {0x200000 | 0x2000, "C", 'w', 1}, {0x80000 | 0x2000, "C", 'g', 1},
        {0x100000, "R", 'w', 0},         {0x200000, "R", 'g', 0},
    };
    for (const auto& c : cases) {
        session.runtime_config.reset();
        session.runtime_config.set_active_cdu(c.cdu);
        SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
        screen.clear();
        sender.feed("Qi248=" + std::to_string(c.word) + "\n");
        EXPECT_EQ(session.runtime_config.get_cdu_color(), c.colour) << c.word << " " << c.cdu;
        EXPECT_EQ(session.runtime_config.get_cdu_atc_altn(), c.effective_atc_altn) << c.word << " " << c.cdu;
        EXPECT_EQ(screen.frame_count(), 1u) << "a new word sends a frame at once";
        EXPECT_EQ(screen.last_frame().colors.has_value(), c.colour == 'w');
        sender.feed("Qi248=" + std::to_string(c.word) + "\nQi248=x\n");
        EXPECT_EQ(screen.frame_count(), 1u) << "the same word again changes nothing";
        EXPECT_EQ(sender.qi248_state(), c.word);
    }
}

TEST_F(SimStateTest, Qi248IsAppliedAgainForANewlyActiveCdu) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    sender.feed("Qi248=532480\n");
    EXPECT_TRUE(logs.contains("[CONFIG] Qi248=532480 / 0x00082000 -> CDU Left, CDU_COLOR=w, CDU_ATC_ALTN=1"));
    sender.set_active_cdu("C");
    EXPECT_EQ(session.runtime_config.get_cdu_color(), 'g');
    EXPECT_FALSE(screen.last_frame().colors.has_value());
    EXPECT_TRUE(logs.contains("[CONFIG] Qi248=532480 / 0x00082000 -> CDU Center, CDU_COLOR=g, CDU_ATC_ALTN=1"));
}

// A click on a CDU button while a new Qi248 word arrives. One path is held right after it
// has read the word and the active CDU; the other path runs in that gap. Whichever path
// comes first, the colour and ATC key mode in force at the end are those of the newest
// word for the CDU that is active at the end, and so is the last frame.
TEST_F(SimStateTest, CduSwitchAndNewQi248WordDoNotOverlap) {
    struct Case {
        const char* name;
        bool hold_the_click;
        std::optional<std::int64_t> earlier_word;
        std::int64_t new_word;
        char colour;  // for the Center CDU and the new word
        int effective_atc_altn;
    };
    const Case cases[] = {
        // The click has read the earlier word (Left LCD, legacy FMC) and would apply it to
        // the Center CDU after the new word (Center LCD, next generation).
        {"click holding the earlier word", true, 0x80000, 0x200000 | 0x2000, 'w', 1},
        // The word's handler has read the Left CDU and would apply the word to it after the
        // click made the Center CDU active.
        {"word holding the earlier CDU", false, std::nullopt, 0x80000 | 0x2000, 'g', 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.runtime_config.reset();
        screen.clear();
        SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
        if (c.earlier_word) sender.feed("Qi248=" + std::to_string(*c.earlier_word) + "\n");
        StepPause pause("qi248 apply");
        sender.set_step_hook(pause.hook());
        const std::function<void()> click = [&] { sender.set_active_cdu("C"); };
        const std::function<void()> word = [&] { sender.feed("Qi248=" + std::to_string(c.new_word) + "\n"); };

        std::thread held([&] {
            pause.hold_this_thread();
            (c.hold_the_click ? click : word)();
        });
        ASSERT_TRUE(pause.wait_held(3s));
        std::atomic<bool> other_done{false};
        std::thread other([&] {
            (c.hold_the_click ? word : click)();
            other_done = true;
        });
        // The other path must wait for the held one; give it every chance to slip through.
        eventually([&] { return other_done.load(); }, 300ms);
        pause.release();
        held.join();
        other.join();

        EXPECT_EQ(session.runtime_config.get_active_cdu(), 'C');
        EXPECT_EQ(session.runtime_config.get_cdu_color(), c.colour);
        EXPECT_EQ(session.runtime_config.get_cdu_atc_altn(), c.effective_atc_altn);
        ASSERT_GT(screen.frame_count(), 0u);
        EXPECT_EQ(screen.last_frame().colors.has_value(), c.colour == 'w');
    }
}

TEST_F(SimStateTest, AtcKeyModeIsSetSavedAndFollowsTheFmcType) {
    SenderProbe sender(session, "127.0.0.1", 1, &screen, &lights, MIN_SEND_INTERVAL, steady_timer_clock());
    EXPECT_FALSE(sender.set_atc_key_mode("ALT"));
    EXPECT_TRUE(sender.set_atc_key_mode(" atc "));
    EXPECT_EQ(session.runtime_config.get_cdu_atc_altn(), 0);
    EXPECT_EQ(read_ini_file(session.settings.file()).document.get("FMC", "ATC_KEY"), "ATC");
    EXPECT_TRUE(logs.contains("[CONFIG] FMC ATC_KEY=ATC saved to torvane.ini"));

    sender.feed("Qi248=524288\n");  // legacy FMC: the user's choice is kept but not in force
    EXPECT_TRUE(sender.set_atc_key_mode("ALTN"));
    EXPECT_EQ(session.runtime_config.get_cdu_atc_altn(), 0);
    EXPECT_EQ(session.runtime_config.get_cdu_atc_altn_user(), 1);
    EXPECT_EQ(read_ini_file(session.settings.file()).document.get("FMC", "ATC_KEY"), "ALTN");
    sender.feed("Qi248=532480\n");
    EXPECT_EQ(session.runtime_config.get_cdu_atc_altn(), 1);
}

// The clearing pairs are timed on a clock the test moves: the hold is checked to the
// millisecond, and a key that stays held until stop can only be released by stop.
class ScratchpadCommandTest : public SimLinkTest {
protected:
    void SetUp() override {
        SimLinkTest::SetUp();
        sender_ = std::make_unique<SenderProbe>(session, "127.0.0.1", server_.port(), &screen, &lights, 0.02, clock_);
        sender_->set_connect_retry_delay(0.2);
        sender_->start();
        ASSERT_TRUE(server_.wait_for_lines(1, 3s));
        ASSERT_TRUE(eventually([&] { return sender_->is_connected(); }));
    }
    void TearDown() override {
        sender_->stop();
        SimLinkTest::TearDown();
    }
    // Sends the lines and waits until the receive thread has taken them all.
    void simulator_sends(const std::string& lines) {
        server_.send(lines + "Qs541=" + std::to_string(++marker_) + "\n");
        ASSERT_TRUE(eventually([&] { return sender_->fmc_color_line(541) == std::to_string(marker_); }));
    }
    // Lets the timers run what is due now, moves the link's clock and waits until they have
    // run what fell due.
    void advance(double seconds) {
        ASSERT_TRUE(sender_->settle_timers(5.0)) << "the timer thread did not settle";
        clock_.advance(seconds);
        ASSERT_TRUE(sender_->settle_timers(5.0)) << "the timer thread did not settle";
    }
    // The key lines the simulator has received so far, flush markers left out.
    std::vector<std::string> key_lines() const {
        auto t = server_.texts();
        t.erase(t.begin());
        std::erase_if(t, [](const std::string& l) { return l.starts_with(FLUSH_QH); });
        return t;
    }
    // Every key line the link has written until now, as the simulator has them: the timers
    // have run what is due, and a marker written after their lines on the same connection
    // arrives after them. So a line that is missing here was not sent.
    std::vector<std::string> written_key_lines() {
        EXPECT_TRUE(sender_->settle_timers(5.0));
        const std::string marker = std::string(FLUSH_QH) + std::to_string(++flushes_);
        EXPECT_TRUE(sender_->send_raw_psx_line(marker));
        EXPECT_TRUE(eventually([&] {
            const auto t = server_.texts();
            return std::find(t.begin(), t.end(), marker) != t.end();
        }));
        return key_lines();
    }
    // Threads of this process, where the system lists them.
    static std::optional<std::size_t> thread_count() {
        std::error_code ec;
        std::filesystem::directory_iterator it("/proc/self/task", ec);
        if (ec) return std::nullopt;
        return static_cast<std::size_t>(std::distance(it, std::filesystem::directory_iterator{}));
    }

    static constexpr std::string_view FLUSH_QH = "Qh999=";
    static constexpr double EPS = 1e-9;
    PsxTestServer server_;
    ManualClock clock_;  // outlives the sender
    std::unique_ptr<SenderProbe> sender_;
    int marker_ = 0;
    int flushes_ = 0;
};

TEST_F(ScratchpadCommandTest, CduCommandSwitchesAndClearsTheSourceScratchpad) {
    simulator_sends("Qs75=OLD PAD\nQs90=RIGHT TOP\n");
    screen.clear();
    const auto threads_before = thread_count();
    simulator_sends("Qs75=  cdu-r \n");
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'R');
    ASSERT_GE(screen.frame_count(), 1u);
    EXPECT_EQ(screen.frames()[0].lines[0], "RIGHT TOP");
    EXPECT_EQ(sender_->fmc_line(75), "OLD PAD");  // the command row is not stored
    EXPECT_EQ(written_key_lines(), (std::vector<std::string>{"Qh401=39"})) << "CLR pressed at once and held";
    if (threads_before) {
        EXPECT_EQ(thread_count(), threads_before) << "the held key costs no thread of its own";
    }

    advance(CDU_COMMAND_CLEAR_HOLD_SECONDS - 0.001);
    EXPECT_EQ(written_key_lines(), (std::vector<std::string>{"Qh401=39"})) << "still held 1 ms before the hold ends";
    advance(0.001 + EPS);
    EXPECT_EQ(written_key_lines(), (std::vector<std::string>{"Qh401=39", "Qh401=-1"}))
        << "released on the source CDU, not the active one";
}

TEST_F(ScratchpadCommandTest, OverlappingClearingPairsEachHoldTheirOwnTime) {
    simulator_sends("Qs75=CDU-C\n");  // pressed on the Left CDU at 0.0
    advance(0.5);
    simulator_sends("Qs89=CDU-R\n");  // pressed on the Center CDU at 0.5
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'R');
    EXPECT_EQ(written_key_lines(), (std::vector<std::string>{"Qh401=39", "Qh402=39"}));
    advance(0.5 + EPS);
    EXPECT_EQ(written_key_lines(), (std::vector<std::string>{"Qh401=39", "Qh402=39", "Qh401=-1"}));
    advance(0.5);
    EXPECT_EQ(written_key_lines(), (std::vector<std::string>{"Qh401=39", "Qh402=39", "Qh401=-1", "Qh402=-1"}));
    advance(5.0);
    EXPECT_EQ(written_key_lines().size(), 4u) << "each key is released once";
}

TEST_F(ScratchpadCommandTest, CommandsOnlyCountInTheActiveScratchpadAndMatchWhole) {
    simulator_sends("Qs89=CDU-R\nQs75=CDU-ATCX\n");
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'L');
    EXPECT_EQ(sender_->fmc_line(89), "CDU-R");
    EXPECT_EQ(sender_->fmc_line(75), "CDU-ATCX");
    simulator_sends("Qs75=CDU- ATC\n");
    EXPECT_EQ(sender_->fmc_line(75), "CDU- ATC");
    advance(CDU_COMMAND_CLEAR_HOLD_SECONDS);
    EXPECT_TRUE(written_key_lines().empty());
    EXPECT_FALSE(logs.contains("ATC_KEY"));
}

TEST_F(ScratchpadCommandTest, ReselectingTheActiveCduRefreshesItsState) {
    simulator_sends("Qi86=1\nQi248=532480\nQs75=PAD\n");
    ASSERT_EQ(lights.words(), (std::vector<std::int64_t>{1}));
    const int qi248_logs = logs.count("[CONFIG] Qi248=");
    const auto frames = screen.frame_count();
    simulator_sends("Qs75=CDU-L\n");
    EXPECT_EQ(session.runtime_config.get_active_cdu(), 'L');
    EXPECT_EQ(logs.count("[CONFIG] Qi248="), qi248_logs + 1);
    EXPECT_GT(screen.frame_count(), frames);
    EXPECT_EQ(lights.words(), (std::vector<std::int64_t>{1, 1})) << "its own word shown again";
    simulator_sends("Qi86=1\n");
    EXPECT_EQ(lights.words(), (std::vector<std::int64_t>{1, 1})) << "and not once more for the same word";
    advance(CDU_COMMAND_CLEAR_HOLD_SECONDS);
    EXPECT_EQ(written_key_lines(), (std::vector<std::string>{"Qh401=39", "Qh401=-1"}));
}

TEST_F(ScratchpadCommandTest, AtcModeCommandSavesTheModeAndEmptiesTheScratchpadAtOnce) {
    session.runtime_config.set_cdu_atc_altn(0);
    simulator_sends("Qs75=SOMETHING\n");
    advance(FMC_DEBOUNCE_SECONDS);
    ASSERT_TRUE(screen.frame_count() > 0 && screen.last_frame().lines[13] == "SOMETHING");
    const auto frames = screen.frame_count();
    simulator_sends("Qs75=cdu altn\n");
    ASSERT_GT(screen.frame_count(), frames);  // sent at once, not after the debounce
    EXPECT_EQ(screen.last_frame().lines[13], "");
    EXPECT_EQ(sender_->fmc_line(75), "");
    EXPECT_EQ(session.runtime_config.get_cdu_atc_altn(), 1);
    EXPECT_EQ(read_ini_file(session.settings.file()).document.get("FMC", "ATC_KEY"), "ALTN");
    EXPECT_TRUE(logs.contains("[CONFIG] FMC ATC_KEY=ALTN saved to torvane.ini"));
    advance(CDU_COMMAND_CLEAR_HOLD_SECONDS);
    EXPECT_EQ(written_key_lines(), (std::vector<std::string>{"Qh401=39", "Qh401=-1"}));
}

TEST_F(ScratchpadCommandTest, FailedAtcKeySaveKeepsTheModeAndTheConnection) {
    // A settings path below a plain file can be neither read nor created.
    const auto blocker = dir_ / "blocker";
    std::ofstream(blocker) << "x";
    session.settings.set_file(blocker / "torvane.ini");
    simulator_sends("Qs75=CDU-ATC\n");
    EXPECT_EQ(session.runtime_config.get_cdu_atc_altn(), 0);
    EXPECT_TRUE(logs.contains("[CONFIG] failed to save ATC_KEY: "));
    EXPECT_FALSE(logs.contains("saved to torvane.ini"));
    EXPECT_FALSE(logs.contains("[PSX RX] connection lost"));
    simulator_sends("Qs62=STILL HERE\n");
    EXPECT_EQ(server_.connections(), 1);
    EXPECT_TRUE(sender_->is_connected());
}

TEST_F(ScratchpadCommandTest, StopReleasesEveryHeldClearKey) {
    simulator_sends("Qs75=CDU-C\n");
    advance(0.5);
    simulator_sends("Qs89=CDU-L\n");
    ASSERT_EQ(written_key_lines(), (std::vector<std::string>{"Qh401=39", "Qh402=39"}));
    // The clock stands still: only stop can end the holds, and it must do so before the
    // connection goes.
    sender_->stop();
    EXPECT_TRUE(eventually([&] { return key_lines().size() >= 4; }));
    EXPECT_EQ(key_lines(), (std::vector<std::string>{"Qh401=39", "Qh402=39", "Qh401=-1", "Qh402=-1"}));
    EXPECT_EQ(server_.connections(), 1);
}

}  // namespace
}  // namespace torvane::testing
