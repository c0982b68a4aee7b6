// SPDX-License-Identifier: MIT
#include "app/instance/single_instance.hpp"

#include "app/autostart/autostart.hpp"
#include "core/errors.hpp"
#include "app/session.hpp"
#include "core/settings.hpp"
#include "core/status_log.hpp"

namespace torvane {

namespace {
// The whole time a second start spends on the holder, in retried connects and the wait for its
// answer, before it reports NoAnswer.
constexpr int ANSWER_TIMEOUT_MS = 3000;
}

// The same settings key gives the same name, which names both the lock file and the channel, so
// two starts on one settings file meet on both.
std::string instance_name(const std::filesystem::path& settings_file) {
    return "torvane-instance-" + settings_file_key(settings_file);
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::filesystem::path& lock_folder,
                                                      const std::filesystem::path& settings_file) {
    auto instance = std::unique_ptr<SingleInstance>(new SingleInstance());
    instance->folder_ = lock_folder;
    instance->name_ = instance_name(settings_file);
    try {
        // A failure to try the lock at all, rather than a lock held elsewhere, leaves the outcome
        // Unchecked with its reason, and claim_settings_file then refuses to start.
        instance->lock_ = PanelLock::try_take_file(lock_folder, instance->name_ + ".lock");
    } catch (const std::exception& e) {
        instance->outcome_ = Outcome::Unchecked;
        instance->problem_ = describe(e);
        return instance;
    }
    // Holding the lock: returned with outcome_ left as constructed.
    if (instance->lock_) return instance;
    // The lock is held elsewhere, so the holder is asked to come to the front; an answer in time
    // gives AlreadyRunning, and silence gives NoAnswer.
    instance->outcome_ =
        ask_running_instance(lock_folder, instance->name_, ANSWER_TIMEOUT_MS) ? Outcome::AlreadyRunning
                                                                              : Outcome::NoAnswer;
    return instance;
}

void SingleInstance::listen(std::function<void()> on_request) {
    // Only the lock's holder listens, because listening removes whatever socket file is in the way
    // on the lock's word.
    if (!lock_) return;
    try {
        channel_ = listen_for_instances(folder_, name_, std::move(on_request));
    } catch (const std::exception& e) {
        // A channel that cannot be made does not stop the program; problem_ keeps the reason for
        // log_single_instance_problem.
        problem_ = describe(e);
    }
}

SettingsFileClaim claim_settings_file(Session& session) {
    const std::filesystem::path settings = session.settings.file();
    // With no settings file there is nothing to guard: an instance without a lock is returned,
    // with 0 as for a first start.
    if (settings.empty()) return {std::unique_ptr<SingleInstance>(new SingleInstance()), 0};
    // Without the check, a second program on the same file would undo this one's saves,
    // and whoever blocks the check would choose which program runs: no start then.
    const auto refuse = [&](const std::string& why) {
        session.status.log("Torvane Bridge does not start: it cannot make sure that it runs only once with " +
                           settings.string() + ": " + why);
        return SettingsFileClaim{nullptr, 1};
    };
    std::filesystem::path folder;
    try {
        // Without a lock folder the check cannot run, so the start is refused like an Unchecked
        // outcome.
        folder = session.lock_folder();
    } catch (const std::exception& e) {
        return refuse(describe(e));
    }
    auto instance = SingleInstance::claim(folder, settings);
    switch (instance->outcome()) {
        case SingleInstance::Outcome::First: return {std::move(instance), 0};
        // The holder answered and comes forward: this start ends without an instance, but with 0
        // because nothing failed.
        case SingleInstance::Outcome::AlreadyRunning:
            session.status.log("Torvane Bridge already runs with " + settings.string() +
                               "; its window is brought to the front");
            return {nullptr, 0};
        // The lock is held but nobody answered: this start still stops, and 1 marks that the
        // hand-over was not confirmed.
        case SingleInstance::Outcome::NoAnswer:
            session.status.log("Torvane Bridge already runs with " + settings.string() +
                               " (it did not answer; it may still be starting)");
            return {nullptr, 1};
        case SingleInstance::Outcome::Unchecked: return refuse(instance->problem());
    }
    // Reached only if outcome() holds a value that no case names; it is refused with 1 and no log
    // line.
    return {nullptr, 1};
}

void log_single_instance_problem(StatusLog& status, const SingleInstance& instance) {
    // An empty problem means nothing that this start knows of went wrong with the lock or the
    // channel.
    if (!instance.problem().empty())
        status.log("[CONFIG] a second start with this settings file is not noticed: " + instance.problem());
}

}  // namespace torvane
