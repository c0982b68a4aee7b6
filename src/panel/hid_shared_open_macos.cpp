// SPDX-License-Identifier: MIT
#include "hid_shared_open.hpp"

#include <hidapi_darwin.h>  // beside hidapi.h in hidapi's own include folder

namespace torvane {

// hidapi seizes a device on macOS unless told otherwise, and a seized device cannot be
// opened a second time.
void allow_shared_hid_open() { hid_darwin_set_open_exclusive(0); }

}  // namespace torvane
