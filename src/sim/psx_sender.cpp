// Life cycle of the simulator link: construction, start, stop and the state observers.
#include "sim/psx_sender.hpp"

#include "core/runtime_config.hpp"

namespace torvane {

PsxSender::PsxSender(std::string host, int port, ScreenOutput* pfp_display, LightOutput* pfp_leds,
                     double min_interval_s, TimerClock& clock)
    : host_(std::move(host)),
      port_(port),
      pfp_display_(pfp_display),
      pfp_leds_(pfp_leds),
      min_interval_(min_interval_s),
      clock_(clock),
      timers_("FMC timers", clock) {}

PsxSender::~PsxSender() {
    if (started_ && !stopped_) stop();
    // After stop both threads end promptly (the flag is up, the socket shut down); waiting
    // here without a bound is what makes it safe for them to use this object until then.
    if (rx_thread_.joinable()) rx_thread_.join();
    if (tx_thread_.joinable()) tx_thread_.join();
    {
        std::lock_guard lk(fmc_lock_);
        if (fmc_timer_) fmc_timer_->cancel();
        if (brightness_overlay_timer_) brightness_overlay_timer_->cancel();
    }
    timers_.stop();
    stop_evt_.set();  // wakes scratchpad-clearing threads of a sender that was never started
    tasks_.wait_idle();
}

void PsxSender::start() {
    if (started_) return;
    started_ = true;
    rx_thread_ = std::thread([this] { _rx_drain(); });
    tx_thread_ = std::thread([this] { _tx_loop(); });
}

void PsxSender::stop() {
    if (stopped_) return;
    stopped_ = true;
    stop_evt_.set();
    {
        std::lock_guard lk(fmc_lock_);
        if (fmc_timer_) fmc_timer_->cancel();
        fmc_timer_.reset();
        if (brightness_overlay_timer_) brightness_overlay_timer_->cancel();
        brightness_overlay_timer_.reset();
    }
    // No timer starts once the stop flag is up; a callback already running ends first.
    timers_.stop();
    q_.put_end();
    if (started_) tx_done_.wait(1.0);
    // Cancelled timers end at once; clearing threads are woken by the stop flag and release
    // the key they hold while the connection still exists.
    tasks_.wait_idle(1.0);
    // Closing wakes a receive blocked on the connection, so the receive thread ends now
    // rather than at its next 1 s time-out.
    _close();
    if (started_) rx_done_.wait(1.0);
    if (tx_done_.is_set() && tx_thread_.joinable()) tx_thread_.join();
    if (rx_done_.is_set() && rx_thread_.joinable()) rx_thread_.join();
    // A frame already on its way to the panel finishes before stop returns; none starts later.
    std::lock_guard barrier(frame_lock_);
}

void PsxSender::send_code(int code) { q_.put(code); }

void PsxSender::send_codes(std::span<const int> codes) { q_.put_all(codes); }

bool PsxSender::is_connected() const { return _current_socket() != nullptr; }

std::string PsxSender::fmc_line(int qs) const {
    if (qs < FMC_TEXT_QS_FIRST || qs > FMC_TEXT_QS_LAST) return {};
    std::lock_guard lk(cache_lock_);
    return all_fmc_lines_[static_cast<std::size_t>(qs - FMC_TEXT_QS_FIRST)];
}

std::string PsxSender::fmc_color_line(int qs) const {
    if (qs < FMC_COLOR_QS_FIRST || qs > FMC_COLOR_QS_LAST) return {};
    std::lock_guard lk(cache_lock_);
    return all_fmc_color_lines_[static_cast<std::size_t>(qs - FMC_COLOR_QS_FIRST)];
}

std::int64_t PsxSender::cdu_blank_value(char cdu) const {
    std::lock_guard lk(cache_lock_);
    const auto it = cdu_blank_state_.find(cdu);
    return it == cdu_blank_state_.end() ? 0 : it->second;
}

std::optional<std::int64_t> PsxSender::qi248_state() const {
    std::lock_guard lk(cache_lock_);
    return qi248_state_;
}

bool PsxSender::brightness_overlay_on() const {
    std::lock_guard lk(fmc_lock_);
    return brightness_overlay_step_.has_value() && brightness_overlay_until_ && clock_.now() < *brightness_overlay_until_;
}

bool PsxSender::about_overlay_active() const {
    std::lock_guard lk(fmc_lock_);
    return about_overlay_active_;
}

const CduConfig& PsxSender::_active_config() const { return RUNTIME_CONFIG.get_active_cdu_config(); }

std::array<int, 14> PsxSender::_active_qs_lines() const {
    std::array<int, 14> rows{};
    const int first = _active_config().first_screen_qs;
    for (int i = 0; i < 14; ++i) rows[static_cast<std::size_t>(i)] = first + i;
    return rows;
}

std::array<int, 14> PsxSender::_active_color_qs_lines() const {
    std::array<int, 14> rows{};
    const int first = _active_config().color_qs_start;
    for (int i = 0; i < 14; ++i) rows[static_cast<std::size_t>(i)] = first + i;
    return rows;
}

}  // namespace torvane
