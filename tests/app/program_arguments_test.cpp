// SPDX-License-Identifier: MIT
// The program's own options: --settings FILE chooses the settings file, --help the usage.

#include "supervisor_fixture.hpp"

#include "app/program/program_arguments.hpp"
#include "app/program/program_start.hpp"
#include "core/platform/settings_location.hpp"
#include "scoped_env.hpp"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

ProgramArguments parse(std::vector<std::string> args) {
    args.insert(args.begin(), "torvane");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return read_program_arguments(static_cast<int>(args.size()), argv.data());
}

// Expected paths follow one rule: a relative file is joined to the current folder, and an absolute
// one goes through fs::absolute so it matches the platform's form. The flag may be its own word or
// joined with '=', a repeated flag keeps the last value, and the flag name matches in any case.
TEST(ProgramArguments, SettingsFileInBothSpellingsMadeAbsolute) {
    const fs::path here = fs::current_path();
    struct Case {
        std::vector<std::string> args;
        std::optional<fs::path> file;
    } cases[] = {
        {{}, std::nullopt},
        {{"--debug"}, std::nullopt},
        {{"--settings", "/etc/cockpit/fo.ini"}, fs::absolute("/etc/cockpit/fo.ini")},  // a drive on Windows
        {{"--debug", "--settings=/x/captain.ini"}, fs::absolute("/x/captain.ini")},
        {{"--settings", "fo.ini", "--debug"}, here / "fo.ini"},
        {{"--settings", "a.ini", "--settings", "b.ini"}, here / "b.ini"},  // the last one counts
        {{"--SETTINGS", "a.ini"}, here / "a.ini"},  // like every flag, in any case
    };
    // Every case must parse with no error and no request to print and exit, so choosing a settings
    // file never stops the start by itself.
    for (const auto& c : cases) {
        const ProgramArguments parsed = parse(c.args);
        EXPECT_EQ(parsed.settings_file, c.file) << ::testing::PrintToString(c.args);
        EXPECT_EQ(parsed.error, "") << ::testing::PrintToString(c.args);
        EXPECT_FALSE(parsed.print_and_exit);
    }
}

// A missing value, an empty value in either spelling, and an option in the value's place all give
// the same error and leave settings_file empty; "--debug" after "--settings" is never taken as the
// file.
TEST(ProgramArguments, SettingsWithoutAFileIsAnError) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--settings"}, {"--settings="}, {"--settings", ""}, {"--settings", "--debug"}}) {
        const ProgramArguments parsed = parse(args);
        EXPECT_EQ(parsed.error, "--settings needs a FILE") << ::testing::PrintToString(args);
        EXPECT_EQ(parsed.settings_file, std::nullopt) << ::testing::PrintToString(args);
    }
}

// The ASSERT stops the test before the optional is dereferenced when help gave nothing; the help
// text only has to begin with program_usage, and more may follow it.
TEST(ProgramArguments, HelpListsTheSettingsOption) {
    ASSERT_TRUE(parse({"--help"}).print_and_exit);
    EXPECT_TRUE(parse({"--help"}).print_and_exit->starts_with(program_usage()));
    EXPECT_NE(program_usage().find("--settings FILE"), std::string::npos);
}

// A pilot asked for a log names the file from --help; the log lands beside the settings.
TEST(ProgramArguments, HelpNamesTheFilesThisStartWouldUseAndTheVariables) {
    // With TORVANE_LOG_FILE unset, the expected log is the settings path with a .log ending, so
    // cockpit/captain.ini gives cockpit/captain.log.
    ScopedEnv log_variable("TORVANE_LOG_FILE", std::nullopt);
    const fs::path here = fs::current_path();
    struct Case {
        std::vector<std::string> args;
        fs::path settings, log;
    } cases[] = {
        // fs::absolute: as the program writes it (with the system's separators).
        {{"--help", "--settings", "cockpit/captain.ini"}, fs::absolute("cockpit/captain.ini"),
         fs::absolute("cockpit/captain.log")},
        {{"--settings=fo.ini", "--help"}, here / "fo.ini", here / "fo.log"},
    };
    for (const auto& c : cases) {
        const auto help = parse(c.args).print_and_exit;
        ASSERT_TRUE(help) << ::testing::PrintToString(c.args);
        // Each line is matched with its trailing newline, so a longer path that only begins with
        // the expected one does not pass; the spaces after "Log file:" line it up with "Settings
        // file:".
        EXPECT_NE(help->find("Settings file: " + c.settings.string() + "\n"), std::string::npos) << *help;
        EXPECT_NE(help->find("Log file:      " + c.log.string() + "\n"), std::string::npos) << *help;
        // Each variable must open an indented line and be followed by a space, as an entry in a
        // list rather than words inside other text.
        for (const char* variable : {"TORVANE_LOG_FILE", "TORVANE_LOCK_DIR"})
            EXPECT_NE(help->find(std::string("\n  ") + variable + " "), std::string::npos) << variable;
    }
    // The default file, found without making the settings folder.
    const auto plain = parse({"--help"}).print_and_exit;
    ASSERT_TRUE(plain);
    // The default settings path comes from expected_config_path; for the default log only the
    // ending torvane.log is checked.
    EXPECT_NE(plain->find("Settings file: " + expected_config_path().string() + "\n"), std::string::npos) << *plain;
    EXPECT_NE(plain->find("torvane.log\n"), std::string::npos) << *plain;

    // The variable is set after the earlier parses, so the help reads it at each parse, and a path
    // set there replaces the one beside the settings.
    log_variable.put("/var/log/cockpit/one.log");
    const auto overridden = parse({"--help"}).print_and_exit;
    ASSERT_TRUE(overridden);
    EXPECT_NE(overridden->find("Log file:      " + fs::path("/var/log/cockpit/one.log").string() + "\n"), std::string::npos) << *overridden;
}

TEST(ProgramArguments, HelpSaysWhereTheSettingsLive) {
    const std::string usage = program_usage();
    // After the shared ending, the user-folder placement must also name both spellings of the
    // settings folder and the portable rule.
    EXPECT_TRUE(usage.ends_with(std::string(settings_placement_help()))) << usage;
    if (settings_placement() == SettingsPlacement::UserFolderUnlessPortable) {
        for (const char* words : {"$XDG_CONFIG_HOME/torvane/torvane.ini", "~/.config/torvane/torvane.ini",
                                  "beside the program", "nothing is ever created beside"})
            EXPECT_NE(usage.find(words), std::string::npos) << words << "\n" << usage;
    }
}

// argc is 3 for name, flag and file, with the null after them. Preparing the same session a second
// time without --settings must bring the file back to the default instead of keeping the first
// choice. Only the session is checked, and prepare_program's result is discarded.
TEST(ProgramArguments, PreparingTheProgramUsesTheChosenFile) {
    std::string flag = "--settings", file = "cockpit/first_officer.ini", name = "torvane";
    char* argv[] = {name.data(), flag.data(), file.data(), nullptr};
    Session session{system_session_parts()};
    (void)prepare_program(session, read_program_arguments(3, argv));
    EXPECT_EQ(session.settings.file(), fs::current_path() / "cockpit/first_officer.ini");

    char* plain[] = {name.data(), nullptr};
    (void)prepare_program(session, read_program_arguments(1, plain));
    EXPECT_EQ(session.settings.file().filename(), "torvane.ini") << "the default without the option";
}

}  // namespace
}  // namespace torvane::testing
