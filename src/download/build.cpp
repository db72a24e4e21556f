#include "download/build.h"

#include <utility>

namespace vrq {

Likeness likeness(const Build& build, const WatchedFile& now) {
    if (build.file.stamp != now.stamp) return Likeness::Other;
    const platform::WriteCounts& then = build.file.counts;
    if (then.watch == 0 || then.watch != now.counts.watch) return Likeness::Unknown;
    // The folder the build lay in left the path since (as its own event told
    // then), and the path names another file now: that file came to stand
    // there after the build was seen, whatever events were lost meanwhile.
    if (now.counts.left > then.left && now.counts.seen > then.seen) return Likeness::Other;
    if (then.gaps != now.counts.gaps) return Likeness::Unknown;
    // A close counts as a finished write only after a write it saw, and
    // that write is counted as seen: a writer that keeps the file open past
    // the read and closes it later wrote nothing new.
    return then.seen == now.counts.seen ? Likeness::Same : Likeness::Other;
}

namespace {

// Whether the file as `now` saw it is the build, the bytes deciding where
// the counts cannot; nothing where they cannot either (no bytes on both
// sides).
std::optional<bool> same_build(const Build& build, const WatchedFile& now,
                               const QByteArray* bytes) {
    const Likeness like = likeness(build, now);
    if (like != Likeness::Unknown) return like == Likeness::Same;
    if (!bytes || !build.bytes) return std::nullopt;
    return *bytes == *build.bytes;
}

}  // namespace

bool is_build(const Build& build, const WatchedFile& now, const QByteArray* bytes) {
    return same_build(build, now, bytes).value_or(false);
}

bool is_build(const std::optional<Build>& build, const WatchedFile& now, const QByteArray* bytes) {
    return build && is_build(*build, now, bytes);
}

bool is_other_build(const Build& build, const WatchedFile& now, const QByteArray* bytes) {
    return !same_build(build, now, bytes).value_or(true);
}

bool may_be_other(const Build& build, const WatchedFile& now) {
    const Likeness like = likeness(build, now);
    if (like != Likeness::Unknown) return like == Likeness::Other;
    return build.file.counts.watch != 0 || now.counts.watch != 0;
}

std::shared_ptr<BuildClaim> PressBuilds::claimant() {
    if (std::shared_ptr<BuildClaim> held = claim_.lock()) return held;
    auto made = std::make_shared<BuildClaim>();
    claim_ = made;
    return made;
}

void PressBuilds::claim(Build build) {
    if (const std::shared_ptr<BuildClaim> held = claim_.lock()) held->build_ = std::move(build);
}

std::optional<Build> PressBuilds::claimed() const {
    const std::shared_ptr<BuildClaim> held = claim_.lock();
    return held ? held->build_ : std::nullopt;
}

bool PressBuilds::holds_image(std::uint32_t image) const {
    const std::shared_ptr<BuildClaim> held = claim_.lock();
    return held && held->build_ && held->build_->image == image;
}

void PressBuilds::programmed() {
    const std::shared_ptr<BuildClaim> held = claim_.lock();
    // A chip programmed with no build claimed (one the watcher had taken)
    // leaves what a press dealt with before as it was.
    if (held && held->build_) answered_ = std::exchange(held->build_, std::nullopt);
}

void PressBuilds::chip_failed(bool stopped) {
    if (!stopped) programmed();
}

std::optional<Build> PressBuilds::answered_at(const QString& path) const {
    return answered_ && answered_->path == path ? answered_ : std::nullopt;
}

}  // namespace vrq
