// SPDX-License-Identifier: MIT
#include <pthread.h>

#include <string>
#include <string_view>

namespace torvane::detail {

// The name is cut to its first 15 bytes; on Apple systems the call takes no thread argument and
// names only the calling thread.
void set_os_thread_name(std::string_view name) {
    std::string cut(name.substr(0, 15));  // Linux allows 15 characters
#if defined(__APPLE__)
    pthread_setname_np(cut.c_str());
#else
    pthread_setname_np(pthread_self(), cut.c_str());
#endif
}

}  // namespace torvane::detail
