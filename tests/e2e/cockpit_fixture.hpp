// SPDX-License-Identifier: MIT
#pragma once
// A cockpit on one computer: several virtual panels (each its own process behind the one
// hidapi stand-in, which lists them all), several copies of the real torvane program, each
// with its own settings file (--settings) and all with one lock folder, and the simulator
// emulator in this process. Every wait is bounded; everything started is ended again,
// also when an assertion fails.
// With TORVANE_E2E_WINDOWS_APP set (see windows_program.hpp) the programs are copies of
// torvane.exe under Wine, each in a folder of its own, with the panels' locks where Windows
// keeps them (%ProgramData%) rather than in a folder of the test's.
// Used from the test's thread only.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "control/panel_control.hpp"
#include "expected_screen.hpp"
#include "psx_sim/psx_sim_server.hpp"
#include "windows_program.hpp"

namespace torvane::e2e {

using namespace std::chrono_literals;

class CockpitFixture : public ::testing::Test {
protected:
    struct Panel {
        std::string name;
        std::string socket;
        std::unique_ptr<ChildProcess> process;
        std::unique_ptr<vpanel::VirtualPanelControl> control;
    };
    struct Program {
        std::string name;
        std::filesystem::path settings;
        std::filesystem::path output;  // standard output and error
        std::filesystem::path log;     // the status log ($TORVANE_LOG_FILE)
        std::unique_ptr<ChildProcess> process;
    };

    void SetUp() override;
    void TearDown() override;

    // A virtual panel with its own HID path and serial number. Add every panel before the
    // first program starts: a program learns the panels' sockets when it starts.
    Panel& add_panel(const std::string& name, const std::string& pid_hex);
    // Writes <name>.ini (the emulator's address plus `fmc_lines`, appended as is) and
    // starts torvane --debug --settings <name>.ini. `env` adds to or replaces the
    // variables the fixture gives every program (the lock folder, the log file, ...).
    Program& start_program(const std::string& name, const std::string& fmc_lines = "",
                           const std::map<std::string, std::string>& env = {});

    // The program's status log so far.
    std::string output(const Program& program) const;
    std::string settings_text(const Program& program) const;
    // A key of [FMC] in the program's settings file, if present.
    std::optional<std::string> fmc_value(const Program& program, const std::string& key) const;
    // Polls the program's output until it contains `text`.
    bool wait_output(const Program& program, const std::string& text, std::chrono::milliseconds timeout) const;
    // The client id whose clientName= line contains `label`, waiting for it.
    std::optional<int> wait_client(const std::string& label, std::chrono::milliseconds timeout) const;
    // Polls the panel until it shows the emulator's screen of `cdu` (LCD colours); on
    // time-out, the difference.
    std::string wait_panel_shows(Panel& panel, char cdu, std::chrono::milliseconds timeout) const;
    // The first received line equal to `line` at index `from` or later.
    std::optional<psx_sim::ReceivedLine> wait_line(const std::string& line, std::chrono::milliseconds timeout,
                                                   std::size_t from) const;
    // Received key lines ("Qh...") from index `from` on.
    std::vector<psx_sim::ReceivedLine> key_lines(std::size_t from) const;
    // The number of clientName= lines received so far: one per connection.
    int client_names() const;

    std::filesystem::path dir_;
    std::unique_ptr<psx_sim::PsxSimServer> sim_;
    std::deque<Panel> panels_;      // deque: references stay valid
    std::deque<Program> programs_;

private:
    struct SimLog {
        std::mutex mutex;
        std::deque<std::string> lines;
    };
    std::shared_ptr<SimLog> sim_log_;
    std::optional<WindowsApp> windows_app_;
};

}  // namespace torvane::e2e
