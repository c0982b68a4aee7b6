// SPDX-License-Identifier: MIT
#include "core/platform/system_name.hpp"

namespace torvane {

std::string_view system_name() { return "Linux"; }

}  // namespace torvane
