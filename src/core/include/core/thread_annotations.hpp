// SPDX-License-Identifier: MIT
#pragma once
// Lock annotations checked by clang's -Wthread-safety (scripts/thread_safety.sh), and a
// mutex and scoped locks that carry them. Under other compilers the macros are empty and
// the types are thin wrappers over std::mutex.
//
// libstdc++'s std::mutex has no capability attributes, so annotated members are guarded
// by Mutex. Condition variables wait on UniqueMutexLock::native(), the std::unique_lock
// underneath; the analysis treats the lock as held across the wait, which it is whenever
// the wait returns.

#include <mutex>

#if defined(__clang__)
#define TORVANE_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TORVANE_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) TORVANE_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY TORVANE_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) TORVANE_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) TORVANE_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) TORVANE_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) TORVANE_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
#define REQUIRES(...) TORVANE_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) TORVANE_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TORVANE_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define EXCLUDES(...) TORVANE_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) TORVANE_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS TORVANE_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace torvane {

class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }
    // For std::unique_lock and condition variables; the analysis does not see through it.
    std::mutex& native() { return m_; }

private:
    std::mutex m_;
};

// Holds a Mutex for its scope.
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& m) ACQUIRE(m) : m_(m) { m_.lock(); }
    ~MutexLock() RELEASE() { m_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_;
};

// Holds a Mutex for its scope, may let go of it in between, and lends its std::unique_lock
// to condition variables.
class SCOPED_CAPABILITY UniqueMutexLock {
public:
    explicit UniqueMutexLock(Mutex& m) ACQUIRE(m) : lk_(m.native()) {}
    ~UniqueMutexLock() RELEASE() {}
    UniqueMutexLock(const UniqueMutexLock&) = delete;
    UniqueMutexLock& operator=(const UniqueMutexLock&) = delete;

    void lock() ACQUIRE() { lk_.lock(); }
    void unlock() RELEASE() { lk_.unlock(); }
    std::unique_lock<std::mutex>& native() { return lk_; }

private:
    std::unique_lock<std::mutex> lk_;
};

}  // namespace torvane
