// SPDX-License-Identifier: MIT
#pragma once
// SHUTDOWN_REQUESTED: the program's shutdown flag, as the bridge run, the frame path and
// the supervisor see it. The supervisor installs its control object (shutdown + restart);
// until then, and in tests, a plain event serves.

#include <atomic>

#include "core/event.hpp"

namespace torvane {

class ShutdownFlag {
public:
    virtual ~ShutdownFlag() = default;
    virtual void set() = 0;
    virtual bool is_set() const = 0;
    // True at once when the flag is up; otherwise waits up to timeout_s seconds.
    virtual bool wait(double timeout_s) = 0;
};

// A flag that is just one event.
class SimpleShutdownFlag : public ShutdownFlag {
public:
    void set() override { event_.set(); }
    bool is_set() const override { return event_.is_set(); }
    bool wait(double timeout_s) override { return event_.wait(timeout_s); }
    void clear() { event_.clear(); }

private:
    Event event_;
};

// Forwards to the installed flag; installing nullptr restores the built-in plain flag.
class ShutdownFlagHandle {
public:
    void install(ShutdownFlag* flag) { current_.store(flag ? flag : &fallback_); }
    ShutdownFlag& get() const { return *current_.load(); }
    void set() { get().set(); }
    bool is_set() const { return get().is_set(); }
    bool wait(double timeout_s) { return get().wait(timeout_s); }
    // The built-in flag, for tests that run without a supervisor.
    SimpleShutdownFlag& fallback() { return fallback_; }

private:
    SimpleShutdownFlag fallback_;
    std::atomic<ShutdownFlag*> current_{&fallback_};
};

extern ShutdownFlagHandle SHUTDOWN_REQUESTED;

}  // namespace torvane
