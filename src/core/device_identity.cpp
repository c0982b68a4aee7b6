#include "core/device_identity.hpp"

#include <cstdio>

#include "core/errors.hpp"

namespace torvane {

SharedValue<std::uint16_t> PFP_PRODUCT_ID{0xBB37};
SharedValue<DestId> PFP_DEST{DestId{0x33, 0xBB}};
SharedValue<std::string> PFP_DEVICE_LABEL{std::string("PFP7 CPT")};
SharedValue<std::string> PFP_DEVICE_PATH;

namespace {
struct LabelRow {
    std::uint16_t pid;
    const char* label;
};
constexpr LabelRow PFP_DEVICE_LABELS[] = {
    {0xBB35, "PFP3N CPT"}, {0xBB39, "PFP3N OBS"}, {0xBB3D, "PFP3N FO"},
    {0xBB36, "MCDU CPT"},  {0xBB3A, "MCDU OBS"},  {0xBB3E, "MCDU FO"},
    {0xBB37, "PFP7 CPT"},  {0xBB3B, "PFP7 OBS"},  {0xBB3F, "PFP7 FO"},
    {0xBB38, "PFP4 CPT"},  {0xBB3C, "PFP4 OBS"},  {0xBB40, "PFP4 FO"},
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string pfp_device_label(std::uint32_t product_id) {
    for (const auto& row : PFP_DEVICE_LABELS)
        if (row.pid == product_id) return row.label;
    char buf[32];
    std::snprintf(buf, sizeof buf, "PID %04X", static_cast<unsigned>(product_id));
    return buf;
}

void set_device_identity(std::uint16_t product_id, DestId dest) {
    PFP_PRODUCT_ID.store(product_id);
    PFP_DEST.store(dest);
    PFP_DEVICE_LABEL.store(pfp_device_label(product_id));
}

DestId parse_dest_id(std::string_view text) {
    if (text.size() != 4) throw InvalidValueError("destination id must be four hexadecimal digits: '" + std::string(text) + "'");
    int d[4];
    for (int i = 0; i < 4; ++i) {
        d[i] = hex_digit(text[i]);
        if (d[i] < 0) throw InvalidValueError("destination id must be four hexadecimal digits: '" + std::string(text) + "'");
    }
    return DestId{static_cast<std::uint8_t>(d[0] * 16 + d[1]), static_cast<std::uint8_t>(d[2] * 16 + d[3])};
}

std::string dest_id_text(DestId dest) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X", dest[0], dest[1]);
    return buf;
}

}  // namespace torvane
