#include "download/stop_hold.h"

#include <utility>

namespace vrq {

void StopHold::stopped(bool look) {
    on_ = true;
    look_wanted_ = look;
    ++stops_;
    build_.reset();
    copy_.reset();
}

void StopHold::end() {
    on_ = false;
    look_wanted_ = false;
    build_.reset();
    copy_.reset();
}

bool StopHold::take_look() {
    if (!look_wanted()) return false;
    look_wanted_ = false;
    return true;
}

void StopHold::found(std::uint64_t stop, Build build, std::optional<ImageFile> copy) {
    if (!on_ || stop != stops_) return;
    build_ = std::move(build);
    copy_ = std::move(copy);
}

bool StopHold::may_hold(const QString& path, const WatchedFile& now,
                        const QByteArray* bytes) const {
    if (look_wanted()) return true;
    return on_ && build_ && build_->path == path && !is_other_build(*build_, now, bytes);
}

std::optional<ImageFile> StopHold::copy(const QString& path, const WatchedFile& seen) const {
    if (!on_ || !build_ || build_->path != path || build_->file != seen) return std::nullopt;
    return copy_;
}

}  // namespace vrq
