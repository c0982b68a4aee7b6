// SPDX-License-Identifier: MIT
#include "sim/host_lookup.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/errors.hpp"
#include "core/platform/thread_name.hpp"
#include "core/simulator_address.hpp"

namespace torvane {

namespace {

// The answer of one lookup, shared by the lookup's thread and the waiting caller; whichever
// lets go last frees it. m guards the rest.
struct PendingLookup {
    std::mutex m;
    std::condition_variable cv;
    // done is set only after found and error are stored under m, so a waiter that sees it reads
    // both complete.
    bool done = false;
    std::vector<Ipv4Endpoint> found;
    std::exception_ptr error;
};

}  // namespace

std::optional<Ipv4Endpoint> numeric_host_endpoint(const std::string& host, int port) {
    const SimulatorHost checked = classify_simulator_host(host);
    switch (checked.form) {
    case SimulatorHost::Form::name:
        return std::nullopt;
    case SimulatorHost::Form::ipv4_address:
        return Ipv4Endpoint{checked.address, port};
    case SimulatorHost::Form::refused:
        break;
    }
    // Reached only for a refused host; the checker's problem text goes into the message.
    throw IoError("simulator address '" + host + "' not used: " + checked.problem);
}

std::optional<std::vector<Ipv4Endpoint>> lookup_host_until_stopped(const HostLookup& lookup, const std::string& host,
                                                                   int port, const std::function<bool()>& should_stop,
                                                                   int poll_ms) {
    auto pending = std::make_shared<PendingLookup>();
    // An empty lookup falls back to the system resolver.
    HostLookup resolve = lookup ? lookup : HostLookup(&system_host_lookup);
    try {
        // The thread holds its own copies of pending, resolve, host and port, so it can run on
        // after this function returns.
        std::thread([pending, resolve = std::move(resolve), host, port] {
            set_current_thread_name("PSX lookup");
            std::vector<Ipv4Endpoint> found;
            std::exception_ptr error;
            try {
                found = resolve(host, port);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lk(pending->m);
                pending->found = std::move(found);
                pending->error = error;
                pending->done = true;
            }
            // The notify comes after unlocking; a waiter that misses it still sees done at its
            // next poll.
            pending->cv.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        // When the thread cannot be created, this function still owns the only reference to
        // pending, so it is freed here.
        throw IoError("name lookup of " + host + " could not start: " + e.what());
    }

    std::unique_lock lk(pending->m);
    for (;;) {
        if (pending->done) break;
        // The lock is released while should_stop runs, so the lookup thread can store its answer
        // meanwhile.
        lk.unlock();
        // Returning leaves pending to the detached thread, which frees it when it drops its copy.
        if (should_stop && should_stop()) return std::nullopt;
        lk.lock();
        // The predicate keeps a spurious wake-up from ending the wait early; at most poll_ms
        // passes before should_stop is asked again.
        pending->cv.wait_for(lk, std::chrono::milliseconds(poll_ms), [&pending] { return pending->done; });
    }
    // A resolver error is rethrown on the caller's thread with its original type.
    if (pending->error) std::rethrow_exception(pending->error);
    // Moving out is sound: done is set, so the lookup thread has finished writing found.
    return std::move(pending->found);
}

}  // namespace torvane
