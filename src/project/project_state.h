#pragma once
// What the form knows about project files.

namespace vrq {

struct ProjectState {};

}  // namespace vrq
