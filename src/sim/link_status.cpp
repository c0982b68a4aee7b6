// SPDX-License-Identifier: MIT
#include "sim/link_status.hpp"

#include <sstream>

namespace torvane {

std::string seconds_text(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str();
}

std::string connect_failure_line(const ConnectFailure& failure) {
    std::string why = failure.kind == ConnectFailureKind::other ? "failed (" + failure.error + ")"
                                                                : std::string(connect_failure_words(failure.kind));
    return "[PSX] cannot reach the simulator at " + failure.address.text() + ": " + why + "; trying again every " +
           seconds_text(failure.retry_seconds) + " s";
}

}  // namespace torvane
