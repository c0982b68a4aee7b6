// SPDX-License-Identifier: MIT
#pragma once
// Opens the simulator link's internal steps to the tests, so routing and state handling
// can be driven line by line on the test thread (with the link not started, the test
// thread stands in for the receive thread).

#include "sim/psx_sender.hpp"

namespace torvane::testing {

class SenderProbe : public PsxSender {
public:
    using PsxSender::PsxSender;
    using PsxSender::_handle_psx_text;
    using PsxSender::_settle_timers;
    using PsxSender::_connect;
    using PsxSender::_close;
    using PsxSender::_tx_loop;
    using PsxSender::_codes_owed;

    // Feeds whole lines as the receive thread would.
    void feed(std::string_view lines) { _handle_psx_text(lines); }
};

}  // namespace torvane::testing
