// SPDX-License-Identifier: MIT
#include "core/errors.hpp"

#include "core/text.hpp"

namespace torvane {

std::string describe(const std::exception& e) {
    // The program's own Error types are prefixed with their kind; any other exception gets "Error:
    // ".
    if (const auto* own = dynamic_cast<const Error*>(&e)) {
        return std::string(own->kind()) + ": " + own->what();
    }
    return std::string("Error: ") + e.what();
}

bool is_not_open_error(const std::exception& e) {
    // Only an InvalidValueError whose message contains "not open", in any letter case, counts.
    if (dynamic_cast<const InvalidValueError*>(&e) == nullptr) return false;
    return text::to_lower(e.what()).find("not open") != std::string::npos;
}

}  // namespace torvane
