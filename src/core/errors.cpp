#include "core/errors.hpp"

#include <algorithm>
#include <cctype>

namespace torvane {

std::string describe(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Error*>(&e)) {
        return std::string(own->kind()) + ": " + own->what();
    }
    return std::string("Error: ") + e.what();
}

bool is_not_open_error(const std::exception& e) {
    if (dynamic_cast<const InvalidValueError*>(&e) == nullptr) return false;
    std::string text = e.what();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("not open") != std::string::npos;
}

}  // namespace torvane
