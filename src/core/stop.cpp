// SPDX-License-Identifier: MIT
#include "core/stop.hpp"

#include <algorithm>
#include <condition_variable>
#include <thread>
#include <vector>

#include "core/thread_annotations.hpp"

namespace torvane {

namespace stop_detail {

// What the sources, tokens and callbacks of one stop share. m_ guards everything here and is
// a leaf lock: no callback runs under it.
class StopState {
public:
    bool requested() const EXCLUDES(m_) {
        MutexLock lk(m_);
        return requested_;
    }

    bool request() EXCLUDES(m_) {
        UniqueMutexLock lk(m_);
        if (requested_) return false;
        requested_ = true;
        requester_ = std::this_thread::get_id();
        // The newest first, as libstdc++ runs them. Each callback is off the list before it
        // runs, so a destructor either finds it waiting or knows it has run or is running.
        while (!waiting_.empty()) {
            StopCallback* callback = waiting_.back();
            waiting_.pop_back();
            running_ = callback;
            lk.unlock();
            invoke(*callback);
            lk.lock();
            running_ = nullptr;
            ran_.notify_all();
        }
        return true;
    }

    // Registers callback to run when the stop is raised; false if it is raised already.
    bool add(StopCallback& callback) EXCLUDES(m_) {
        MutexLock lk(m_);
        if (requested_) return false;
        waiting_.push_back(&callback);
        return true;
    }

    // Once this returns, callback does not run and is not running, unless this is called
    // from inside it.
    void remove(StopCallback& callback) EXCLUDES(m_) {
        UniqueMutexLock lk(m_);
        const auto it = std::find(waiting_.begin(), waiting_.end(), &callback);
        if (it != waiting_.end()) {
            waiting_.erase(it);
            return;
        }
        // The stop's callbacks run one after another on the requesting thread: there, the
        // running one is the one whose destructor this is.
        if (requester_ == std::this_thread::get_id()) return;
        while (running_ == &callback) ran_.wait(lk.native());
    }

    // As with the standard library's stop callbacks, one that throws ends the program.
    static void invoke(StopCallback& callback) noexcept { callback.callback_(); }

private:
    mutable Mutex m_;
    std::condition_variable ran_;  // each time a callback has returned
    bool requested_ GUARDED_BY(m_) = false;
    std::thread::id requester_ GUARDED_BY(m_);
    std::vector<StopCallback*> waiting_ GUARDED_BY(m_);
    StopCallback* running_ GUARDED_BY(m_) = nullptr;
};

}  // namespace stop_detail

bool StopToken::stop_requested() const { return state_ != nullptr && state_->requested(); }

StopSource::StopSource() : state_(std::make_shared<stop_detail::StopState>()) {}

bool StopSource::request_stop() { return state_ != nullptr && state_->request(); }

bool StopSource::stop_requested() const { return state_ != nullptr && state_->requested(); }

StopCallback::StopCallback(const StopToken& token, std::function<void()> callback)
    : state_(token.state_), callback_(std::move(callback)) {
    if (state_ == nullptr || state_->add(*this)) return;
    state_ = nullptr;
    stop_detail::StopState::invoke(*this);
}

StopCallback::~StopCallback() {
    if (state_ != nullptr) state_->remove(*this);
}

}  // namespace torvane
