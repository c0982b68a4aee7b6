// SPDX-License-Identifier: MIT
#pragma once
// The core's view of the status window (a session's window), free of any toolkit. The
// bridge run hands the window its link, and the supervisor withdraws it after the run;
// both hand it the panel's and the simulator's states as they change.

#include <atomic>
#include <memory>

#include "core/bridge_status.hpp"
#include "core/psx_sender_port.hpp"

namespace torvane {

class WindowPort : public StatusObserver {
public:
    // Any thread; the window stores it atomically and reads it once per command.
    virtual void set_psx_sender(std::shared_ptr<PsxSenderPort> link) = 0;
};

}  // namespace torvane
