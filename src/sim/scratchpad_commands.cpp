// Short commands typed into the active CDU's scratchpad in the simulator, and the
// clearing of that scratchpad afterwards.
#include <array>

#include "core/runtime_config.hpp"
#include "core/status_log.hpp"
#include "core/text.hpp"
#include "sim/psx_sender.hpp"
#include "sim/psx_text.hpp"

namespace torvane {

namespace {

enum class CommandKind { SelectCdu, AtcKeyMode };

struct ScratchpadCommand {
    std::string_view text;  // compared with the trimmed, upper-cased scratchpad
    CommandKind kind;
    std::string_view argument;  // CDU letter or ATC key mode
};

constexpr std::array<ScratchpadCommand, 11> SCRATCHPAD_COMMANDS{{
    {"CDU-L", CommandKind::SelectCdu, "L"},
    {"CDU LEFT", CommandKind::SelectCdu, "L"},
    {"CDU-C", CommandKind::SelectCdu, "C"},
    {"CDU CENTER", CommandKind::SelectCdu, "C"},
    {"CDU CENTRE", CommandKind::SelectCdu, "C"},
    {"CDU-R", CommandKind::SelectCdu, "R"},
    {"CDU RIGHT", CommandKind::SelectCdu, "R"},
    {"CDU-ATC", CommandKind::AtcKeyMode, "ATC"},
    {"CDU ATC", CommandKind::AtcKeyMode, "ATC"},
    {"CDU-ALTN", CommandKind::AtcKeyMode, "ALTN"},
    {"CDU ALTN", CommandKind::AtcKeyMode, "ALTN"},
}};

constexpr int CLR_KEY_CODE = 39;
constexpr int RELEASE_KEY_CODE = -1;

}  // namespace

bool PsxSender::_try_scratchpad_command(std::string_view value) {
    const std::string text = text::to_upper(text::trim(value));
    const ScratchpadCommand* command = nullptr;
    for (const auto& c : SCRATCHPAD_COMMANDS)
        if (c.text == text) command = &c;
    if (command == nullptr) return false;

    const std::string source_qh(_active_qh_name());
    if (command->kind == CommandKind::SelectCdu) {
        // The command row is not stored: the source keeps its old scratchpad until the
        // simulator sends the cleared row.
        set_active_cdu(command->argument);
        clear_scratchpad_command_async(source_qh);
        return true;
    }
    clear_scratchpad_command_async(source_qh);
    {
        std::lock_guard lk(cache_lock_);
        all_fmc_lines_[static_cast<std::size_t>(_active_config().last_screen_qs() - FMC_TEXT_QS_FIRST)].clear();
    }
    _mark_dirty_and_send();  // the panel shows the empty scratchpad without waiting
    set_atc_key_mode(command->argument);
    return true;
}

void PsxSender::clear_scratchpad_command(const std::string& source_qh_name) {
    send_raw_psx_line(source_qh_name + "=" + std::to_string(CLR_KEY_CODE));
    // Held for the whole time unless the link stops; the key is released either way, so
    // the simulator is never left with CLR held down.
    stop_evt_.wait(CDU_COMMAND_CLEAR_HOLD_SECONDS);
    send_raw_psx_line(source_qh_name + "=" + std::to_string(RELEASE_KEY_CODE));
}

void PsxSender::clear_scratchpad_command_async(const std::string& source_qh_name) {
    tasks_.spawn("CDU clear", [this, source_qh_name] { clear_scratchpad_command(source_qh_name); });
}

}  // namespace torvane
