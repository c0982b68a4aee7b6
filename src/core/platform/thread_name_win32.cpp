#include <windows.h>

#include <string>
#include <string_view>

namespace torvane::detail {

void set_os_thread_name(std::string_view name) {
    std::wstring wide(name.begin(), name.end());
    SetThreadDescription(GetCurrentThread(), wide.c_str());
}

}  // namespace torvane::detail
