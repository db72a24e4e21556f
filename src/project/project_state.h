#pragma once
// What the form knows about project files.

namespace vrq {

struct ProjectState {
    // The options were locked by an opened project: the end of every
    // download and every Stop lock them again, until Modify unlocks them.
    bool project_locked = false;
    // The log has told that the settings file cannot be written; told
    // again only after a write that succeeded.
    bool settings_failure_told = false;
};

}  // namespace vrq
