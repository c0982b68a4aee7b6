// SPDX-License-Identifier: MIT
#pragma once
// One environment variable set (or removed) for a test's scope, and put back afterwards.
// Test thread only.

#include <cstdlib>
#include <optional>
#include <string>

namespace torvane::testing {

class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        put(value);
    }
    ~ScopedEnv() { put(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void put(const std::optional<std::string>& value) {
#ifdef _WIN32
        _putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
#endif
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace torvane::testing
