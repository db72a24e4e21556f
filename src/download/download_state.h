#pragma once
// What the form knows about the download flow.

namespace vrq {

struct DownloadState {};

}  // namespace vrq
