// SPDX-License-Identifier: MIT
// The program's own options: --settings FILE chooses the settings file, --help the usage.

#include "supervisor_fixture.hpp"

#include "app/program_arguments.hpp"
#include "core/platform/settings_location.hpp"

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
    for (const auto& c : cases) {
        const ProgramArguments parsed = parse(c.args);
        EXPECT_EQ(parsed.settings_file, c.file) << ::testing::PrintToString(c.args);
        EXPECT_EQ(parsed.error, "") << ::testing::PrintToString(c.args);
        EXPECT_FALSE(parsed.print_and_exit);
    }
}

TEST(ProgramArguments, SettingsWithoutAFileIsAnError) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--settings"}, {"--settings="}, {"--settings", ""}, {"--settings", "--debug"}}) {
        const ProgramArguments parsed = parse(args);
        EXPECT_EQ(parsed.error, "--settings needs a FILE") << ::testing::PrintToString(args);
        EXPECT_EQ(parsed.settings_file, std::nullopt) << ::testing::PrintToString(args);
    }
}

TEST(ProgramArguments, HelpListsTheSettingsOption) {
    EXPECT_EQ(parse({"--help"}).print_and_exit, program_usage());
    EXPECT_NE(program_usage().find("--settings FILE"), std::string::npos);
}

TEST(ProgramArguments, HelpSaysWhereTheSettingsLive) {
    const std::string usage = program_usage();
    EXPECT_TRUE(usage.ends_with(std::string(settings_placement_help()))) << usage;
    if (settings_placement() == SettingsPlacement::UserFolderUnlessPortable) {
        for (const char* words : {"$XDG_CONFIG_HOME/torvane/torvane.ini", "~/.config/torvane/torvane.ini",
                                  "beside the program", "nothing is ever created beside"})
            EXPECT_NE(usage.find(words), std::string::npos) << words << "\n" << usage;
    }
}

TEST(ProgramArguments, PreparingTheProgramUsesTheChosenFile) {
    const fs::path old = CONFIG_FILE.load();
    std::string flag = "--settings", file = "cockpit/first_officer.ini", name = "torvane";
    char* argv[] = {name.data(), flag.data(), file.data(), nullptr};
    Session session;
    prepare_program(session, 3, argv);
    EXPECT_EQ(CONFIG_FILE.load(), fs::current_path() / "cockpit/first_officer.ini");

    char* plain[] = {name.data(), nullptr};
    prepare_program(session, 1, plain);
    EXPECT_EQ(CONFIG_FILE.load().filename(), "torvane.ini") << "the default without the option";

    STATUS.set_end_line_filter(nullptr);
    CONFIG_FILE.store(old);
}

}  // namespace
}  // namespace torvane::testing
