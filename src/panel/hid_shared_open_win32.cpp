// SPDX-License-Identifier: MIT
#include "hid_shared_open.hpp"

namespace torvane {

// hidapi opens with FILE_SHARE_READ | FILE_SHARE_WRITE, and Windows gives each handle an
// input buffer of its own that receives every report.
void allow_shared_hid_open() {}

}  // namespace torvane
