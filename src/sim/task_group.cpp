/*
 * Runs named tasks on detached threads and lets the owner wait until none is left. Each thread
 * captures the shared State (mutex, condition variable, running count), so it can still count
 * itself out after the TaskGroup is gone. spawn counts a task before its thread exists, so a
 * wait_idle called right after cannot miss it.
 */
#include "sim/task_group.hpp"

#include <chrono>
#include <thread>

#include "core/errors.hpp"
#include "core/platform/thread_name.hpp"
#include "core/status_log.hpp"

namespace torvane {

TaskGroup::TaskGroup() : state_(std::make_shared<State>()) {}

void TaskGroup::spawn(std::string name, std::function<void()> task) {
    {
        std::lock_guard lk(state_->m);
        ++state_->running;
    }
    try {
        std::thread([state = state_, name = std::move(name), task = std::move(task)]() mutable {
            set_current_thread_name(name);
            try {
                task();
            } catch (const std::exception& e) {
                log("[PSX] " + name + " failed: " + describe(e));
            }
            task = nullptr;  // release what the task holds before the owner may go on
            std::lock_guard lk(state->m);
            --state->running;
            state->cv.notify_all();
        }).detach();
    } catch (...) {
        // The thread never started, so its count is taken back and waiters are woken before the
        // error goes on.
        std::lock_guard lk(state_->m);
        --state_->running;
        state_->cv.notify_all();
        throw;
    }
}

bool TaskGroup::wait_idle(double timeout_s) {
    std::unique_lock lk(state_->m);
    return state_->cv.wait_for(lk, std::chrono::duration<double>(timeout_s), [this] { return state_->running == 0; });
}

void TaskGroup::wait_idle() {
    std::unique_lock lk(state_->m);
    state_->cv.wait(lk, [this] { return state_->running == 0; });
}

int TaskGroup::running() const {
    std::lock_guard lk(state_->m);
    return state_->running;
}

}  // namespace torvane
