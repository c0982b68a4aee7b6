// SPDX-License-Identifier: MIT
#include "cockpit_fixture.hpp"

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "text_files.hpp"
#include "wire/unix_socket.hpp"

namespace torvane::e2e {

namespace fs = std::filesystem;

void CockpitFixture::SetUp() {
    // mkdtemp fills in the XXXXXX suffix in place, so tmpl then holds the created folder's path;
    // if it fails, the ASSERT ends SetUp with dir_ still empty, and TearDown skips the removal.
    char tmpl[] = "/tmp/torvane-cockpit-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    windows_app_ = windows_app_from_environment();
    if (windows_app_) ASSERT_FALSE(windows_app_->hid.empty()) << "TORVANE_E2E_WINDOWS_HID must name the hidapi stand-in DLL";
    else fs::copy_file(TORVANE_EXE, dir_ / "torvane");

    sim_log_ = std::make_shared<SimLog>();
    psx_sim::PsxSimOptions options;
    // Port 0 lets the system pick a free port; start_program reads the chosen one back through
    // sim_->port() and writes it into each settings file.
    options.port = 0;
    // The Right CDU shows another page than the Left one, so each panel's page is its own.
    options.start_pages = {psx_sim::Page::Ident, psx_sim::Page::Menu, psx_sim::Page::Menu};
    // The sink holds its own shared_ptr to the SimLog, and the mutex guards the deque against
    // TearDown reading it while the emulator may still be logging.
    options.log_sink = [log = sim_log_](const std::string& line) {
        std::lock_guard lock(log->mutex);
        log->lines.push_back(line);
        // Only the latest 400 lines are kept: the 401st line pushes out the oldest.
        if (log->lines.size() > 400) log->lines.pop_front();
    };
    sim_ = std::make_unique<psx_sim::PsxSimServer>(options);
    sim_->start();
}

CockpitFixture::Panel& CockpitFixture::add_panel(const std::string& name, const std::string& pid_hex) {
    // panels_ is a deque, so the returned reference stays valid when later panels are added.
    Panel& panel = panels_.emplace_back();
    panel.name = name;
    panel.socket = (dir_ / (name + ".sock")).string();
    // The control socket path is derived from the Unix socket path before it may be replaced
    // below, so under Wine only the data socket moves to TCP and the control socket stays in dir_.
    const std::string control_socket = vpanel::control_socket_path(panel.socket);
    if (windows_app_) panel.socket = "tcp/" + std::to_string(free_loopback_port());
    panel.process = std::make_unique<ChildProcess>(
        std::vector<std::string>{VIRTUAL_PANEL_EXE, "--headless", "--no-stdin", "--socket", panel.socket, "--control",
                                 control_socket, "--pid", pid_hex, "--serial", "VPANEL-" + name, "--hid-path",
                                 "virtual-panel-" + name},
        std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "offscreen"}}, dir_ / (name + ".panel.out"), dir_);
    panel.control = std::make_unique<vpanel::VirtualPanelControl>(control_socket);
    // EXPECT rather than ASSERT, so the panel is still returned; the message carries the panel's
    // own output file.
    EXPECT_TRUE(panel.control->connect(30.0)) << "the virtual panel " << name << " did not answer\n"
                                              << read_whole_file(dir_ / (name + ".panel.out"));
    return panel;
}

CockpitFixture::Program& CockpitFixture::start_program(const std::string& name, const std::string& fmc_lines,
                                                       const std::map<std::string, std::string>& env) {
    Program& program = programs_.emplace_back();
    program.name = name;
    program.settings = dir_ / (name + ".ini");
    program.output = dir_ / (name + ".out");
    program.log = dir_ / (name + ".log");
    std::ofstream ini(program.settings);
    // Any [FMC] section comes only from fmc_lines, appended as is after [PSX], which is the order
    // fmc_value relies on.
    ini << "# " << name << "'s settings\n[PSX]\nhost = 127.0.0.1\nport = " << sim_->port() << "\n" << fmc_lines;
    // Closed before the child starts, so the program reads the complete file.
    ini.close();
    std::string sockets;
    // The sockets of all panels added so far are joined with ':', e.g. panels L and R give
    // "<dir>/L.sock:<dir>/R.sock"; panels added after this call are not seen by this program.
    for (const Panel& panel : panels_) sockets += (sockets.empty() ? "" : ":") + panel.socket;
    if (windows_app_) {
        // The image name ends with the last six characters of the temporary folder's name, the
        // part mkdtemp filled in, so copies from different runs get different names;
        // windows_polite_stop later uses this name to address this copy.
        const std::string image = "torvane-" + name + "-" + dir_.filename().string().substr(dir_.filename().string().size() - 6) + ".exe";
        const fs::path exe = install_windows_copy(*windows_app_, dir_ / (name + "-app"), image);
        std::map<std::string, std::string> variables{
            // The window on Wine's own display driver, whatever the test was given.
            {"QT_QPA_PLATFORM", "windows"},
            {"TORVANE_VIRTUAL_PANEL", sockets},
            {"TORVANE_LOG_FILE", wine_path(program.log)},
        };
        // Entries in env replace the fixture's defaults with the same key, because map assignment
        // overwrites.
        for (const auto& [key, value] : env) variables[key] = value;
        program.process = std::make_unique<ChildProcess>(
            std::vector<std::string>{WINE_EXE, exe.string(), "--debug", "--settings", wine_path(program.settings)},
            variables, program.output, dir_);
        program.process->set_polite_stop(windows_polite_stop(image));
        return program;
    }
    std::map<std::string, std::string> variables{
        {"QT_QPA_PLATFORM", "offscreen"},
        {"LD_LIBRARY_PATH", VIRTUAL_HID_DIR},
        {"TORVANE_VIRTUAL_PANEL", sockets},
        {"TORVANE_LOCK_DIR", (dir_ / "locks").string()},
        {"TORVANE_LOG_FILE", (dir_ / (name + ".log")).string()},
    };
    for (const auto& [key, value] : env) variables[key] = value;
    program.process = std::make_unique<ChildProcess>(
        std::vector<std::string>{(dir_ / "torvane").string(), "--debug", "--settings", program.settings.string()},
        variables, program.output, dir_);
    return program;
}

// Reads the status log, not program.output, which holds standard output and error.
std::string CockpitFixture::output(const Program& program) const { return read_whole_file(program.log); }

std::string CockpitFixture::settings_text(const Program& program) const { return read_whole_file(program.settings); }

std::optional<std::string> CockpitFixture::fmc_value(const Program& program, const std::string& key) const {
    // The files here hold [PSX] before [FMC] and no key twice: the last match is the [FMC] one.
    std::optional<std::string> found;
    const std::string text = settings_text(program);
    // The key is inserted into the pattern unescaped. (^|\n) is needed because ^ matches only at
    // the text's start here, and the lookahead leaves the newline unconsumed for the next match;
    // "PID = BB37" captures "BB37", trimmed on both sides.
    const std::regex line("(^|\\n)\\s*" + key + "\\s*[=:]\\s*([^\\n]*?)\\s*(?=\\n|$)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        found = (*it)[2].str();
    return found;
}

bool CockpitFixture::wait_output(const Program& program, const std::string& text,
                                 std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The file is read at least once before the deadline is checked, so even a zero timeout gets
    // one look.
    for (;;) {
        if (output(program).find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

std::optional<int> CockpitFixture::wait_client(const std::string& label, std::chrono::milliseconds timeout) const {
    const auto line = sim_->wait_for_line(
        [&label](const psx_sim::ReceivedLine& l) {
            // rfind at position 0 is a starts-with test; the label may appear anywhere in the
            // line.
            return l.line.rfind("clientName=", 0) == 0 && l.line.find(label) != std::string::npos;
        },
        timeout);
    if (!line) return std::nullopt;
    return line->client_id;
}

std::string CockpitFixture::wait_panel_shows(Panel& panel, char cdu, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::array<std::string, 14> text, colours;
        // The expected screen is rebuilt from the emulator on every pass, so a change made on the
        // emulator side during the wait is followed.
        for (int r = 0; r < 14; ++r) {
            text[static_cast<std::size_t>(r)] = sim_->text_row(cdu, r);
            colours[static_cast<std::size_t>(r)] = sim_->colour_row(cdu, r);
        }
        const std::string difference = dump_difference(expected_dump(text, colours, 'w'), panel.control->screen());
        // Returns the empty difference as soon as the two agree, otherwise the last difference
        // seen once the deadline passes.
        if (difference.empty() || std::chrono::steady_clock::now() >= deadline) return difference;
        std::this_thread::sleep_for(50ms);
    }
}

std::optional<psx_sim::ReceivedLine> CockpitFixture::wait_line(const std::string& line,
                                                               std::chrono::milliseconds timeout,
                                                               std::size_t from) const {
    return sim_->wait_for_line([&line](const psx_sim::ReceivedLine& l) { return l.line == line; }, timeout, from);
}

std::vector<psx_sim::ReceivedLine> CockpitFixture::key_lines(std::size_t from) const {
    std::vector<psx_sim::ReceivedLine> out;
    const auto all = sim_->received_lines();
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].line.rfind("Qh", 0) == 0) out.push_back(all[i]);
    return out;
}

int CockpitFixture::client_names() const {
    int names = 0;
    // The starts-with result adds 1 or 0.
    for (const auto& line : sim_->received_lines()) names += line.line.rfind("clientName=", 0) == 0;
    return names;
}

void CockpitFixture::TearDown() {
    std::vector<std::string> statuses;
    for (Program& program : programs_) {
        // Programs are stopped first and each status is stored in order, so statuses[i] belongs to
        // programs_[i] below.
        const int status = program.process->stop(15s);
        statuses.push_back(describe_wait_status(status) + (program.process->was_killed() ? " (killed)" : ""));
    }
    for (Panel& panel : panels_) {
        // The control connection is closed before its panel process is stopped.
        panel.control.reset();
        panel.process->stop(10s);
    }
    // sim_ is null if SetUp failed before creating it.
    if (sim_) sim_->stop();
    if (HasFailure()) {
        for (std::size_t i = 0; i < programs_.size(); ++i) {
            std::cerr << "--- torvane " << programs_[i].name << " (" << statuses[i] << "), its output:\n"
                      << last_lines(output(programs_[i]), 40) << "--- its settings:\n"
                      << settings_text(programs_[i]);
        }
        for (const Panel& panel : panels_)
            std::cerr << "--- virtual panel " << panel.name << ":\n"
                      << last_lines(read_whole_file(dir_ / (panel.name + ".panel.out")), 10);
        std::lock_guard lock(sim_log_->mutex);
        std::cerr << "--- emulator:\n";
        // Prints only the last 60 of up to 400 kept lines: with 400 kept, skip is 340.
        const std::size_t skip = sim_log_->lines.size() > 60 ? sim_log_->lines.size() - 60 : 0;
        for (std::size_t i = skip; i < sim_log_->lines.size(); ++i) std::cerr << sim_log_->lines[i] << "\n";
    }
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing; an empty dir_ means mkdtemp
    // failed.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

}  // namespace torvane::e2e
