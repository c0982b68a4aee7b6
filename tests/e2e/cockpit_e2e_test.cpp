// SPDX-License-Identifier: MIT
// Several panels in one cockpit: one torvane program per panel, never two programs on one
// panel. Real programs, virtual panels, the simulator emulator.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <set>
#include <thread>

#include "app/panel_choice/panel_lock.hpp"
#include "bridge_fixture.hpp"  // the start-up constants
#include "cockpit_fixture.hpp"
#include "text_files.hpp"

namespace torvane::e2e {
namespace {

constexpr auto START_TIMEOUT = 45s;   // two programs starting together on a busy machine
constexpr auto LINE_TIMEOUT = 10s;
constexpr auto SCREEN_TIMEOUT = 10s;
constexpr auto TAKEOVER_TIMEOUT = 20s;  // a 3 s scan, then the font upload and the welcome screen

constexpr const char* CAPTAIN_FMC = "[FMC]\nPID = BB37\nDID = 33BB\n";
constexpr const char* FIRST_OFFICER_FMC = "[FMC]\nPID = BB3F\nDID = 33BB\nACTIVE_CDU = R\n";
constexpr const char* CAPTAIN_IN_USE = "[HID] PFP7 Captain is in use by another program";
constexpr const char* FIRST_OFFICER_IN_USE = "[HID] PFP7 First Officer is in use by another program";

class Cockpit : public CockpitFixture {};

TEST_F(Cockpit, TwoProgramsOnTwoPanelsEachDriveTheirOwnCduAndKeepTheirOwnSettings) {
    Panel& captain_panel = add_panel("captain", "BB37");
    Panel& fo_panel = add_panel("fo", "BB3F");
    Program& captain = start_program("captain", CAPTAIN_FMC);
    Program& fo = start_program("fo", FIRST_OFFICER_FMC);
    const auto captain_client = wait_client("PFP7 CPT", START_TIMEOUT);
    const auto fo_client = wait_client("PFP7 FO", START_TIMEOUT);
    ASSERT_TRUE(captain_client && fo_client) << "both programs should reach the emulator";

    // Each panel shows its own CDU; the two pages differ.
    ASSERT_NE(sim_->page_title('L'), sim_->page_title('R'));
    EXPECT_EQ(wait_panel_shows(captain_panel, 'L', SCREEN_TIMEOUT), "");
    EXPECT_EQ(wait_panel_shows(fo_panel, 'R', SCREEN_TIMEOUT), "");

    // Keys go to each panel's CDU, over its own program's connection.
    std::size_t from = sim_->received_count();
    captain_panel.control->press("EXEC");
    const auto captain_key = wait_line("Qh401=40", LINE_TIMEOUT, from);
    ASSERT_TRUE(captain_key);
    EXPECT_EQ(captain_key->client_id, *captain_client);
    fo_panel.control->press("LSKL1");
    const auto fo_key = wait_line("Qh403=41", LINE_TIMEOUT, from);
    ASSERT_TRUE(fo_key);
    EXPECT_EQ(fo_key->client_id, *fo_client);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(key_lines(from).size(), 2u) << "a key reached the simulator twice";
    EXPECT_EQ(captain_panel.control->stat("sessions"), 1);
    EXPECT_EQ(fo_panel.control->stat("sessions"), 1);

    // The First Officer dims the panel; a clean close saves each program's own settings.
    fo_panel.control->press("BRT-");
    std::this_thread::sleep_for(500ms);
    for (Program* program : {&captain, &fo}) {
        const int status = program->process->stop(20s);
        EXPECT_EQ(describe_wait_status(status), "exit 0") << program->name;
    }
    EXPECT_EQ(fmc_value(captain, "PID"), "BB37");
    EXPECT_EQ(fmc_value(captain, "ACTIVE_CDU"), "L");
    EXPECT_EQ(fmc_value(fo, "PID"), "BB3F");
    EXPECT_EQ(fmc_value(fo, "ACTIVE_CDU"), "R");
    EXPECT_EQ(fmc_value(fo, "BRIGHTNESS"), "15");
    EXPECT_NE(fmc_value(captain, "BRIGHTNESS"), "15");
    for (Program* program : {&captain, &fo}) {
        const std::string text = settings_text(*program);
        EXPECT_NE(text.find("# " + program->name + "'s settings"), std::string::npos) << text;
        EXPECT_NE(text.find("FULL_X"), std::string::npos) << "window position not saved in " << program->name;
    }
    EXPECT_EQ(captain_panel.control->stat("violations"), 0);
    EXPECT_EQ(fo_panel.control->stat("violations"), 0);
}

TEST_F(Cockpit, WithNoPanelConfiguredTwoProgramsEndUpOnDifferentPanels) {
    Panel& captain_panel = add_panel("captain", "BB37");
    Panel& fo_panel = add_panel("fo", "BB3F");
    Program& one = start_program("one");
    Program& two = start_program("two");
    ASSERT_TRUE(wait_client("PFP7 CPT", START_TIMEOUT));
    ASSERT_TRUE(wait_client("PFP7 FO", START_TIMEOUT));
    EXPECT_EQ(captain_panel.control->stat("sessions"), 1);
    EXPECT_EQ(fo_panel.control->stat("sessions"), 1);

    const std::set<std::optional<std::string>> saved{fmc_value(one, "PID"), fmc_value(two, "PID")};
    EXPECT_EQ(saved, (std::set<std::optional<std::string>>{"BB37", "BB3F"}));
    // Whoever came second skipped the Captain's panel and said so.
    const bool one_skipped = output(one).find(CAPTAIN_IN_USE) != std::string::npos;
    const bool two_skipped = output(two).find(CAPTAIN_IN_USE) != std::string::npos;
    EXPECT_NE(one_skipped, two_skipped);
    EXPECT_EQ(fmc_value(one_skipped ? one : two, "PID"), "BB3F");
}

TEST_F(Cockpit, TwoProgramsOnOnePanelOneDrivesItTheOtherWaitsAndTakesOverAfterTheClose) {
    Panel& panel = add_panel("captain", "BB37");
    Program& one = start_program("one", CAPTAIN_FMC);
    Program& two = start_program("two", CAPTAIN_FMC);
    ASSERT_TRUE(wait_client("PFP7 CPT", START_TIMEOUT));

    // The one that lost the race waits and says why.
    const auto says_in_use = [&](const Program& p) { return output(p).find(CAPTAIN_IN_USE) != std::string::npos; };
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!says_in_use(one) && !says_in_use(two) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_NE(says_in_use(one), says_in_use(two));
    Program& driver = says_in_use(one) ? two : one;
    Program& waiter = says_in_use(one) ? one : two;
    EXPECT_TRUE(wait_output(waiter, "[HID] Waiting for WINCTRL CDU...", 5s));

    // Over a few scans of the waiting program: one session, one font upload, one client.
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(panel.control->stat("sessions"), 1);
    EXPECT_EQ(panel.control->stat("command_reports"), STARTUP_COMMAND_REPORTS);
    EXPECT_EQ(sim_->total_connections(), 1);
    EXPECT_EQ(output(waiter).find("[HID] detected"), std::string::npos);
    std::size_t from = sim_->received_count();
    panel.control->press("EXEC");
    ASSERT_TRUE(wait_line("Qh401=40", LINE_TIMEOUT, from));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(key_lines(from).size(), 1u);

    // The driver closes; the waiting program takes the panel within a few seconds.
    const auto closed = std::chrono::steady_clock::now();
    EXPECT_EQ(describe_wait_status(driver.process->stop(20s)), "exit 0");
    ASSERT_TRUE(panel.control->wait_for_stat("sessions", 2, std::chrono::duration<double>(TAKEOVER_TIMEOUT).count()))
        << "the waiting program did not open the panel";
    EXPECT_LT(std::chrono::steady_clock::now() - closed, 8s) << "slower than a scan or two";
    EXPECT_TRUE(wait_output(waiter, "[HID] detected PFP7 Captain", 5s));
    ASSERT_TRUE(sim_->wait_for_connections(2, TAKEOVER_TIMEOUT));
    EXPECT_EQ(panel.control->stat("command_reports"), 2 * STARTUP_COMMAND_REPORTS);
    from = sim_->received_count();
    panel.control->press("EXEC");
    const auto key = wait_line("Qh401=40", LINE_TIMEOUT, from);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->client_id, 2);
    EXPECT_EQ(panel.control->stat("violations"), 0) << ::testing::PrintToString(panel.control->violations());
}

TEST_F(Cockpit, UnpluggingOnePanelLeavesTheOtherProgramsRunUntouched) {
    Panel& captain_panel = add_panel("captain", "BB37");
    Panel& fo_panel = add_panel("fo", "BB3F");
    Program& captain = start_program("captain", CAPTAIN_FMC);
    start_program("fo", FIRST_OFFICER_FMC);
    ASSERT_TRUE(wait_client("PFP7 CPT", START_TIMEOUT));
    const auto fo_client = wait_client("PFP7 FO", START_TIMEOUT);
    ASSERT_TRUE(fo_client);

    captain_panel.control->unplug();
    // The Captain's program looks for another panel: the First Officer's is taken.
    EXPECT_TRUE(wait_output(captain, FIRST_OFFICER_IN_USE, 15s));
    EXPECT_TRUE(wait_output(captain, "[HID] Waiting for WINCTRL CDU...", 15s));
    EXPECT_EQ(fmc_value(captain, "PID"), "BB37") << "the Captain's choice was overwritten";
    std::this_thread::sleep_for(4s);  // more than a scan of the waiting program

    EXPECT_EQ(fo_panel.control->stat("sessions"), 1);
    EXPECT_EQ(fo_panel.control->stat("command_reports"), STARTUP_COMMAND_REPORTS);
    EXPECT_EQ(wait_panel_shows(fo_panel, 'R', SCREEN_TIMEOUT), "");
    const std::size_t from = sim_->received_count();
    fo_panel.control->press("EXEC");
    const auto key = wait_line("Qh403=40", LINE_TIMEOUT, from);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->client_id, *fo_client) << "the First Officer's program reconnected";

    // Plugged in again, the Captain's panel is the Captain's program's again.
    captain_panel.control->plug();
    EXPECT_TRUE(captain_panel.control->wait_for_stat("sessions", 2, 20.0));
    EXPECT_EQ(fo_panel.control->stat("sessions"), 1);
}

TEST_F(Cockpit, AKilledProgramsPanelIsTakenByTheWaitingOne) {
    Panel& panel = add_panel("captain", "BB37");
    Program& first = start_program("first", CAPTAIN_FMC);
    ASSERT_TRUE(wait_client("PFP7 CPT", START_TIMEOUT));
    Program& second = start_program("second", CAPTAIN_FMC);
    ASSERT_TRUE(wait_output(second, CAPTAIN_IN_USE, START_TIMEOUT));

    ASSERT_EQ(::kill(first.process->pid(), SIGKILL), 0);
    const auto status = first.process->wait_exit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(describe_wait_status(*status), "signal 9");
    ASSERT_TRUE(panel.control->wait_for_stat("sessions", 2, std::chrono::duration<double>(TAKEOVER_TIMEOUT).count()))
        << "the lock of the killed program was not released";
    EXPECT_TRUE(wait_output(second, "[HID] detected PFP7 Captain", 5s));
    ASSERT_TRUE(sim_->wait_for_connections(2, TAKEOVER_TIMEOUT));
    const std::size_t from = sim_->received_count();
    panel.control->press("EXEC");
    const auto key = wait_line("Qh401=40", LINE_TIMEOUT, from);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->client_id, 2);
    EXPECT_EQ(wait_panel_shows(panel, 'L', SCREEN_TIMEOUT), "");
}

// A local user put a FIFO where the panel's lock file goes. The program must say so and wait
// as for a panel in use, neither hang in the open nor drive the panel without its lock, and
// still end when asked to.
TEST_F(Cockpit, AFifoWhereThePanelsLockGoesIsRefusedAtOnceAndTheWaitingProgramEndsOnSigterm) {
    Panel& panel = add_panel("captain", "BB37");
    const std::filesystem::path fifo = dir_ / "locks" / panel_lock_file_name("serial:4098:BB37:VPANEL-captain");
    std::filesystem::create_directories(fifo.parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    Program& program = start_program("one", CAPTAIN_FMC);
    const std::string why = "[HID] PFP7 Captain counts as in use: its lock cannot be taken: IOError: '" +
                            fifo.string() + "' is a FIFO, not a lock file";
    ASSERT_TRUE(wait_output(program, why, START_TIMEOUT));
    EXPECT_TRUE(wait_output(program, "[HID] Waiting for WINCTRL CDU...", 5s));
    std::this_thread::sleep_for(4s);  // more than a scan
    EXPECT_EQ(panel.control->stat("sessions"), 0) << "the panel was driven without its lock";
    EXPECT_EQ(sim_->total_connections(), 0);

    EXPECT_EQ(describe_wait_status(program.process->stop(20s)), "exit 0");
    EXPECT_FALSE(program.process->was_killed());
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
}

// The log's copy is opened before the window shows: a FIFO there must not hold the start.
TEST_F(Cockpit, ALogFileThatIsAFifoIsLeftOutWithALineAndTheProgramRunsAsEver) {
    Panel& panel = add_panel("captain", "BB37");
    const std::filesystem::path fifo = dir_ / "one.log";  // where start_program points TORVANE_LOG_FILE
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    Program& program = start_program("one", CAPTAIN_FMC);
    ASSERT_TRUE(wait_client("PFP7 CPT", START_TIMEOUT)) << "the program never got going";
    EXPECT_TRUE(panel.control->wait_for_stat("sessions", 1, 20.0));
    // --debug copies the log to standard output, which is where it is read here.
    EXPECT_NE(read_whole_file(program.output).find("[CONFIG] the log is not copied to TORVANE_LOG_FILE: IOError: '" +
                                             fifo.string() + "' is a FIFO, not a log file"),
              std::string::npos);
    EXPECT_EQ(describe_wait_status(program.process->stop(20s)), "exit 0");
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
}

// Without a chosen lock folder, one user's programs meet in the user's runtime folder, where
// no other user can put a file; a killed holder's lock goes there as anywhere.
TEST_F(Cockpit, InTheUsersRuntimeFolderTheSecondProgramWaitsAndTakesTheKilledOnesPanel) {
    Panel& panel = add_panel("captain", "BB37");
    const std::filesystem::path runtime = dir_ / "runtime";
    std::filesystem::create_directory(runtime);
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    const std::map<std::string, std::string> env{{"TORVANE_LOCK_DIR", ""}, {"XDG_RUNTIME_DIR", runtime.string()}};
    Program& first = start_program("first", CAPTAIN_FMC, env);
    ASSERT_TRUE(wait_client("PFP7 CPT", START_TIMEOUT));
    Program& second = start_program("second", CAPTAIN_FMC, env);
    ASSERT_TRUE(wait_output(second, CAPTAIN_IN_USE, START_TIMEOUT));
    EXPECT_TRUE(std::filesystem::is_regular_file(runtime / "torvane" /
                                                 panel_lock_file_name("serial:4098:BB37:VPANEL-captain")));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "locks"));

    ASSERT_EQ(::kill(first.process->pid(), SIGKILL), 0);
    ASSERT_TRUE(first.process->wait_exit(10s));
    ASSERT_TRUE(panel.control->wait_for_stat("sessions", 2, std::chrono::duration<double>(TAKEOVER_TIMEOUT).count()))
        << "the lock of the killed program was not released";
    EXPECT_TRUE(wait_output(second, "[HID] detected PFP7 Captain", 5s));
    ASSERT_TRUE(sim_->wait_for_connections(2, TAKEOVER_TIMEOUT));
    const std::size_t from = sim_->received_count();
    panel.control->press("EXEC");
    const auto key = wait_line("Qh401=40", LINE_TIMEOUT, from);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->client_id, 2);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(key_lines(from).size(), 1u) << "a key went out twice";
}

}  // namespace
}  // namespace torvane::e2e
