// SPDX-License-Identifier: MIT
#pragma once
// A value replaced as a whole and read as a whole from any thread, never torn. m_ guards
// value_ and is a leaf lock.

#include <utility>

#include "core/thread_annotations.hpp"

namespace torvane {

template <class T>
class SharedValue {
public:
    SharedValue() = default;
    explicit SharedValue(T initial) : value_(std::move(initial)) {}
    T load() const EXCLUDES(m_) {
        MutexLock lk(m_);
        return value_;
    }
    void store(T value) EXCLUDES(m_) {
        MutexLock lk(m_);
        value_ = std::move(value);
    }

private:
    mutable Mutex m_;
    T value_ GUARDED_BY(m_){};
};

}  // namespace torvane
