// SPDX-License-Identifier: MIT
#pragma once
// Linux: where the udev rule that opens the panel to the user at the computer was put by
// this program's installation, told from the folder the program runs from.

#include <filesystem>
#include <string>

namespace torvane {

// The folders systemd's udev reads rules from.
bool udev_reads_rules_from(const std::filesystem::path& folder);

// What a user refused the panel's hidraw node should do. program_dir is the running
// program's folder; rules_dir is where `cmake --install` puts the rule, relative to the
// prefix (the folder above bin/) or absolute. A program outside a bin/ folder (a build
// tree, an unpacked copy) is pointed at the rule in the source tree.
std::string udev_rule_hint(const std::filesystem::path& program_dir, const std::filesystem::path& rules_dir);

}  // namespace torvane
