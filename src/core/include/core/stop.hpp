// SPDX-License-Identifier: MIT
#pragma once
// The stop of a run: one StopSource raises it, any number of StopTokens watch it, and a
// StopCallback runs a function when it is raised. They mean what the standard library's
// stop_source, stop_token and stop_callback mean; Apple's libc++ keeps those behind an
// experimental switch, and these serve every system.
//
// A stop is raised once: later requests change nothing. A callback registered after the stop
// runs at once, in its constructor; one registered before runs on the thread that raises the
// stop, with no lock of the stop held, so it may look at the stop or raise another. Its
// destructor unregisters it; while the callback runs on another thread, the destructor waits
// for it to return, and inside its own callback it returns at once.
// Threads: any thread calls any member; a StopCallback is destroyed by one thread.

#include <functional>
#include <memory>

namespace torvane {

namespace stop_detail {
class StopState;
}

// Watches a stop. A default token belongs to no source: it is never raised.
class StopToken {
public:
    StopToken() = default;

    bool stop_requested() const;
    // False for a token of no source: no stop will ever come.
    bool stop_possible() const { return state_ != nullptr; }

private:
    friend class StopSource;
    friend class StopCallback;
    explicit StopToken(std::shared_ptr<stop_detail::StopState> state) : state_(std::move(state)) {}

    std::shared_ptr<stop_detail::StopState> state_;
};

// Raises a stop. Copies share the one stop. A source made with StopSource::none() has no
// stop: requests on it do nothing and its tokens are never raised.
class StopSource {
public:
    StopSource();
    static StopSource none() { return StopSource(nullptr); }

    // True for the one request that raised the stop; it returns once the callbacks registered
    // until then have run.
    bool request_stop();
    bool stop_requested() const;
    StopToken get_token() const { return StopToken(state_); }

private:
    explicit StopSource(std::nullptr_t) {}

    std::shared_ptr<stop_detail::StopState> state_;
};

// Runs `callback` once when the token's stop is raised (at once if it already is), unless
// destroyed before. Neither copied nor moved: the stop holds its address.
class StopCallback {
public:
    StopCallback(const StopToken& token, std::function<void()> callback);
    ~StopCallback();
    StopCallback(const StopCallback&) = delete;
    StopCallback& operator=(const StopCallback&) = delete;

private:
    friend class stop_detail::StopState;

    std::shared_ptr<stop_detail::StopState> state_;  // null once it has nothing to unregister
    std::function<void()> callback_;
};

}  // namespace torvane
