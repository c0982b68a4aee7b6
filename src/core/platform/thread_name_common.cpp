// SPDX-License-Identifier: MIT
#include <string>

#include "core/platform/thread_name.hpp"

namespace torvane {

namespace detail {
// Each thread's own full name, empty until set_current_thread_name runs on that thread.
thread_local std::string t_thread_name;
void set_os_thread_name(std::string_view name);
}  // namespace detail

// The full name is kept here before the system's copy, which may be cut short, so
// current_thread_name returns it whole.
void set_current_thread_name(std::string_view name) {
    detail::t_thread_name = std::string(name);
    detail::set_os_thread_name(name);
}

std::string current_thread_name() { return detail::t_thread_name; }

}  // namespace torvane
