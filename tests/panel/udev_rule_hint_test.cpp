// SPDX-License-Identifier: MIT
// The hint of a panel refused for lack of permission names the folder this installation
// put the udev rule in, for each prefix, and says when udev does not read that folder.
#include <gtest/gtest.h>

#include "core/settings.hpp"
#include "panel/panel_access.hpp"
#include "panel/udev_rule_hint.hpp"

namespace torvane {
namespace {

TEST(UdevRuleHint, NamesTheFolderOfEachPrefix) {
    struct Case {
        const char* program_dir;
        const char* rules_dir;
        const char* folder;  // named in the hint
        bool udev_reads;
    } cases[] = {
        {"/usr/bin", "lib/udev/rules.d", "/usr/lib/udev/rules.d", true},  // the .deb
        {"/usr/local/bin", "lib/udev/rules.d", "/usr/local/lib/udev/rules.d", true},  // cmake --install
        {"/home/ann/.local/bin", "lib/udev/rules.d", "/home/ann/.local/lib/udev/rules.d", false},
        {"/opt/torvane/bin/", "lib/udev/rules.d", "/opt/torvane/lib/udev/rules.d", false},
        {"/home/ann/.local/bin", "/etc/udev/rules.d", "/etc/udev/rules.d", true},
        {"/usr/local/bin", "/etc/udev/rules.d/", "/etc/udev/rules.d", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program_dir + std::string(" + ") + c.rules_dir);
        const std::string hint = udev_rule_hint(c.program_dir, c.rules_dir);
        EXPECT_NE(hint.find("60-torvane-winctrl.rules"), std::string::npos) << hint;
        EXPECT_NE(hint.find(std::string(" ") + c.folder + ","), std::string::npos) << hint;
        EXPECT_EQ(hint.find("udev does not look") == std::string::npos, c.udev_reads) << hint;
        if (!c.udev_reads) {
            EXPECT_NE(hint.find("copy it to /etc/udev/rules.d"), std::string::npos) << hint;
        }
        EXPECT_TRUE(hint.ends_with("then unplug the panel and plug it in again.")) << hint;
    }
}

TEST(UdevRuleHint, AProgramOutsideABinFolderIsPointedAtTheSourceTree) {
    for (const char* dir : {"/work/torvane/build/src/app", "/home/ann/Downloads/torvane-1.59"}) {
        const std::string hint = udev_rule_hint(dir, "lib/udev/rules.d");
        EXPECT_NE(hint.find("packaging/linux/60-torvane-winctrl.rules"), std::string::npos) << hint;
        EXPECT_NE(hint.find("/etc/udev/rules.d"), std::string::npos) << hint;
        EXPECT_EQ(hint.find("/usr/lib/udev"), std::string::npos) << hint;
    }
}

TEST(UdevRuleHint, TheFoldersUdevReads) {
    for (const char* read : {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                             "/usr/local/lib/udev/rules.d", "/lib/udev/rules.d", "/usr/lib/./udev/rules.d/"})
        EXPECT_TRUE(udev_reads_rules_from(read)) << read;
    for (const char* other : {"/usr/lib/udev", "/home/ann/.local/lib/udev/rules.d", "lib/udev/rules.d", "/opt/lib/udev/rules.d"})
        EXPECT_FALSE(udev_reads_rules_from(other)) << other;
}

// The program's own hint is the one for the folder it runs from and this build's rule folder.
TEST(UdevRuleHint, TheProgramsHintFollowsItsFolder) {
    EXPECT_EQ(std::string(panel_access_hint()), udev_rule_hint(get_app_dir(), TORVANE_UDEV_RULES_DIR));
}

}  // namespace
}  // namespace torvane
