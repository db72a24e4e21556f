#pragma once
// What the form knows about project files.

namespace vrq {

struct ProjectState {
    // The options were locked by an opened project: the end of every
    // download and every Stop lock them again, until Modify unlocks them.
    bool project_locked = false;
};

}  // namespace vrq
