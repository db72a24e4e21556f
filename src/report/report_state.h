#pragma once
// What the form knows about the chip report.

namespace vrq {

struct ReportState {};

}  // namespace vrq
