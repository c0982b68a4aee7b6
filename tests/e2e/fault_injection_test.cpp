// SPDX-License-Identifier: MIT
// Faults injected into the real torvane program while it runs between the virtual panel and
// the simulator emulator: a simulator host that vanishes without a word, a simulator that
// goes down and comes back again and again. Each case has a fixed seed and a short default
// length; TORVANE_FAULT_CYCLES makes the repeated ones run longer (see README).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

#include "bridge_fixture.hpp"
#include "net_namespace.hpp"

namespace torvane::e2e {
namespace {

using psx_sim::ReceivedLine;
using Clock = std::chrono::steady_clock;

constexpr auto START_TIMEOUT = 30s;
constexpr auto LINE_TIMEOUT = 10s;

int env_int(const char* name, int fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return fallback;
    const int n = std::atoi(value);
    return n > 0 ? n : fallback;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The letter keys in turn: consecutive presses always differ, so a key sent twice or out of
// order shows in the sequence.
std::string letter(std::size_t i) { return std::string(1, static_cast<char>('A' + i % 26)); }
std::string letter_line(std::size_t i) { return "Qh401=" + std::to_string(10 + i % 26); }

// The first line of each connection, by client id.
std::map<int, std::string> first_lines(const std::vector<ReceivedLine>& lines) {
    std::map<int, std::string> out;
    for (const auto& l : lines) out.emplace(l.client_id, l.line);
    return out;
}

// Entries of a /proc folder of a process: its threads (task) or open descriptors (fd).
int proc_entries(pid_t pid, const char* what) {
    std::error_code ec;
    int n = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/" + what, ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return n;
}

int count_of(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
    return n;
}

// Resident memory of a process in KiB (VmRSS), 0 when unknown.
long rss_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// One piece of a flood: lines without "=", huge values (below and above the line bound),
// invalid UTF-8, stray bytes, empty and carriage-return lines.
std::string flood_piece(std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 6), byte(0, 255), small(1, 400), big(1000, 150000), var(0, 999);
    switch (kind(rng)) {
        case 0:
            return "this line has no equals sign " + std::to_string(var(rng)) + "\n";
        case 1:
            return "Qs" + std::to_string(var(rng)) + "=" + std::string(static_cast<std::size_t>(big(rng)), 'V') + "\n";
        case 2:
            return "Qs" + std::to_string(var(rng)) + "=\xff\xfe\xc0\x80\xed\xa0\x80\xf4\x90\x80\x80 \xe2\x82\n";
        case 3: {
            std::string out;
            const int n = small(rng);
            for (int i = 0; i < n; ++i) {
                const char c = static_cast<char>(byte(rng));
                out += c == '\n' ? ' ' : c;
            }
            return out + "\n";
        }
        case 4:
            return "=\n\r\n\n==\nQi\nQs=\n";
        case 5:
            return "Qi" + std::to_string(var(rng)) + "=" + std::string(static_cast<std::size_t>(small(rng)), '9') + "\r\r\n";
        default:
            return "Qx" + std::to_string(var(rng)) + "=" + std::to_string(byte(rng)) + "\n";
    }
}

class FaultInjection : public BridgeFixture {
protected:
    // Waits until the program's output from `from` on holds one of `needles`; the position.
    std::optional<std::size_t> wait_output(const std::vector<std::string>& needles, std::size_t from,
                                           std::chrono::milliseconds timeout) const {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const std::string out = program_output();
            for (const auto& n : needles) {
                if (const auto pos = out.find(n, from); pos != std::string::npos) return pos;
            }
            if (Clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(100ms);
        }
    }

    void start_and_connect() {
        start_program();
        ASSERT_TRUE(wait_for_client_names(1, START_TIMEOUT)) << "torvane never connected to the emulator";
        panel_->press("EXEC");
        ASSERT_TRUE(wait_line("Qh401=40", LINE_TIMEOUT));
    }
};

TEST_F(FaultInjection, ASimulatorHostThatVanishesIsDroppedWithinSecondsAndLaterKeysFollowTheReconnect) {
    NetNamespace net;
    if (!net.error().empty()) GTEST_SKIP() << "no network namespace for the simulator's host: " << net.error();

    // The emulator moves into the namespace: the program reaches it over the veth pair.
    sim_->stop();
    psx_sim::PsxSimOptions options;
    options.host = NetNamespace::PEER_ADDRESS;
    options.log_sink = [log = sim_log_](const std::string& line) {
        std::lock_guard lock(log->mutex);
        log->lines.push_back(line);
        if (log->lines.size() > 400) log->lines.pop_front();
    };
    net.run_inside([&] {
        sim_ = std::make_unique<psx_sim::PsxSimServer>(options);
        sim_->start();
    });
    start_and_connect();
    if (HasFatalFailure()) return;

    const std::size_t from = sim_->received_count();
    const std::size_t output_from = program_output().size();
    net.cut();
    const auto cut_at = Clock::now();
    // Pressed inside the detection window: written into the dead connection, so it may be
    // lost (that is the window the README states), but it must never arrive twice.
    panel_->press("A");

    const auto found = wait_output({"[PSX RX] connection lost", "[PSX] send connection lost"}, output_from, 90s);
    const double detection = seconds_since(cut_at);
    ASSERT_TRUE(found) << "the dead connection was not noticed within 90 s";
    std::cout << "[ FIGURES  ] dead simulator host noticed after " << detection << " s\n";
    RecordProperty("detection_seconds", std::to_string(detection));
    // About 8 s by design (3 s idle + 5 probes 1 s apart, or 8 s of unacknowledged send);
    // the rest is margin for a loaded machine.
    EXPECT_LT(detection, 30.0);

    // Keys pressed after the loss is known are queued like in any outage.
    panel_->type("XYZ");
    std::this_thread::sleep_for(1s);
    net.restore();

    const auto arrived = wait_line("Qh401=35", 90s, from);
    ASSERT_TRUE(arrived) << "the queued keys never arrived after the cable came back";
    std::vector<std::string> keys;
    for (const auto& l : key_lines(from)) {
        keys.push_back(l.line);
        if (l.line != "Qh401=10") {
            EXPECT_NE(l.client_id, 1) << l.line << " on the dead connection?";
        }
    }
    const auto a_count = std::count(keys.begin(), keys.end(), "Qh401=10");
    EXPECT_LE(a_count, 1) << "a key arrived twice";
    std::erase(keys, "Qh401=10");
    EXPECT_EQ(keys, (std::vector<std::string>{"Qh401=33", "Qh401=34", "Qh401=35"}));
    EXPECT_EQ(first_lines(sim_->received_lines()).at(arrived->client_id), CLIENT_NAME_LINE);
    std::cout << "[ FIGURES  ] key pressed inside the detection window: " << (a_count ? "delivered" : "lost")
              << "\n";
}

TEST_F(FaultInjection, SimulatorRestartsWhileKeysArePressedLoseNoQueuedKeyAndSendNoneTwice) {
    const int cycles = env_int("TORVANE_FAULT_CYCLES", 5);
    std::mt19937 rng(20261216);
    start_and_connect();
    if (HasFatalFailure()) return;

    struct Press {
        std::size_t index;
        bool while_down;
        bool near_kill = false;  // within a second before the emulator went down
        int connections_before = 0;
    };
    std::vector<Press> presses;
    std::vector<Clock::time_point> press_times;
    const std::size_t from = sim_->received_count();
    auto press_next = [&](bool down) {
        const std::size_t i = presses.size();
        presses.push_back({i, down, false, sim_->total_connections()});
        press_times.push_back(Clock::now());
        panel_->press(letter(i), 0.03);
    };

    std::uniform_int_distribution<int> up_keys(2, 10), gap_ms(40, 250), down_ms(300, 3000);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        ASSERT_TRUE(wait_for_client_names(cycle + 1, 60s)) << "no reconnect after restart " << cycle;
        const int n = up_keys(rng);
        for (int k = 0; k < n; ++k) {
            press_next(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(rng)));
        }
        const auto down_for = std::chrono::milliseconds(down_ms(rng));
        const auto kill_at = Clock::now();
        sim_->go_down_for(down_for);
        for (std::size_t j = 0; j < presses.size(); ++j) {
            if (!presses[j].while_down && kill_at - press_times[j] < 1s) presses[j].near_kill = true;
        }
        while (!sim_->is_listening()) {
            press_next(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(rng)));
        }
    }
    ASSERT_FALSE(presses.empty());
    ASSERT_TRUE(wait_for_client_names(cycles + 1, 60s)) << "no reconnect after the last restart";
    // Every key, or the time-out when one is lost; then a moment for any key sent twice.
    wait_key_lines(presses.size(), 30s, from);
    std::this_thread::sleep_for(1s);

    const auto received = sim_->received_lines();
    const auto names = first_lines(received);
    std::vector<ReceivedLine> keys = key_lines(from);
    // Match the received key lines against the presses in order; only a key pressed just
    // before a restart may be missing (it can be written into the closing connection).
    std::size_t r = 0;
    int lost_near_kill = 0, down_keys = 0;
    for (const auto& p : presses) {
        down_keys += p.while_down;
        if (r < keys.size() && keys[r].line == letter_line(p.index)) {
            EXPECT_EQ(names.at(keys[r].client_id), CLIENT_NAME_LINE);
            if (p.while_down) {
                EXPECT_GT(keys[r].client_id, p.connections_before) << "key " << p.index << " pressed while down";
            }
            ++r;
            continue;
        }
        if (p.near_kill) {
            ++lost_near_kill;
            continue;
        }
        ADD_FAILURE() << "key " << p.index << " (" << letter_line(p.index) << (p.while_down ? ", pressed while down" : "")
                      << ") missing or out of order; received next: " << (r < keys.size() ? keys[r].line : "nothing");
        break;
    }
    EXPECT_EQ(r, keys.size()) << "key lines beyond the presses (sent twice?)";
    std::cout << "[ FIGURES  ] " << cycles << " restarts, " << presses.size() << " keys (" << down_keys
              << " while down), " << lost_near_kill << " lost just before a restart\n";
}

TEST_F(FaultInjection, PanelUnpluggedAtRandomMomentsStartsCleanRunsAndLeaksNothing) {
    const int cycles = env_int("TORVANE_FAULT_CYCLES", 4);
    std::mt19937 rng(1216);
    start_and_connect();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(panel_->wait_for_stat("ready", 1, 30.0));

    // The emulator changes a row every 50 ms, so that frames are on the way at any moment.
    std::atomic<bool> stop_rows{false};
    std::thread rows([&] {
        for (int i = 0; !stop_rows.load(); ++i) {
            sim_->set_row('L', 1 + i % 12, "ROW " + std::to_string(i));
            std::this_thread::sleep_for(50ms);
        }
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& t;
        ~Join() {
            stop = true;
            t.join();
        }
    } join{stop_rows, rows};

    const pid_t pid = program_->pid();
    std::this_thread::sleep_for(2s);
    const int base_threads = proc_entries(pid, "task");
    const int base_fds = proc_entries(pid, "fd");
    ASSERT_GT(base_threads, 0);
    ASSERT_GT(base_fds, 0);

    // Every other unplug comes 0 to 1.2 s after the plug, inside the font upload or just
    // after it; the others come once the run is up, at a random moment between frames or
    // inside one, after threads and descriptors were counted against the first run's.
    std::uniform_int_distribution<int> early_ms(0, 1200), late_ms(0, 1000);
    int max_threads = base_threads, max_fds = base_fds, measured = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const std::size_t out_from = program_output().size();
        panel_->unplug();
        ASSERT_TRUE(wait_output({"[HID] CDU disconnected"}, out_from, 20s)) << "unplug " << cycle << " not noticed";
        const int connections = sim_->total_connections();
        panel_->plug();
        ASSERT_TRUE(panel_->wait_for_stat("sessions", cycle + 1, 30.0)) << "no new run after plug " << cycle;
        if (cycle % 2 == 1 && cycle != cycles) {
            std::this_thread::sleep_for(std::chrono::milliseconds(early_ms(rng)));
            const auto calls = parse_sequences(panel_->stats().at("sequences"));
            if (!calls.empty()) {
                EXPECT_EQ(calls.front().first, 1) << "run " << cycle + 1 << " did not start its upload at 1";
            }
            continue;
        }
        ASSERT_TRUE(panel_->wait_for_stat("ready", 1, 30.0)) << "run " << cycle + 1 << " never got ready";
        ASSERT_TRUE(sim_->wait_for_connections(connections + 1, 30s)) << "run " << cycle + 1 << " never connected";
        EXPECT_EQ(parse_sequences(panel_->stats().at("sequences")), STARTUP_CALLS) << panel_->stats().at("sequences");
        const auto deadline = Clock::now() + 20s;
        int threads = 0, fds = 0;
        for (;;) {
            threads = proc_entries(pid, "task");
            fds = proc_entries(pid, "fd");
            max_threads = std::max(max_threads, threads);
            max_fds = std::max(max_fds, fds);
            if ((threads == base_threads && fds == base_fds) || Clock::now() >= deadline) break;
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_EQ(threads, base_threads) << "threads in run " << cycle + 1;
        EXPECT_EQ(fds, base_fds) << "descriptors in run " << cycle + 1;
        ++measured;
        std::this_thread::sleep_for(std::chrono::milliseconds(late_ms(rng)));
    }
    ASSERT_TRUE(program_->running()) << "torvane ended";
    EXPECT_GT(measured, 0);
    EXPECT_EQ(panel_->stat("violations"), 0) << ::testing::PrintToString(panel_->violations());
    EXPECT_EQ(count_of(program_output(), "[HID] CDU disconnected"), cycles);
    const std::size_t from = sim_->received_count();
    panel_->press("EXEC");
    EXPECT_TRUE(wait_line("Qh401=40", 30s, from));
    std::cout << "[ FIGURES  ] " << cycles << " unplugs: threads " << base_threads << " (peak " << max_threads
              << "), descriptors " << base_fds << " (peak " << max_fds << "), counted in " << measured
              << " runs\n";
}

TEST_F(FaultInjection, AFloodOfMalformedLinesKeepsMemoryBoundedAndLosesNoKey) {
    const int seconds = env_int("TORVANE_FLOOD_SECONDS", 8);
    start_and_connect();
    if (HasFatalFailure()) return;
    const pid_t pid = program_->pid();
    std::this_thread::sleep_for(2s);
    const long base_rss = rss_kib(pid);
    ASSERT_GT(base_rss, 0);

    std::atomic<bool> stop_flood{false};
    std::atomic<long long> flooded{0};
    std::thread flood([&] {
        std::mt19937 rng(4242);
        // First 10 MB without a line feed, then lines as fast as the connection takes them.
        const std::string no_feed(1 << 20, 'Z');
        for (int i = 0; i < 10 && !stop_flood.load(); ++i) {
            sim_->send_raw(no_feed);
            flooded += static_cast<long long>(no_feed.size());
        }
        sim_->send_raw("\n");
        while (!stop_flood.load()) {
            std::string chunk;
            while (chunk.size() < 256 * 1024) chunk += flood_piece(rng);
            sim_->send_raw(chunk);
            flooded += static_cast<long long>(chunk.size());
        }
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& t;
        ~Join() {
            stop = true;
            if (t.joinable()) t.join();
        }
    } join{stop_flood, flood};

    const std::size_t from = sim_->received_count();
    const auto started = Clock::now();
    long peak_rss = base_rss;
    std::size_t presses = 0;
    while (seconds_since(started) < seconds) {
        panel_->press(letter(presses++), 0.03);
        peak_rss = std::max(peak_rss, rss_kib(pid));
        std::this_thread::sleep_for(150ms);
    }
    stop_flood = true;
    flood.join();
    const double flood_seconds = seconds_since(started);
    peak_rss = std::max(peak_rss, rss_kib(pid));

    const auto keys = wait_key_lines(presses, 30s, from);
    std::this_thread::sleep_for(500ms);
    std::vector<std::string> expected, got;
    for (std::size_t i = 0; i < presses; ++i) expected.push_back(letter_line(i));
    for (const auto& k : key_lines(from)) got.push_back(k.line);
    EXPECT_EQ(got, expected) << "key lines lost, doubled or reordered under the flood";
    ASSERT_TRUE(program_->running()) << "torvane ended under the flood";
    // Bounded: the 10 MB line and the huge values are not kept (lines stop at 64 KiB).
    EXPECT_LT(peak_rss - base_rss, 64 * 1024) << "resident memory grew from " << base_rss << " KiB to " << peak_rss;

    // Still relaying screens afterwards.
    sim_->set_row('L', 2, "AFTER THE FLOOD");
    EXPECT_TRUE(panel_->wait_for_text("AFTER THE FLOOD", 30.0)) << "the screen relay stopped after the flood";
    std::cout << "[ FIGURES  ] flood " << flooded.load() / (1024 * 1024) << " MiB in " << flood_seconds << " s, "
              << presses << " keys, resident memory " << base_rss << " KiB before, peak " << peak_rss << " KiB\n";
}

std::vector<std::string> lines_without(const std::string& text, const std::string& key) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(key, 0) != 0) out.push_back(line);
        start = end + 1;
    }
    return out;
}

// The settings file spoilt while the program runs, then a save (the run's end, when the
// panel is unplugged, saves ACTIVE_CDU and BRIGHTNESS) and a new run that reads it again.
TEST_F(FaultInjection, ASettingsFileSpoiltWhileRunningGivesClearLinesAndKeepsTheUsersLines) {
    start_and_connect();
    if (HasFatalFailure()) return;
    const std::filesystem::path ini = dir_ / "torvane.ini";
    const std::string good = read_ini();
    ASSERT_NE(good.find("PID = BB37"), std::string::npos) << good;
    const std::string port_line = "port = " + std::to_string(sim_->port());

    // Ends the run with an unplug; returns the program's output of that end.
    auto end_run = [&]() -> std::string {
        const std::size_t from = program_output().size();
        panel_->unplug();
        EXPECT_TRUE(wait_output({"[HID] CDU disconnected"}, from, 20s));
        std::this_thread::sleep_for(1s);  // the save comes with the run's end
        return program_output().substr(from);
    };
    auto next_run = [&](const std::string& file_text) {
        std::error_code ec;
        std::filesystem::remove_all(ini, ec);
        std::ofstream(ini, std::ios::binary) << file_text;
        const int connections = sim_->total_connections();
        panel_->plug();
        EXPECT_TRUE(sim_->wait_for_connections(connections + 1, 40s)) << "the next run did not connect";
    };

    {
        SCOPED_TRACE("read-only file");
        if (std::system(("chattr +i '" + ini.string() + "' 2>/dev/null").c_str()) != 0) {
            std::cout << "[ SKIPPED  ] read-only case: chattr +i not available here\n";
        } else {
            const std::string out = end_run();
            EXPECT_EQ(std::system(("chattr -i '" + ini.string() + "'").c_str()), 0);
            EXPECT_NE(out.find("[CONFIG] failed to save"), std::string::npos) << out;
            EXPECT_EQ(read_ini(), good) << "a failed save changed the file";
            next_run(good);
        }
    }
    {
        SCOPED_TRACE("file replaced by a folder");
        std::filesystem::remove(ini);
        std::filesystem::create_directory(ini);
        std::ofstream(ini / "inside.txt") << "the user's file\n";
        const std::string out = end_run();
        EXPECT_NE(out.find("[CONFIG] failed to save"), std::string::npos) << out;
        EXPECT_TRUE(std::filesystem::is_directory(ini));
        EXPECT_TRUE(std::filesystem::exists(ini / "inside.txt")) << "the folder's content was touched";
        next_run(good);
    }
    {
        SCOPED_TRACE("file deleted");
        std::filesystem::remove(ini);
        const std::string out = end_run();
        // Either written anew with the saved keys, or the failure said so.
        bool written = false;
        for (int i = 0; i < 50 && !written; ++i) {
            std::string text = read_ini();
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
            written = std::filesystem::exists(ini) && text.find("ACTIVE_CDU") != std::string::npos;
            if (!written) std::this_thread::sleep_for(200ms);
        }
        std::string listing;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) listing += e.path().filename().string() + " ";
        EXPECT_TRUE(written || out.find("[CONFIG] failed to save") != std::string::npos)
            << out << "\nfolder: " << listing << "\nfile: " << read_ini();
        next_run(good);
    }
    {
        SCOPED_TRACE("file filled with garbage");
        const std::string garbage = "# the user's own note: keep me\n"
                                    "[PSX]\nhost = 127.0.0.1\n" +
                                    port_line +
                                    "\nthis line is garbage\n\xff\xfe\x01\x02 binary \xc0\x80\n= no key\n[Nonsense\n"
                                    "[FMC]\nPID = BB37\nDID = 33BB\nACTIVE_CDU = L\nBRIGHTNESS = 5\nATC_KEY = MAYBE\n" +
                                    std::string(10000, 'x') + "\n[GUI]\nFULL_X = zero\n";
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << garbage;
        const std::string out = end_run();
        EXPECT_EQ(out.find("[CONFIG] failed to save"), std::string::npos) << out;
        const std::string after = read_ini();
        EXPECT_EQ(lines_without(after, "BRIGHTNESS"), lines_without(garbage, "BRIGHTNESS"))
            << "lines other than the saved key changed";
        EXPECT_EQ(after.find("BRIGHTNESS = 5"), std::string::npos) << "BRIGHTNESS was not saved";
        // The next run still finds the emulator: the program read its settings when it
        // started, and a file spoilt since does not stop it (the garbage is read, with a line
        // for each thing skipped, at the next start).
        const std::size_t from = program_output().size();
        const int connections = sim_->total_connections();
        panel_->plug();
        EXPECT_TRUE(sim_->wait_for_connections(connections + 1, 40s)) << "no run after the garbage file";
        const std::string read_out = program_output().substr(from);
        EXPECT_NE(read_out.find("[CONFIG]"), std::string::npos) << read_out;
        std::cout << "[ FIGURES  ] the next run's configuration lines:\n";
        std::istringstream lines(read_out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("[CONFIG]", 0) == 0) std::cout << "    " << line.substr(0, 110) << "\n";
        }
    }
    EXPECT_TRUE(program_->running()) << "torvane ended";
    const std::size_t from = sim_->received_count();
    panel_->press("EXEC");
    EXPECT_TRUE(wait_line("Qh401=40", 30s, from));
}

}  // namespace
}  // namespace torvane::e2e
