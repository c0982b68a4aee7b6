// SPDX-License-Identifier: MIT
// The real torvane program between the virtual panel and the simulator emulator: what a
// user sees on the panel and what the simulator receives, from start-up to a clean close.
// Each case starts the program once (display start-up and welcome screen take a few
// seconds) and checks several behaviours on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <thread>

#include "bridge_fixture.hpp"

namespace torvane::e2e {
namespace {

using psx_sim::ReceivedLine;

constexpr auto START_TIMEOUT = 30s;   // Qt start, font upload and the 3 s welcome screen, on a busy machine
constexpr auto LINE_TIMEOUT = 10s;    // a key press on the panel to its line at the emulator
constexpr auto SCREEN_TIMEOUT = 10s;  // an emulator row to the panel's display

std::vector<std::string> texts(const std::vector<ReceivedLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.line);
    return out;
}

double seconds_between(const ReceivedLine& a, const ReceivedLine& b) {
    return std::chrono::duration<double>(b.time - a.time).count();
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The characters of a UTF-8 row, one per column.
std::vector<std::string> columns(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

bool shows_welcome(const vpanel::ScreenDump& dump) {
    return dump[3].text.find("Torvane") != std::string::npos && dump[5].text.find("BRIDGE v1.59") != std::string::npos;
}

// Polls the panel's LEDs until they are as wanted; returns the last reading.
std::map<std::string, int> wait_leds(vpanel::VirtualPanelControl& panel, const std::map<std::string, int>& wanted,
                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto leds = panel.leds();
        if (leds == wanted || std::chrono::steady_clock::now() >= deadline) return leds;
        std::this_thread::sleep_for(50ms);
    }
}

std::map<std::string, int> leds_on(std::initializer_list<const char*> names) {
    std::map<std::string, int> out{{"EXEC", 0}, {"DSPY", 0}, {"FAIL", 0}, {"MSG", 0}, {"OFST", 0}};
    for (const char* n : names) out[n] = 1;
    return out;
}

class BridgeE2e : public BridgeFixture {};

TEST_F(BridgeE2e, StartsUpInOrderAndRelaysKeysAsPacedLines) {
    EXPECT_EQ(panel_->stat("sessions"), 0);
    start_program();

    // The welcome screen stands before the simulator link starts.
    bool welcome = false;
    const auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
    while (!welcome && std::chrono::steady_clock::now() < deadline && program_->running()) {
        welcome = shows_welcome(panel_->screen());
        if (!welcome) std::this_thread::sleep_for(50ms);
    }
    const auto welcome_seen = std::chrono::steady_clock::now();
    ASSERT_TRUE(welcome) << "no welcome screen on the panel";
    EXPECT_EQ(sim_->received_count(), 0u) << "the simulator link started before the welcome screen's time was over";

    // Fonts, init and clear: six calls of command reports, numbered as the firmware expects.
    const auto stats = panel_->stats();
    EXPECT_EQ(panel_->stat("command_reports"), STARTUP_COMMAND_REPORTS);
    EXPECT_EQ(parse_sequences(stats.at("sequences")), STARTUP_CALLS) << stats.at("sequences");
    EXPECT_EQ(panel_->stat("ready"), 1);
    EXPECT_EQ(panel_->stat("frames_before_ready"), 0);
    EXPECT_EQ(panel_->stat("sessions"), 1);
    EXPECT_EQ(panel_->stat("violations"), 0) << ::testing::PrintToString(panel_->violations());

    // The client name is the first line on the connection, a while after the welcome screen.
    const auto first = sim_->wait_for_line([](const ReceivedLine&) { return true; }, START_TIMEOUT);
    ASSERT_TRUE(first) << "torvane never connected to the emulator";
    EXPECT_EQ(first->line, CLIENT_NAME_LINE);
    EXPECT_EQ(first->client_id, 1);
    EXPECT_GT(std::chrono::duration<double>(first->time - welcome_seen).count(), 1.0)
        << "the welcome screen should stand for 3 s before the link starts";

    // Single keys, the letters, the two keys with a release code and the ATC key in ALTN
    // mode (the default settings and the emulator's next-generation FMC).
    const std::size_t from = sim_->received_count();
    panel_->press("EXEC");
    panel_->press("LSKL1");
    panel_->type("HI");
    panel_->press("CLR");
    panel_->press("ATC");
    const std::vector<std::string> expected{"Qh401=40", "Qh401=41", "Qh401=17", "Qh401=18", "Qh401=39",
                                            "Qh401=-1", "Qh401=65", "Qh401=42", "Qh401=-1"};
    EXPECT_EQ(texts(wait_key_lines(expected.size(), LINE_TIMEOUT, from)), expected);

    // Five keys pressed together reach the emulator at least 20 ms apart: five lines span
    // at least 80 ms when sent (the margin absorbs arrival jitter).
    const std::size_t burst_from = sim_->received_count();
    for (const char* key : {"A", "B", "C", "D", "E"}) ASSERT_TRUE(panel_->command(std::string("down ") + key).ok);
    std::this_thread::sleep_for(150ms);
    for (const char* key : {"A", "B", "C", "D", "E"}) ASSERT_TRUE(panel_->command(std::string("up ") + key).ok);
    const auto burst = wait_key_lines(5, LINE_TIMEOUT, burst_from);
    ASSERT_EQ(burst.size(), 5u) << ::testing::PrintToString(texts(burst));
    const auto burst_texts = texts(burst);
    const std::set<std::string> burst_set(burst_texts.begin(), burst_texts.end());
    EXPECT_EQ(burst_set, (std::set<std::string>{"Qh401=10", "Qh401=11", "Qh401=12", "Qh401=13", "Qh401=14"}));
    EXPECT_GE(seconds_between(burst.front(), burst.back()), 0.060) << "key lines not paced";

    EXPECT_EQ(panel_->stat("violations"), 0) << ::testing::PrintToString(panel_->violations());
    EXPECT_EQ(sim_->total_connections(), 1);
}

TEST_F(BridgeE2e, ShowsTheActiveCduScreenItsColoursLightsAndTheBrightnessBar) {
    start_program();
    ASSERT_TRUE(wait_for_client_names(1, START_TIMEOUT)) << "torvane never connected to the emulator";

    // The Left CDU's start page, cell by cell.
    EXPECT_EQ(wait_panel_shows('L', true, SCREEN_TIMEOUT), "");
    const auto page = expected_screen('L', true);
    EXPECT_NE(page[0].text.find_first_not_of(' '), std::string::npos) << "the emulator's page has no title";

    // A row with every colour, an inverse run, both sizes and the four symbol letters.
    sim_->set_row('L', 2, "AAA BBB CCC GGG MMM YYY " + std::string(12, '+') + std::string(12, '-'),
                  std::string("aaaabbbbccccggggmmmmyyyy"));
    sim_->set_row('L', 4, "o b l r", std::string("gggggggggggggggggggggggg"));
    EXPECT_EQ(wait_panel_shows('L', true, SCREEN_TIMEOUT), "");
    const auto dump = panel_->screen();
    EXPECT_EQ(dump[2].text, "AAA BBB CCC GGG MMM YYY ");
    EXPECT_EQ(dump[2].colours, "aaawooowcccwgggwmmmwwwww");
    EXPECT_EQ(dump[2].sizes, "LLLLLLLLLLLLSSSLSSSLSSSL");
    EXPECT_EQ(dump[2].inverse, "....................IIII");
    EXPECT_EQ(dump[4].text, "\u00B0 \u2610 \u2190 \u2192" + std::string(17, ' '));

    // Qi248 without the Left CDU's LCD bit: a CRT unit, every cell green, no colour rows.
    sim_->set_qi248(psx_sim::QI248_NEXTGEN | psx_sim::QI248_LCD_CENTER | psx_sim::QI248_LCD_RIGHT);
    EXPECT_EQ(wait_panel_shows('L', false, SCREEN_TIMEOUT), "");
    for (const auto& row : panel_->screen()) {
        EXPECT_EQ(row.inverse, std::string(24, '.'));
        const auto chars = columns(row.text);
        ASSERT_EQ(chars.size(), 24u) << row.text;
        for (std::size_t c = 0; c < 24; ++c) EXPECT_EQ(row.colours[c], chars[c] == " " ? 'w' : 'g') << row.text;
    }
    sim_->set_qi248(psx_sim::DEFAULT_QI248);
    EXPECT_EQ(wait_panel_shows('L', true, SCREEN_TIMEOUT), "");

    // Light words: 9 is EXEC and MSG, 8192 all five. The Center CDU's word is not ours: its
    // DSPY must stay dark while the Left CDU's next word (OFST) arrives behind it.
    EXPECT_EQ(panel_->leds(), leds_on({}));
    sim_->set_light_word('L', 9);
    EXPECT_EQ(wait_leds(*panel_, leds_on({"EXEC", "MSG"}), SCREEN_TIMEOUT), leds_on({"EXEC", "MSG"}));
    sim_->set_light_word('L', 8192);
    EXPECT_EQ(wait_leds(*panel_, leds_on({"EXEC", "DSPY", "FAIL", "MSG", "OFST"}), SCREEN_TIMEOUT),
              leds_on({"EXEC", "DSPY", "FAIL", "MSG", "OFST"}));
    sim_->set_light_word('C', 2);
    sim_->set_light_word('L', 16);
    EXPECT_EQ(wait_leds(*panel_, leds_on({"OFST"}), SCREEN_TIMEOUT), leds_on({"OFST"}));

    // BRT+ from the default step 16: backlight value 191 (step 17) and a bar of 18 blocks in
    // the bottom row, which goes again after about 2.2 s.
    EXPECT_EQ(panel_->brightness().at("screen"), 180);
    panel_->press("BRT+");
    const std::string bar = repeat("\u2588", 18) + std::string(5, ' ') + "+";
    EXPECT_TRUE(panel_->wait_for_text(bar, 5.0)) << panel_->screen()[13].text;
    EXPECT_EQ(panel_->brightness().at("screen"), 191);
    EXPECT_EQ(panel_->screen()[13].colours, std::string(24, 'w'));
    EXPECT_EQ(wait_panel_shows('L', true, 8s), "") << "the brightness bar did not go";

    EXPECT_EQ(panel_->stat("violations"), 0) << ::testing::PrintToString(panel_->violations());
}

TEST_F(BridgeE2e, ScratchpadCommandSwitchesTheCduAndACleanCloseSavesTheSettings) {
    start_program();
    ASSERT_TRUE(wait_for_client_names(1, START_TIMEOUT)) << "torvane never connected to the emulator";
    // The Right CDU shows another page than the Left one, so the switch is visible.
    ASSERT_TRUE(sim_->press_key('R', 47));  // MENU
    ASSERT_NE(sim_->page_title('R'), sim_->page_title('L'));
    EXPECT_EQ(wait_panel_shows('L', true, SCREEN_TIMEOUT), "");

    const std::size_t from = sim_->received_count();
    sim_->set_row('L', 13, "  cdu-r ");
    EXPECT_EQ(wait_panel_shows('R', true, SCREEN_TIMEOUT), "") << "the panel did not switch to the Right CDU";
    // The Left scratchpad is cleared by a held CLR: pressed, and released about 1 s later.
    const auto pressed = wait_line("Qh401=39", LINE_TIMEOUT, from);
    ASSERT_TRUE(pressed);
    const auto released = wait_line("Qh401=-1", LINE_TIMEOUT, from);
    ASSERT_TRUE(released);
    EXPECT_GT(seconds_between(*pressed, *released), 0.7);
    EXPECT_LT(seconds_between(*pressed, *released), 3.0);
    // Keys now go to the Right CDU.
    const std::size_t keys_from = sim_->received_count();
    panel_->press("EXEC");
    EXPECT_TRUE(wait_line("Qh403=40", LINE_TIMEOUT, keys_from));

    // Something to undo at the close: a backlight step and a lit LED.
    panel_->press("BRT-");
    sim_->set_light_word('R', 1);
    EXPECT_EQ(wait_leds(*panel_, leds_on({"EXEC"}), SCREEN_TIMEOUT), leds_on({"EXEC"}));

    const int status = program_->stop(20s);
    EXPECT_FALSE(program_->was_killed()) << "torvane did not end on SIGTERM";
    EXPECT_EQ(describe_wait_status(status), "exit 0");

    const std::string ini = read_ini();
    EXPECT_TRUE(std::regex_search(ini, std::regex(R"((^|\n)\s*ACTIVE_CDU\s*[=:]\s*R\s*(\n|$))"))) << ini;
    EXPECT_TRUE(std::regex_search(ini, std::regex(R"((^|\n)\s*BRIGHTNESS\s*[=:]\s*15\s*(\n|$))"))) << ini;
    for (const char* key : {"FULL_X", "FULL_Y", "MINI_X", "MINI_Y"}) {
        EXPECT_TRUE(std::regex_search(ini, std::regex(std::string(R"((^|\n)\s*)") + key + R"(\s*[=:]\s*-?\d+)")))
            << key << " missing:\n"
            << ini;
    }
    EXPECT_NE(ini.find("[GUI]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("# written by the end-to-end test"), std::string::npos) << "the user's comment was lost";
    EXPECT_NE(ini.find("port = " + std::to_string(sim_->port())), std::string::npos) << ini;

    // The panel was left dark and blank.
    EXPECT_EQ(panel_->leds(), leds_on({}));
    EXPECT_EQ(panel_->brightness().at("screen"), 0);
    for (const auto& row : panel_->screen()) EXPECT_EQ(row.text, std::string(24, ' '));
    EXPECT_EQ(panel_->stat("open_sessions"), 0);
    EXPECT_EQ(panel_->stat("violations"), 0) << ::testing::PrintToString(panel_->violations());
}

TEST_F(BridgeE2e, KeysTypedWhileTheSimulatorIsDownArriveInOrderWhenItIsBack) {
    start_program();
    ASSERT_TRUE(wait_for_client_names(1, START_TIMEOUT)) << "torvane never connected to the emulator";
    panel_->press("EXEC");
    ASSERT_TRUE(wait_line("Qh401=40", LINE_TIMEOUT));

    const std::size_t from = sim_->received_count();
    sim_->go_down_for(3s);
    panel_->type("XYZ");
    panel_->press("LSKL2");
    // The program retries every 5 s: back within about 8 s of the emulator's return.
    const auto lines = wait_key_lines(4, 20s, from);
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"Qh401=33", "Qh401=34", "Qh401=35", "Qh401=42"}));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().client_id, 1) << "delivered on the old connection?";
    // The new connection announced itself first.
    const auto all = sim_->received_lines();
    const auto first_of_new = std::find_if(all.begin(), all.end(),
                                           [&](const ReceivedLine& l) { return l.client_id == lines.front().client_id; });
    ASSERT_NE(first_of_new, all.end());
    EXPECT_EQ(first_of_new->line, CLIENT_NAME_LINE);
    // And the panel shows the screen that the emulator announced to the new connection.
    EXPECT_EQ(wait_panel_shows('L', true, SCREEN_TIMEOUT), "");
    EXPECT_NE(sim_->scratchpad('L').find("XYZ"), std::string::npos) << sim_->scratchpad('L');
}

TEST_F(BridgeE2e, AReplugStartsANewRunWithAFreshFontUpload) {
    start_program();
    ASSERT_TRUE(wait_for_client_names(1, START_TIMEOUT)) << "torvane never connected to the emulator";
    panel_->press("EXEC");
    ASSERT_TRUE(wait_line("Qh401=40", LINE_TIMEOUT));
    ASSERT_EQ(panel_->stat("sessions"), 1);

    panel_->unplug();
    // The old run notices on its next read and lets its connection go.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (sim_->client_count() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sim_->client_count(), 0) << "the run did not end when the panel went away";
    panel_->plug();

    // The supervisor finds the panel again: a new session, started from sequence number 1.
    ASSERT_TRUE(panel_->wait_for_stat("sessions", 2, 30.0)) << "torvane did not open the panel again";
    ASSERT_TRUE(wait_for_client_names(2, START_TIMEOUT)) << "the new run did not connect to the emulator";
    EXPECT_EQ(parse_sequences(panel_->stats().at("sequences")), STARTUP_CALLS) << panel_->stats().at("sequences");
    EXPECT_EQ(panel_->stat("ready"), 1);
    EXPECT_EQ(panel_->stat("command_reports"), 2 * STARTUP_COMMAND_REPORTS);
    EXPECT_EQ(panel_->stat("violations"), 0) << ::testing::PrintToString(panel_->violations());

    const std::size_t from = sim_->received_count();
    panel_->press("EXEC");
    const auto line = wait_line("Qh401=40", LINE_TIMEOUT, from);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->client_id, 2);
    EXPECT_EQ(wait_panel_shows('L', true, SCREEN_TIMEOUT), "");
}

}  // namespace
}  // namespace torvane::e2e
