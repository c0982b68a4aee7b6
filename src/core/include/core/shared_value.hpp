// SPDX-License-Identifier: MIT
#pragma once
// A value replaced as a whole and read as a whole from any thread, never torn.

#include <mutex>
#include <utility>

namespace torvane {

template <class T>
class SharedValue {
public:
    SharedValue() = default;
    explicit SharedValue(T initial) : value_(std::move(initial)) {}
    T load() const {
        std::lock_guard lk(m_);
        return value_;
    }
    void store(T value) {
        std::lock_guard lk(m_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex m_;
    T value_{};
};

}  // namespace torvane
