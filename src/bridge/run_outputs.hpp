// SPDX-License-Identifier: MIT
#pragma once
// What a run holds open on the panel and the simulator side while it lasts.

#include <memory>

#include "core/settings_model.hpp"
#include "core/thread_annotations.hpp"
#include "panel/display_sender.hpp"
#include "panel/hid_device.hpp"
#include "panel/led_controller.hpp"
#include "sim/psx_sender.hpp"

namespace torvane {

// Everything a run starts on the panel and the simulator side. The window may keep the
// link after the run has ended (until the supervisor withdraws it), so the link shares
// ownership of the outputs it points at and of the HID lock they use.
struct RunOutputs {
    std::shared_ptr<HidDevice> device;
    Mutex hid_lock;
    std::unique_ptr<PfpLedController> leds;
    std::unique_ptr<DirectHidDisplaySender> display;
    std::unique_ptr<PsxSender> psx_sender;
    bool psx_stopped = false;
    // The link takes each simulator address the user saves while it runs.
    SettingsModel::Subscription address_changes;

    ~RunOutputs() {
        address_changes.reset();
        // The link's threads use the outputs: stop them first.
        if (psx_sender && !psx_stopped) psx_sender->stop();
    }
};

}  // namespace torvane
