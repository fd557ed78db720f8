#include "sim/model/chip_uart.h"

namespace lpcsim {

void ChipUart::put(const std::string &bytes, bool alone)
{
    std::string out;
    for (char c : bytes) {
        if (silent())
            break;
        ++sent_;
        if (sent_ == faults_.dropTx)
            continue;
        out += sent_ == faults_.corruptTx ? static_cast<char>(c ^ 0xFF) : c;
    }
    if (out.empty())
        return;
    if (alone || !answerOpen_ || pending_.empty() || pending_.back().alone || pending_.back().baud != baud_) {
        pending_.push_back({out, alone, baud_});
        answerOpen_ = !alone;
    } else {
        pending_.back().bytes += out;
    }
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
    return true;
}

}  // namespace lpcsim
