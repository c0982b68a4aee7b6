// SPDX-License-Identifier: MIT
// The emulator over real TCP on 127.0.0.1: what a client is told on connecting, how key
// events change the screen and lights, the received-line log, several clients, dropped
// connections and a server that is down for a while.

#include "core/errors.hpp"
#include "psx_sim/psx_sim_server.hpp"
#include "tcp_test_client.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

namespace torvane::psx_sim {
namespace {

using namespace std::chrono_literals;
using testing::TcpTestClient;

// Starts a PsxSimServer for each test, with a log sink that collects its log lines, and drives it
// over loopback through TcpTestClient connections. A test reads the announcement a new client
// gets, sends Qh key lines or calls the server's setters, then waits for the resulting variable
// lines. The wait reads only from an index past what was already received, so an old value can't
// satisfy it. ANNOUNCEMENT_LINES counts that announcement: Qi248, Qi89-Qi91, Qi86-Qi88, 42 text
// rows Qs62-Qs103 and 42 colour rows Qs500-Qs541, 91 lines.
constexpr std::size_t ANNOUNCEMENT_LINES = 1 + 3 + 3 + 42 + 42;

// Builds a scratchpad row as the server sends it: the text padded with spaces to 24 characters,
// then 24 '+' marks. For example, padded("NA") is "NA", 22 spaces and 24 '+', 48 characters. text
// must not exceed 24 characters.
std::string padded(const std::string& text) { return text + std::string(24 - text.size(), ' ') + std::string(24, '+'); }

class PsxSimServerTest : public ::testing::Test {
protected:
    // Each test starts with a default-options server; tests needing other options call
    // start_server again.
    void SetUp() override { start_server({}); }

    void start_server(PsxSimOptions options) {
        // The previous server is destroyed before the new one is built, so two never run at once
        // and the old one stops writing into log.
        server.reset();
        // The sink is set here, overriding any in options, so every server's log lands in log; the
        // mutex lets log_lines copy it while the server appends.
        options.log_sink = [this](const std::string& line) {
            std::lock_guard lock(log_mutex);
            log.push_back(line);
        };
        server = std::make_unique<PsxSimServer>(std::move(options));
        server->start();
    }

    // A client that has read the whole announcement.
    std::unique_ptr<TcpTestClient> connect() {
        auto c = std::make_unique<TcpTestClient>(server->port());
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; a short announcement still fails the test, and the client is returned anyway.
        EXPECT_TRUE(c->wait_for_line_count(ANNOUNCEMENT_LINES)) << "got " << c->lines().size() << " lines";
        return c;
    }

    std::vector<std::string> log_lines() {
        std::lock_guard lock(log_mutex);
        return log;
    }

    std::mutex log_mutex;
    std::vector<std::string> log;  // guarded by log_mutex
    std::unique_ptr<PsxSimServer> server;
};

TEST_F(PsxSimServerTest, ConnectingClientIsToldEverythingUnprompted) {
    auto c = connect();
    const auto& lines = c->lines();
    ASSERT_GE(lines.size(), ANNOUNCEMENT_LINES);
    EXPECT_EQ(lines[0], "Qi248=" + std::to_string(0x2000 | 0x80000 | 0x200000 | 0x100000));
    EXPECT_EQ(c->value("Qi89"), "0");
    EXPECT_EQ(c->value("Qi90"), "0");
    EXPECT_EQ(c->value("Qi91"), "0");
    for (const char* light : {"Qi86", "Qi87", "Qi88"}) EXPECT_EQ(c->value(light), "0") << light;

    // A text row is 24 printable ASCII characters followed by 24 size marks, '+' or '-'; a colour
    // row is 24 letters from wgcmary.
    const std::regex text_row("[ -~]{24}[+-]{24}");
    const std::regex colour_row("[wgcmary]{24}");
    for (int qs = 62; qs <= 103; ++qs) {
        const auto v = c->value("Qs" + std::to_string(qs));
        ASSERT_TRUE(v) << "Qs" << qs;
        EXPECT_TRUE(std::regex_match(*v, text_row)) << "Qs" << qs << "=" << *v;
    }
    for (int qs = 500; qs <= 541; ++qs) {
        const auto v = c->value("Qs" + std::to_string(qs));
        ASSERT_TRUE(v) << "Qs" << qs;
        EXPECT_TRUE(std::regex_match(*v, colour_row)) << "Qs" << qs << "=" << *v;
    }
    std::set<std::string> names;
    // The part before '=' is the name; if any of the 91 names repeated, the set would hold fewer
    // than 91.
    for (std::size_t i = 0; i < ANNOUNCEMENT_LINES; ++i) names.insert(lines[i].substr(0, lines[i].find('=')));
    EXPECT_EQ(names.size(), ANNOUNCEMENT_LINES) << "each variable once";
    // Label rows are small, data rows large; the Left CDU starts on IDENT, the Center on MENU.
    EXPECT_EQ(c->value("Qs63")->substr(24), std::string(24, '-'));
    EXPECT_NE(c->value("Qs62")->find("IDENT"), std::string::npos);
    EXPECT_NE(c->value("Qs76")->find("MENU"), std::string::npos);
    EXPECT_EQ(c->value("Qs75"), padded(""));
}

TEST_F(PsxSimServerTest, ConfiguredWordsAreAnnounced) {
    PsxSimOptions options;
    options.qi248 = 0x2000;
    options.blank = {0, 1, 0};
    options.lights = {0, 0, 9};
    start_server(options);
    auto c = connect();
    EXPECT_EQ(c->lines()[0], "Qi248=8192");
    EXPECT_EQ(c->value("Qi90"), "1");
    EXPECT_EQ(c->value("Qi88"), "9");
}

TEST_F(PsxSimServerTest, KeysTypeIntoTheScratchpadOfTheirOwnCdu) {
    auto c = connect();
    // Lines from here on only: the announcement already holds every Qs row, so a wait from 0 could
    // match an old value.
    const std::size_t from = c->lines().size();
    c->send("Qh401=23\nQh401=10\n");  // N A on the Left CDU
    ASSERT_TRUE(c->wait_for_value("Qs75", padded("NA"), 5s, from));
    c->send("Qh403=2\nQh403=38\nQh403=67\nQh403=36\nQh403=68\n");  // 2 / . SP +/- on the Right CDU
    ASSERT_TRUE(c->wait_for_value("Qs103", padded("2/. -"), 5s, from));
    // Takes in any late lines so the loop below also sees updates after the Right CDU's; Qs89 is
    // the Center CDU's scratchpad row.
    c->drain_for(100ms);
    for (std::size_t i = from; i < c->lines().size(); ++i)
        EXPECT_TRUE(c->lines()[i].rfind("Qs89=", 0) != 0) << "the Center CDU was not touched: " << c->lines()[i];
    EXPECT_EQ(server->scratchpad('L'), "NA");
    EXPECT_EQ(server->scratchpad('C'), "");
    EXPECT_EQ(server->scratchpad('R'), "2/. -");
}

TEST_F(PsxSimServerTest, ClrQuickReleaseDeletesOneCharacterAndAHeldClrClearsAll) {
    auto c = connect();
    c->send("Qh401=10\nQh401=11\nQh401=12\n");
    ASSERT_TRUE(c->wait_for_value("Qs75", padded("ABC")));
    std::size_t from = c->lines().size();
    c->send("Qh401=39\nQh401=-1\n");
    ASSERT_TRUE(c->wait_for_value("Qs75", padded("AB"), 5s, from));
    // Long enough for a second delete to show if the release had cleared more.
    c->drain_for(200ms);
    EXPECT_EQ(c->value("Qs75"), padded("AB")) << "a quick release clears nothing more";

    from = c->lines().size();
    c->send("Qh401=39\n");
    // The press alone deletes one character at once, B here; the rest is cleared only by the
    // release after the hold.
    ASSERT_TRUE(c->wait_for_value("Qs75", padded("A"), 5s, from));
    std::this_thread::sleep_for(1000ms);  // what the bridge does to clear the scratchpad
    c->send("Qh401=-1\n");
    ASSERT_TRUE(c->wait_for_value("Qs75", padded(""), 5s, from));
}

TEST_F(PsxSimServerTest, DelShowsDelete) {
    auto c = connect();
    c->send("Qh402=37\n");
    EXPECT_TRUE(c->wait_for_value("Qs89", padded("DELETE")));
}

TEST_F(PsxSimServerTest, LineSelectChangesThePage) {
    auto c = connect();
    const std::size_t from = c->lines().size();
    c->send("Qh402=41\n");  // <FMC on the Center CDU's MENU
    ASSERT_TRUE(c->wait_for_line([](const std::string& l) { return l.rfind("Qs76=", 0) == 0 && l.find("IDENT") != std::string::npos; }, 5s, from));
    c->send("Qh402=46\n");  // <INDEX
    ASSERT_TRUE(c->wait_for_line([](const std::string& l) { return l.rfind("Qs76=", 0) == 0 && l.find("INIT/REF INDEX") != std::string::npos; }, 5s, from));
    EXPECT_EQ(server->page_title('C'), "INIT/REF INDEX");
    EXPECT_EQ(server->page_title('L'), "IDENT");
}

TEST_F(PsxSimServerTest, RouteChangeLightsExecAndExecPutsItOut) {
    auto c = connect();
    // The script sets the word to 8; the route change must add to it, not replace it.
    server->set_light_word('L', 8);  // MSG lit by the script
    ASSERT_TRUE(c->wait_for_value("Qi86", "8"));
    std::size_t from = c->lines().size();
    c->send("Qh401=58\nQh401=14\nQh401=16\nQh401=21\nQh401=21\nQh401=41\n");  // RTE, E G L L, LSK L1
    // 8 becomes 9: only the bit worth 1 is switched on, and the 8 stays.
    ASSERT_TRUE(c->wait_for_value("Qi86", "9", 5s, from));
    EXPECT_TRUE(c->value("Qs62")->find("MOD RTE 1") != std::string::npos);
    from = c->lines().size();
    c->send("Qh401=40\n");
    // EXEC switches that bit off again, back to the script's 8.
    ASSERT_TRUE(c->wait_for_value("Qi86", "8", 5s, from));
    ASSERT_TRUE(c->wait_for_line([](const std::string& l) { return l.rfind("Qs62=", 0) == 0 && l.find("ACT RTE 1") != std::string::npos; }, 5s, from));
    EXPECT_EQ(server->light_word('L'), 8);
}

TEST_F(PsxSimServerTest, ReceivedLinesAreLoggedWithTimeClientAndVerdict) {
    auto c = connect();
    const auto before = std::chrono::steady_clock::now();
    // The second line is cut mid-name across two sends and ends in CRLF; it must be logged joined
    // as Qh401=10 with the CR gone.
    c->send("clientName=Torvane Bridge - PFP7 CPT\nQh4");
    std::this_thread::sleep_for(50ms);
    c->send("01=10\r\nbogus\nQh401=99\nQs75=X\n");
    // This gap is what the 250 ms check between lines[4] and lines[5] relies on.
    std::this_thread::sleep_for(300ms);
    c->send("Qh401=11\n");
    const auto last = server->wait_for_line("^Qh401=11$", 5s);
    ASSERT_TRUE(last);
    const auto lines = server->received_lines();
    ASSERT_EQ(lines.size(), 6u);
    const std::vector<std::pair<std::string, bool>> expected{
        {"clientName=Torvane Bridge - PFP7 CPT", true}, {"Qh401=10", true}, {"bogus", false},
        {"Qh401=99", false}, {"Qs75=X", false}, {"Qh401=11", true}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].line, expected[i].first);
        EXPECT_EQ(lines[i].understood, expected[i].second) << lines[i].line;
        EXPECT_EQ(lines[i].client_id, 1);
        EXPECT_GE(lines[i].time, before);
        if (i > 0) {
            EXPECT_GE(lines[i].time, lines[i - 1].time);
        }
    }
    EXPECT_GE(lines[5].time - lines[4].time, 250ms) << "time stamps are arrival times";
    EXPECT_EQ(server->client_name(1), "Torvane Bridge - PFP7 CPT");
    // A and B come from keys 10 and 11; the three bad lines changed nothing.
    EXPECT_EQ(server->scratchpad('L'), "AB") << "bad lines are ignored, the connection goes on";

    const auto log = log_lines();
    const std::regex stamped(R"(^\[ *\d+\.\d{3}\] c1 > Qh401=10$)");
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return std::regex_match(l, stamped); }));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("c1 ! ignored: malformed") != std::string::npos; }));

    EXPECT_FALSE(server->wait_for_line("^never$", 50ms));
    EXPECT_FALSE(server->wait_for_line("^Qh401=10$", 50ms, 2)) << "from_index skips earlier lines";
}

TEST_F(PsxSimServerTest, TwoClientsSeeEachOthersKeysAndAreToldApart) {
    auto a = connect();
    auto b = connect();
    ASSERT_TRUE(server->wait_for_client_count(2, 5s));
    const std::size_t from_a = a->lines().size();
    b->send("Qh401=25\n");  // P from the second client
    ASSERT_TRUE(a->wait_for_value("Qs75", padded("P"), 5s, from_a));
    ASSERT_TRUE(b->wait_for_value("Qs75", padded("P")));
    a->send("Qh401=26\n");
    const auto line = server->wait_for_line("^Qh401=26$", 5s);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->client_id, 1);
    // wait_for_line also finds lines received earlier, so the older Qh401=25 is found at once.
    EXPECT_EQ(server->wait_for_line("^Qh401=25$", 5s)->client_id, 2);
    EXPECT_TRUE(b->wait_for_value("Qs75", padded("PQ")));
    a.reset();
    EXPECT_TRUE(server->wait_for_client_count(1, 5s)) << "a closing client is fine";
    b->send("Qh401=27\n");
    EXPECT_TRUE(b->wait_for_value("Qs75", padded("PQR")));
}

TEST_F(PsxSimServerTest, ScriptedLinesReachEveryClientAsTheyAre) {
    auto a = connect();
    auto b = connect();
    const std::size_t from = a->lines().size();
    // One line is given with its own newline; clients still see Qi86=5.
    server->send_lines({"Qs62=HELLO", "Qi86=5\n"});
    // send_raw adds no line end, so the two pieces join into one line. The CR is kept because the
    // client splits on '\n' only, giving SPLIT\r.
    server->send_raw("Qs63=SPL");
    server->send_raw("IT\r\n");
    for (auto* c : {a.get(), b.get()}) {
        EXPECT_TRUE(c->wait_for_value("Qs62", "HELLO", 5s, from));
        EXPECT_TRUE(c->wait_for_value("Qi86", "5", 5s, from));
        EXPECT_TRUE(c->wait_for_value("Qs63", "SPLIT\r", 5s, from));
    }
    // Setters map to the announced variables: blank R is Qi91 and light C is Qi87. Row 3 of L is
    // Qs65 (62 + 3), with its colours in Qs503 (500 + 3).
    server->set_qi248(0x80000);
    server->set_blank('R', 2);
    server->set_light_word('C', 8192);
    server->set_row('L', 3, "ROW THREE", std::string("rrrr"));
    EXPECT_TRUE(a->wait_for_value("Qi248", "524288"));
    EXPECT_TRUE(a->wait_for_value("Qi91", "2"));
    EXPECT_TRUE(a->wait_for_value("Qi87", "8192"));
    EXPECT_TRUE(a->wait_for_value("Qs65", "ROW THREE"));
    EXPECT_TRUE(a->wait_for_value("Qs503", "rrrr"));
    // A later client is told the state the setters left.
    auto c = connect();
    EXPECT_EQ(c->lines()[0], "Qi248=524288");
    EXPECT_EQ(c->value("Qi91"), "2");
    EXPECT_EQ(c->value("Qi87"), "8192");
    EXPECT_EQ(c->value("Qs65"), "ROW THREE");
    // 'X' is no CDU letter, and row 14 is past each CDU's 14 rows 0 to 13, so both throw.
    EXPECT_THROW(server->set_blank('X', 1), InvalidValueError);
    EXPECT_THROW(server->set_row('L', 14, "x"), InvalidValueError);
}

TEST_F(PsxSimServerTest, DroppedClientsCanReconnectAndAreAnnouncedAgain) {
    auto a = connect();
    a->send("Qh401=10\n");
    ASSERT_TRUE(a->wait_for_value("Qs75", padded("A")));
    // Closes the connections only; the listener stays open and the CDU state is kept.
    server->drop_connections();
    EXPECT_TRUE(a->wait_for_close());
    EXPECT_TRUE(server->wait_for_client_count(0, 5s));
    EXPECT_TRUE(server->is_listening());
    auto b = connect();
    EXPECT_EQ(b->value("Qs75"), padded("A")) << "the CDU state outlives the connection";
    EXPECT_EQ(server->total_connections(), 2);
}

TEST_F(PsxSimServerTest, DownForAWhileRefusesConnectsThenListensOnTheSamePort) {
    auto a = connect();
    const auto port = server->port();
    // Closes the listener and drops current clients for 1.5 s; the server then reopens on the same
    // port by itself.
    server->go_down_for(1.5s);
    EXPECT_FALSE(server->is_listening());
    EXPECT_TRUE(a->wait_for_close());
    EXPECT_FALSE(TcpTestClient::can_connect(port));
    ASSERT_TRUE(server->wait_until_listening(10s));
    EXPECT_EQ(server->port(), port);
    auto b = connect();
    EXPECT_EQ(b->lines()[0].rfind("Qi248=", 0), 0u);
    const auto log = log_lines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("listening again") != std::string::npos; }));
}

TEST_F(PsxSimServerTest, StopEndsConnectionsAndIsIdempotent) {
    auto a = connect();
    auto b = connect();
    server->stop();
    EXPECT_TRUE(a->wait_for_close());
    EXPECT_TRUE(b->wait_for_close());
    EXPECT_FALSE(TcpTestClient::can_connect(server->port()));
    // A second stop, and a go_down_for after stop, both return without effect.
    server->stop();
    server->go_down_for(1s);  // after stop: does nothing, returns
    EXPECT_FALSE(server->is_listening());
}

TEST_F(PsxSimServerTest, StopWhileDownReturns) {
    server->go_down_for(30s);
    server->stop();
    EXPECT_FALSE(server->is_listening());
}

TEST_F(PsxSimServerTest, AClientThatDoesNotReadIsDroppedAndTheOthersGoOn) {
    auto stuck = connect();  // never reads again
    auto reader = connect();
    bool found = false;
    // reader reads on its own thread while send_raw runs, so its buffers never fill and it is not
    // dropped as well.
    std::thread drain([&] { found = reader->wait_for_value("Qs62", "AFTER", 60s); });
    // Far more than the loopback buffers hold: the send to the stuck client times out.
    server->send_raw(std::string(12 * 1024 * 1024, 'x') + "\n");
    server->send_lines({"Qs62=AFTER"});
    drain.join();
    EXPECT_TRUE(found);
    EXPECT_TRUE(server->wait_for_client_count(1, 10s));
    const auto log = log_lines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("c1 ! send failed") != std::string::npos; }));
}

TEST_F(PsxSimServerTest, APortInUseIsAnIoError) {
    PsxSimOptions options;
    options.port = server->port();
    PsxSimServer second(options);
    EXPECT_THROW(second.start(), IoError);
}

TEST_F(PsxSimServerTest, PressKeyActsLikeAClientKey) {
    auto c = connect();
    // Lower case 'r' names the Right CDU; key 24 shows as O on its scratchpad, Qs103.
    EXPECT_TRUE(server->press_key('r', 24));
    EXPECT_TRUE(c->wait_for_value("Qs103", padded("O")));
    EXPECT_FALSE(server->press_key('R', 77));
    EXPECT_EQ(server->received_count(), 0u) << "press_key is no received line";
}

}  // namespace
}  // namespace torvane::psx_sim
