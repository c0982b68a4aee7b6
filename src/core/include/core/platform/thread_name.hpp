// SPDX-License-Identifier: MIT
#pragma once
// Names of our own threads, as the program and the operating system see them.

#include <string>
#include <string_view>

namespace torvane {

// Names the calling thread (the OS name is cut to what the system allows).
void set_current_thread_name(std::string_view name);
// The name given with set_current_thread_name on this thread, or empty.
std::string current_thread_name();

}  // namespace torvane
