#pragma once
// What the form knows about the download flow.

#include <QDateTime>

namespace vrq {

struct DownloadState {
    // The chip answered, its type matched and the link runs at its final rate.
    bool connected = false;
    // Stop was pressed (or an operation failed): every wait ends on it.
    bool stop_requested = false;
    // A read-options reply was parsed (or the read-only handshake read the
    // options from the information frame).
    bool options_ok = false;
    // The start of the step being timed (handshake, erase, programming).
    QDateTime start_time;
};

}  // namespace vrq
