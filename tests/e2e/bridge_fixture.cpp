// SPDX-License-Identifier: MIT
#include "bridge_fixture.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "text_files.hpp"
#include "wire/unix_socket.hpp"

namespace torvane::e2e {

namespace fs = std::filesystem;

// Splits `text` on ';' and skips empty items, so a trailing ';' adds nothing. Each item is either
// a single sequence number or "first-last". The report count is the distance from first to last,
// counted modulo 256, plus one. For example, "226-189" gives (189 - 226 + 256) % 256 + 1 = 220,
// and "1" gives (0 + 256) % 256 + 1 = 1.
std::vector<CommandCall> parse_sequences(const std::string& text) {
    std::vector<CommandCall> calls;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        if (item.empty()) continue;
        const auto dash = item.find('-');
        const int first = std::atoi(item.substr(0, dash).c_str());
        const int last = dash == std::string::npos ? first : std::atoi(item.substr(dash + 1).c_str());
        // The +256 keeps the left operand of % non-negative: in C++, % of a negative int is
        // negative, so a range that wraps past 255 would give a wrong count without it.
        calls.push_back({first, (last - first + 256) % 256 + 1});
    }
    return calls;
}

// Google Test prints values through operator<<, so a failed comparison of call lists shows
// readable entries.
std::ostream& operator<<(std::ostream& out, const CommandCall& call) {
    return out << "{first " << call.first << ", " << call.reports << " reports}";
}

void BridgeFixture::SetUp() {
    // mkdtemp fills in the XXXXXX of `tmpl` in place. start_program later takes the last six
    // characters of this folder's name for the Wine image name.
    char tmpl[] = "/tmp/torvane-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    panel_socket_ = (dir_ / "panel.sock").string();
    // The control socket path is derived from the Unix socket path before it may be replaced by
    // "tcp/<port>" below, so the test reaches the panel's control side the same way under Wine.
    std::string control_socket = vpanel::control_socket_path(panel_socket_);
    if (const auto app = windows_app_from_environment()) {
        ASSERT_FALSE(app->hid.empty()) << "TORVANE_E2E_WINDOWS_HID must name the hidapi stand-in DLL";
        windows_app_ = *app;
        // A port that is not positive stops the test here, before anything is started.
        const int port = free_loopback_port();
        ASSERT_GT(port, 0);
        panel_socket_ = "tcp/" + std::to_string(port);
    }

    sim_log_ = std::make_shared<SimLog>();
    psx_sim::PsxSimOptions options;
    // Port 0 leaves the choice of port to the emulator. start_program reads the chosen port back
    // through sim_->port() when it writes torvane.ini.
    options.port = 0;
    // The sink keeps its own copy of the shared pointer, so it does not depend on the fixture
    // object. Only the newest 400 lines are kept, and TearDown prints at most the last 60.
    options.log_sink = [log = sim_log_](const std::string& line) {
        std::lock_guard lock(log->mutex);
        log->lines.push_back(line);
        if (log->lines.size() > 400) log->lines.pop_front();
    };
    // The emulator runs before the panel and the program start, so its host and port are known by
    // the time torvane.ini is written.
    sim_ = std::make_unique<psx_sim::PsxSimServer>(options);
    sim_->start();

    panel_process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VIRTUAL_PANEL_EXE, "--headless", "--no-stdin", "--socket", panel_socket_, "--control",
                                 control_socket, "--pid", "BB37"},
        std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "offscreen"}}, dir_ / "virtual_panel.out", dir_);
    panel_ = std::make_unique<vpanel::VirtualPanelControl>(control_socket);
    // On failure the message carries the panel's whole output file, which is usually the only clue
    // to why it did not start.
    ASSERT_TRUE(panel_->connect(30.0)) << "the virtual panel did not answer on its control socket\n"
                                       << read_whole_file(dir_ / "virtual_panel.out");
}

void BridgeFixture::start_program(const std::string& extra_ini, ChildProcess::Stdout stdout_to) {
    if (windows_program()) {
        // A copy of the folder under a name of its own: the polite stop asks Wine to close
        // the windows of this image name, and other tests may run their own beside it.
        const fs::path app = program_folder();
        // The image name is "torvane-" plus the folder's six-character mkdtemp suffix. A folder
        // ending in "a1B2c3" gives "torvane-a1B2c3.exe".
        const std::string image = "torvane-" + dir_.filename().string().substr(dir_.filename().string().size() - 6) + ".exe";
        const fs::path exe = install_windows_copy(*windows_app_, app, image);
        // The settings go beside the copied exe, because program_folder() is dir_/app here.
        // close() flushes the file before the child is started.
        std::ofstream ini(app / "torvane.ini");
        ini << "# written by the end-to-end test\n[PSX]\nhost = " << sim_->host() << "\nport = " << sim_->port() << "\n"
            << extra_ini;
        ini.close();
        program_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{WINE_EXE, exe.string(), "--debug"},
            std::map<std::string, std::string>{
                // The window on Wine's own display driver, whatever the test was given.
                {"QT_QPA_PLATFORM", "windows"},
                {"TORVANE_VIRTUAL_PANEL", panel_socket_},
                {"TORVANE_LOCK_DIR", wine_path(dir_ / "locks")},
                {"TORVANE_LOG_FILE", wine_path(dir_ / "torvane.log")},
            },
            dir_ / "torvane.out", app, stdout_to);
        // From here on, stop() calls this request instead of sending SIGTERM.
        program_->set_polite_stop(windows_polite_stop(image));
        return;
    }
    // Each test runs its own copy of the binary. overwrite_existing lets a second start in the
    // same test replace the copy instead of throwing.
    const fs::path exe = dir_ / program_exe_.filename();
    fs::copy_file(program_exe_, exe, fs::copy_options::overwrite_existing);
    std::ofstream ini(dir_ / "torvane.ini");
    // The same settings header as in the Wine branch, here in dir_, which is program_folder() on
    // Linux. The file is closed before the program starts.
    ini << "# written by the end-to-end test\n[PSX]\nhost = " << sim_->host() << "\nport = " << sim_->port() << "\n" << extra_ini;
    ini.close();
    program_ = std::make_unique<ChildProcess>(std::vector<std::string>{exe.string(), "--debug"},
                                              std::map<std::string, std::string>{
                                                  {"QT_QPA_PLATFORM", "offscreen"},
                                                  {"LD_LIBRARY_PATH", VIRTUAL_HID_DIR},
                                                  {"TORVANE_VIRTUAL_PANEL", panel_socket_},
                                                  // Tests running side by side share no panel locks.
                                                  {"TORVANE_LOCK_DIR", (dir_ / "locks").string()},
                                              },
                                              dir_ / "torvane.out", dir_, stdout_to);
}

// Rescans every received line on each 20 ms poll, so `count` is a total over the whole run and not
// a count of new names.
bool BridgeFixture::wait_for_client_names(int count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int names = 0;
        // rfind with position 0 matches only at the start of the line, which makes it a prefix
        // test. The bool adds 0 or 1.
        for (const auto& line : sim_->received_lines()) names += line.line.rfind("clientName=", 0) == 0;
        if (names >= count) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// The program is stopped first, while the panel and the emulator it talks to are still up. Then
// come the control connection, the panel process and the emulator.
void BridgeFixture::TearDown() {
    std::string program_status = "not started";
    if (program_) {
        const int status = program_->stop(15s);
        // The status is described before anything else is torn down, so the failure report can say
        // how torvane ended.
        program_status = describe_wait_status(status) + (program_->was_killed() ? " (killed after SIGTERM)" : "");
    }
    panel_.reset();
    if (panel_process_) panel_process_->stop(10s);
    if (sim_) sim_->stop();
    if (HasFailure()) {
        std::string sim_tail;
        {
            std::lock_guard lock(sim_log_->mutex);
            // `skip` stays at 0 when there are 60 lines or fewer, which keeps the unsigned
            // subtraction from wrapping.
            const std::size_t skip = sim_log_->lines.size() > 60 ? sim_log_->lines.size() - 60 : 0;
            for (std::size_t i = skip; i < sim_log_->lines.size(); ++i) sim_tail += sim_log_->lines[i] + "\n";
        }
        std::cerr << "--- torvane (" << program_status << "), its output:\n"
                  << last_lines(program_output(), 40) << "--- virtual panel:\n"
                  << last_lines(read_whole_file(dir_ / "virtual_panel.out"), 20) << "--- emulator:\n"
                  << sim_tail << "--- torvane.ini:\n"
                  << read_ini();
    }
    std::error_code ec;
    // The error_code overload keeps TearDown from throwing. `dir_` is empty when mkdtemp failed in
    // SetUp.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::optional<psx_sim::ReceivedLine> BridgeFixture::wait_line(const std::string& line,
                                                              std::chrono::milliseconds timeout,
                                                              std::size_t from) const {
    // Matches whole lines only: a received line that merely starts with `line` does not count.
    return sim_->wait_for_line([&line](const psx_sim::ReceivedLine& l) { return l.line == line; }, timeout, from);
}

// Works on one snapshot of the received lines. A `from` at or past its end gives an empty result.
std::vector<psx_sim::ReceivedLine> BridgeFixture::key_lines(std::size_t from) const {
    std::vector<psx_sim::ReceivedLine> out;
    const auto all = sim_->received_lines();
    for (std::size_t i = from; i < all.size(); ++i) {
        if (all[i].line.rfind("Qh", 0) == 0) out.push_back(all[i]);
    }
    return out;
}

std::vector<psx_sim::ReceivedLine> BridgeFixture::wait_key_lines(std::size_t count, std::chrono::milliseconds timeout,
                                                                 std::size_t from) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto lines = key_lines(from);
        // At the deadline the lines seen so far are returned even if there are fewer than `count`,
        // so the caller checks the size.
        if (lines.size() >= count || std::chrono::steady_clock::now() >= deadline) return lines;
        std::this_thread::sleep_for(20ms);
    }
}

vpanel::ScreenDump BridgeFixture::expected_screen(char cdu, bool lcd) const {
    std::array<std::string, 14> text, colours;
    for (int r = 0; r < 14; ++r) {
        text[static_cast<std::size_t>(r)] = sim_->text_row(cdu, r);
        // For the CRT case the colour rows stay empty, and expected_dump is given 'g' instead of
        // 'w'.
        if (lcd) colours[static_cast<std::size_t>(r)] = sim_->colour_row(cdu, r);
    }
    return expected_dump(text, colours, lcd ? 'w' : 'g');
}

std::string BridgeFixture::wait_panel_shows(char cdu, bool lcd, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Rebuilds the expected screen on every 50 ms poll, so a change on the emulator's side
        // while waiting is followed.
        const std::string difference = dump_difference(expected_screen(cdu, lcd), panel_->screen());
        if (difference.empty() || std::chrono::steady_clock::now() >= deadline) return difference;
        std::this_thread::sleep_for(50ms);
    }
}

std::string BridgeFixture::read_ini() const { return read_whole_file(program_folder() / "torvane.ini"); }

// Under Wine the log comes through the log file: a GUI program's standard output is not
// the terminal's there.
std::string BridgeFixture::program_output() const {
    // Picks "torvane.log" when the program runs under Wine and "torvane.out" otherwise.
    return read_whole_file(dir_ / (windows_program() ? "torvane.log" : "torvane.out"));
}

}  // namespace torvane::e2e
