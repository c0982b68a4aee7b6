// SPDX-License-Identifier: MIT
#include "hid_shared_open.hpp"

namespace torvane {

// hidraw lets a device node be opened any number of times and queues every input report
// for each open file.
void allow_shared_hid_open() {}

}  // namespace torvane
