// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/model/chip_uart.h"

#include <algorithm>

#include "sim/model/line_speed.h"

namespace lpcsim {

void ChipUart::put(const std::string &bytes, bool alone)
{
    std::string out;
    std::vector<int64_t> due;
    const int64_t step = timed_ ? characterMicros(baud_ > 0 ? baud_ : fallbackBaud_) : 0;
    for (char c : bytes) {
        if (silent())
            break;
        ++sent_;
        // A lost byte still took its time on the wire.
        txFree_ = std::max(chipNow_, txFree_) + step;
        if (sent_ == faults_.dropTx)
            continue;
        out += sent_ == faults_.corruptTx ? static_cast<char>(c ^ 0xFF) : c;
        due.push_back(txFree_);
    }
    if (out.empty())
        return;
    if (alone || !answerOpen_ || pending_.empty() || pending_.back().alone || pending_.back().baud != baud_) {
        pending_.push_back({out, alone, baud_, due});
        answerOpen_ = !alone;
    } else {
        pending_.back().bytes += out;
        pending_.back().due.insert(pending_.back().due.end(), due.begin(), due.end());
    }
}

void ChipUart::setClock(int64_t now, double fallbackBaud, bool timed)
{
    timed_ = timed;
    fallbackBaud_ = fallbackBaud;
    chipNow_ = timed ? std::max(chipNow_, now) : now;
}

void ChipUart::busy(int64_t micros)
{
    if (!timed_)
        return;
    if (chipNow_ > busyEnd_)
        busyFrom_ = chipNow_;  // a new stretch; one right behind the last extends it
    chipNow_ += micros;
    busyEnd_ = chipNow_;
}

void ChipUart::discard()
{
    pending_.clear();
    answerOpen_ = false;
    txFree_ = chipNow_;
}

std::vector<Datagram> ChipUart::takeFinished()
{
    if (!answerOpen_ || pending_.empty() || pending_.back().alone)
        return take();
    Datagram open = std::move(pending_.back());
    pending_.pop_back();
    std::vector<Datagram> out;
    out.swap(pending_);
    pending_.push_back(std::move(open));
    return out;
}

void ChipUart::send(const std::string &bytes) { put(bytes, false); }
void ChipUart::sendAlone(const std::string &bytes) { put(bytes, true); }
void ChipUart::endAnswer() { answerOpen_ = false; }

std::vector<Datagram> ChipUart::take()
{
    std::vector<Datagram> out;
    out.swap(pending_);
    answerOpen_ = false;
    return out;
}

bool ChipUart::receiveFilter(uint8_t *byte)
{
    if (silent())
        return false;
    ++received_;
    if (received_ == faults_.dropRx)
        return false;
    if (received_ == faults_.corruptRx)
        *byte ^= 0xFF;
    // An adapter or cable that cannot carry the speed the chip now runs at.
    if (faults_.lineMaxBaud > 0 && baud() > faults_.lineMaxBaud)
        *byte = garble(*byte);
    return true;
}

}  // namespace lpcsim
