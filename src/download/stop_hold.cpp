#include "download/stop_hold.h"

#include <utility>

namespace vrq {

std::uint64_t StopHold::stopped(bool look) {
    end();
    on_ = true;
    look_wanted_ = look;
    return ++stops_;
}

void StopHold::end() {
    on_ = false;
    look_wanted_ = false;
    at_click_.reset();
    build_.reset();
    copy_.reset();
}

void StopHold::reloaded(const QString& path, const Build& build) {
    if (holds(path, build.file, build.bytes ? &*build.bytes : nullptr)) end();
}

bool StopHold::take_look() {
    if (!look_wanted()) return false;
    look_wanted_ = false;
    return true;
}

void StopHold::counted_at_click(std::uint64_t stop, const platform::WriteCounts& counts) {
    if (on_ && stop == stops_) at_click_ = counts;
}

void StopHold::found(std::uint64_t stop, Build build, std::optional<ImageFile> copy) {
    if (!on_ || stop != stops_) return;
    // The file found, with the counts of the click: whether a write came
    // between is the one rule's to say (unknown where events were lost, or
    // the watch began anew since).
    if (at_click_ && likeness(Build::unread(WatchedFile{build.file.stamp, *at_click_}),
                              build.file) == Likeness::Other)
        return;
    build_ = std::move(build);
    copy_ = std::move(copy);
}

bool StopHold::holds(const QString& path, const WatchedFile& now, const QByteArray* bytes) const {
    return on_ && build_ && build_->path == path && !is_other_build(*build_, now, bytes);
}

bool StopHold::may_hold(const QString& path, const WatchedFile& now,
                        const QByteArray* bytes) const {
    return look_wanted() || holds(path, now, bytes);
}

std::optional<ImageFile> StopHold::copy(const QString& path, const WatchedFile& seen) const {
    if (!on_ || !build_ || build_->path != path || build_->file != seen) return std::nullopt;
    return copy_;
}

}  // namespace vrq
