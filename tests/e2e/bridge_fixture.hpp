// SPDX-License-Identifier: MIT
#pragma once
// The whole bridge as a user meets it: the real torvane program (a copy in a folder of its
// own, with its torvane.ini), the virtual panel process behind the hidapi stand-in, and the
// simulator emulator in this process on an ephemeral port. Every wait is bounded, and
// everything started is ended again, also when an assertion fails.
// Used from the test's thread only.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "expected_screen.hpp"
#include "control/panel_control.hpp"
#include "psx_sim/psx_sim_server.hpp"
#include "windows_program.hpp"

namespace torvane::e2e {

using namespace std::chrono_literals;

// The emulator's log lines, kept for the report of a failed test. The sink is called from
// the emulator's threads; `mutex` guards `lines`.
struct SimLog {
    std::mutex mutex;
    std::deque<std::string> lines;
};

class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies torvane into the test folder beside a torvane.ini that names the emulator's port
    // (plus `extra_ini`, appended as is), and starts it with --debug; its standard output
    // goes to torvane.out or to a pipe the test reads (program_->stdout_pipe()).
    void start_program(const std::string& extra_ini = "",
                       ChildProcess::Stdout stdout_to = ChildProcess::Stdout::to_output);
    // Waits until the emulator has seen `count` client names in all (one per connection).
    bool wait_for_client_names(int count, std::chrono::milliseconds timeout);

    // The first received line equal to `line` at index `from` or later.
    std::optional<psx_sim::ReceivedLine> wait_line(const std::string& line, std::chrono::milliseconds timeout,
                                                   std::size_t from = 0) const;
    // Received key lines ("Qh...") from index `from` on.
    std::vector<psx_sim::ReceivedLine> key_lines(std::size_t from = 0) const;
    // Waits until `count` key lines have arrived from index `from` on; returns those seen.
    std::vector<psx_sim::ReceivedLine> wait_key_lines(std::size_t count, std::chrono::milliseconds timeout,
                                                      std::size_t from = 0) const;

    // What the panel must show for the emulator's current screen of `cdu`: with colours
    // (LCD) or all in the CRT green.
    vpanel::ScreenDump expected_screen(char cdu, bool lcd) const;
    // Polls the panel until it shows that screen; on time-out, the difference.
    std::string wait_panel_shows(char cdu, bool lcd, std::chrono::milliseconds timeout);

    std::string read_ini() const;
    std::string program_output() const;

    // With TORVANE_E2E_WINDOWS_APP naming a folder with torvane.exe and its DLLs (and
    // TORVANE_E2E_WINDOWS_HID the hidapi stand-in built for Windows), the program is that
    // torvane.exe run under Wine, reaching the panel over loopback TCP: the same cases then
    // check the Windows program. Its folder is a copy of the one given, with the settings
    // beside the program as in a portable install.
    bool windows_program() const { return windows_app_.has_value(); }
    std::filesystem::path program_folder() const { return windows_program() ? dir_ / "app" : dir_; }

    // The program started on Linux: torvane, or torvane-headless for its own suite.
    std::filesystem::path program_exe_ = TORVANE_EXE;
    std::filesystem::path dir_;
    std::string panel_socket_;
    std::shared_ptr<SimLog> sim_log_;
    std::unique_ptr<psx_sim::PsxSimServer> sim_;
    std::unique_ptr<ChildProcess> panel_process_;
    std::unique_ptr<vpanel::VirtualPanelControl> panel_;
    std::unique_ptr<ChildProcess> program_;
    std::optional<WindowsApp> windows_app_;
};


// One call of the display command stream as the virtual panel saw it: the sequence number
// of its first report and the number of reports (numbers run on modulo 256).
struct CommandCall {
    int first = 0;
    int reports = 0;
    bool operator==(const CommandCall&) const = default;
};
// Parses the panel's "sequences" stat ("1;3-222;224;226-189;...").
std::vector<CommandCall> parse_sequences(const std::string& text);
std::ostream& operator<<(std::ostream& out, const CommandCall& call);

// The start-up's six calls (large font, its data, small font, its data, init, clear):
// 1; 3 to 222; 224; 226 to 255 and 0 to 189; 191 to 207; 209 to 211.
inline const std::vector<CommandCall> STARTUP_CALLS{{1, 1}, {3, 220}, {224, 1}, {226, 220}, {191, 17}, {209, 3}};
inline constexpr long STARTUP_COMMAND_REPORTS = 462;
inline constexpr const char* CLIENT_NAME_LINE = "clientName=Torvane Bridge - PFP7 CPT";

}  // namespace torvane::e2e
