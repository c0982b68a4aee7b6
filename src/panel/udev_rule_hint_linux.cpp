// SPDX-License-Identifier: MIT
#include "panel/udev_rule_hint.hpp"

namespace torvane {

namespace fs = std::filesystem;

namespace {
constexpr const char* RULE_NAME = "60-torvane-winctrl.rules";
constexpr const char* REPLUG = ", then unplug the panel and plug it in again.";
}  // namespace

namespace {
// "/a/b/" and "/a/./b" are "/a/b".
fs::path plain(const fs::path& folder) {
    const fs::path normal = folder.lexically_normal();
    // lexically_normal keeps a trailing slash as an empty filename; taking the parent makes
    // "/a/b/" equal "/a/b".
    return normal.has_filename() ? normal : normal.parent_path();
}
}  // namespace

bool udev_reads_rules_from(const fs::path& folder) {
    const fs::path normal = plain(folder);
    // Only exact normalized paths match; a folder reached through a symbolic link does not count.
    for (const char* read : {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                             "/usr/lib/udev/rules.d", "/lib/udev/rules.d"})
        if (normal == fs::path(read)) return true;
    return false;
}

std::string udev_rule_hint(const fs::path& program_dir, const fs::path& rules_dir) {
    const std::string start = "this user may not use the panel's USB device. ";
    const fs::path bin = plain(program_dir);
    // A program not run from a folder named bin is taken as a build tree, so the hint points at
    // the rule in the sources.
    if (bin.filename() != "bin") {
        return start + "Install the udev rule packaging/linux/" + RULE_NAME +
               " of the source tree in /etc/udev/rules.d (see the README)" + REPLUG;
    }
    // A relative rules_dir is resolved against the prefix above bin: /usr/local/bin with
    // "lib/udev/rules.d" gives /usr/local/lib/udev/rules.d, which udev reads.
    const fs::path folder = plain(rules_dir.is_absolute() ? rules_dir : bin.parent_path() / rules_dir);
    if (udev_reads_rules_from(folder)) {
        return start + "The udev rule " + RULE_NAME + " that gives it to the user at the computer belongs in " +
               folder.string() + ", where this program's installation puts it; once it is there" + REPLUG;
    }
    // Otherwise the installed copy sits where udev ignores it, such as /opt/x/lib/udev/rules.d, so
    // the user must copy it.
    return start + "This program's installation put the udev rule " + RULE_NAME + " in " + folder.string() +
           ", where udev does not look: copy it to /etc/udev/rules.d (see the README)" + REPLUG;
}

}  // namespace torvane
