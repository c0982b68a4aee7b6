// SPDX-License-Identifier: MIT
// Two stand-ins for C library calls of hidapi's hidraw backend, linked into the test
// program, whose definitions take the place of the C library's for every library the
// program loads. Anything they do not concern goes on to the real call.
//
// ioctl: hidapi opens a node only when it answers the report descriptor size request,
// which /dev/full does not; here it does. The node then behaves as a just-unplugged panel
// does for writes (each one fails, ENOSPC) while reads return at once.
//
// mbstowcs: hidapi frees a handle's error text (or its one text for calls without a
// handle) and only then converts the new text, so for the length of the conversion the
// old pointer is left behind, freed. The conversions of the errors these tests provoke
// take a millisecond here instead of a few nanoseconds, so a second call that meets the
// first on the same text frees it again nearly every time instead of once in a million.
#include <dlfcn.h>
#include <linux/hidraw.h>
#include <linux/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>

#include <cstdarg>
#include <cstddef>
#include <cstring>

namespace {

bool is_dev_full(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 7);
}

// A failed write to /dev/full, and a failed open of the tests' missing nodes.
bool is_provoked_error(const char* text) {
    return text != nullptr &&
           (std::strcmp(text, "No space left on device") == 0 || std::strstr(text, "torvane-no-such-hidraw") != nullptr);
}

template <typename Fn>
Fn real_call(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (request == HIDIOCGRDESCSIZE && is_dev_full(fd)) {
        *static_cast<int*>(arg) = 0;
        return 0;
    }
    static const auto real = real_call<int (*)(int, unsigned long, ...)>("ioctl");
    return real(fd, request, arg);
}

extern "C" std::size_t mbstowcs(wchar_t* dest, const char* src, std::size_t n) noexcept {
    // hidapi first asks for the length (no destination): the text before it is freed.
    if (dest == nullptr && is_provoked_error(src)) {
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    static const auto real = real_call<std::size_t (*)(wchar_t*, const char*, std::size_t)>("mbstowcs");
    return real(dest, src, n);
}
