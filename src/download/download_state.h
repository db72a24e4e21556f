#pragma once
// What the form knows about the download flow.

namespace vrq {

struct DownloadState {
    // The chip answered, its type matched and the link runs at its final rate.
    bool connected = false;
    // Stop was pressed (or an operation failed): every wait ends on it.
    bool stop_requested = false;
};

}  // namespace vrq
