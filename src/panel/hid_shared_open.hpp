// SPDX-License-Identifier: MIT
#pragma once
// The panel is opened twice, one handle for the key reads and one for the writes, so the
// system must let one process open a HID device more than once, each handle receiving
// every input report (hid_shared_open_<os>.cpp).

namespace torvane {

// Called once, right after hid_init.
void allow_shared_hid_open();

}  // namespace torvane
