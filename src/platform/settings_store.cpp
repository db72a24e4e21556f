#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <cerrno>

#include "platform/ini_text.h"
#include "platform/system.h"

namespace platform {

namespace {
const QString kApplication = QStringLiteral("VRQ_ISP");
// How long a write waits for another program's write of the file to end.
constexpr int kWriteLockWaitMs = 2000;

QString default_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
           kApplication;
}

QString group_key(const QString& section, const QString& key) {
    return section + "/" + key;
}

enum class Read { Done, Missing, Failed };

// The whole file, or why not (errno in `why`).
Read read_whole(const QString& path, QByteArray& bytes, int& why) {
    bytes.clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = errno;
        return why == ENOENT ? Read::Missing : Read::Failed;
    }
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) why = errno;
        if (got <= 0) break;
        bytes.append(chunk, static_cast<qsizetype>(got));
    }
    ::close(fd);
    return why == 0 ? Read::Done : Read::Failed;
}

}  // namespace

SettingsStore::SettingsStore() : SettingsStore(default_folder()) {}

SettingsStore::SettingsStore(const QString& folder) : path_(folder + "/" + kApplication + ".ini") {
    QDir().mkpath(folder);
    reload();
    if (!readable_) unread_at_start_ = error_;
}

SettingsStore::~SettingsStore() {
    if (!put_.empty()) sync();
}

QString SettingsStore::get(const QString& section, const QString& key,
                           const QString& fallback) const {
    if (const auto put = put_.find({section, key}); put != put_.end()) return put->second;
    const auto value = values_.find(group_key(section, key));
    return value == values_.end() ? fallback : value->second;
}

SettingsStore::Stored SettingsStore::stored(const QString& section, const QString& key) const {
    if (!readable_) return {Stored::State::Unreadable, {}};
    const auto value = values_.find(group_key(section, key));
    if (value == values_.end()) return {Stored::State::None, {}};
    return {Stored::State::Value, value->second};
}

std::vector<QString> SettingsStore::stored_values(const QString& section,
                                                  const QString& key) const {
    return readable_ ? text_.values_of(section, key) : std::vector<QString>();
}

int SettingsStore::line_that_hides(const QString& section, const QString& key) const {
    return readable_ ? text_.line_that_hides(section, key) : 0;
}

void SettingsStore::put(const QString& section, const QString& key, const QString& value) {
    put_[{section, key}] = value;
}

QString SettingsStore::real_file_path() const {
    return platform::real_file_path(path_);
}

void SettingsStore::reload() {
    error_.clear();
    read_failed_ = false;
    read_file();
}

bool SettingsStore::sync() {
    if (put_.empty()) {
        reload();
        return readable_;
    }
    return sync_if([] { return true; }, Durability::Whole) == Written::Yes;
}

SettingsStore::Written SettingsStore::sync_if(const std::function<bool()>& still_so,
                                              Durability durability) {
    error_.clear();
    read_failed_ = false;
    IniText::Changes put;
    put.swap(put_);
    if (!unread_at_start_.isEmpty()) {
        // The window shows fallbacks for what the file holds: written, they
        // would take the place of the user's settings.
        return write_failed(QStringLiteral("it could not be read when the program started: ") +
                            unread_at_start_);
    }
    const QString real = real_file_path();
    // A folder removed meanwhile is made again, as at the start.
    QDir().mkpath(QFileInfo(real).absolutePath());
    // Read, change and write while no other program writes the file
    // (QSettings and earlier builds take the same lock), so that neither
    // loses a value the other wrote meanwhile. A lock that cannot be made
    // (a read-only folder) leaves the write to say why it fails.
    QLockFile lock(real + ".lock");
    if (!lock.tryLock(kWriteLockWaitMs) && lock.error() == QLockFile::LockFailedError) {
        return write_failed(QStringLiteral("another program is writing it"));
    }
    std::optional<IniText> text = read_file();
    if (!text) return Written::Failed;
    if (!still_so()) {
        put_.clear();
        return Written::Refused;
    }
    // Put by `still_so`, from what the file holds now: written with the rest.
    for (auto& [key, value] : put_) put[key] = std::move(value);
    put_.clear();
    // A file of two names (a hard link) would be parted by the write: the
    // other name would keep the old settings, and a copy of the program
    // there would go on from them.
    struct stat about {};
    if (::stat(QFile::encodeName(real).constData(), &about) == 0 && about.st_nlink > 1) {
        error_ = QStringLiteral("it has %1 names (hard links), which a write would part")
                     .arg(about.st_nlink);
        return Written::Failed;
    }
    if (!text->set(put)) {
        const int line = text->unreadable_line();
        error_ = line > 0 ? QStringLiteral(
                                "its line %1 runs on over the lines after it, with a quote "
                                "left open or a backslash at its end: a value written "
                                "there would not read back")
                                .arg(line)
                          : QStringLiteral("a value written would not read back as written");
        return Written::Failed;
    }
    QString why;
    if (!write_file_atomically(real, text->bytes(), &why, durability)) {
        // The new text may be in place all the same (its folder not synced).
        return write_failed(why);
    }
    values_ = text->values();
    text_ = std::move(*text);
    return Written::Yes;
}

SettingsStore::Written SettingsStore::write_failed(const QString& why) {
    // What the file holds now is what it holds, whatever the read says.
    read_file();
    read_failed_ = false;
    error_ = why;
    return Written::Failed;
}

std::optional<IniText> SettingsStore::read_file() {
    QByteArray bytes;
    int why = 0;
    switch (read_whole(real_file_path(), bytes, why)) {
        case Read::Missing:
            values_.clear();
            text_ = IniText();
            readable_ = true;
            return IniText();
        case Read::Failed:
            error_ = system_error_text(why);
            read_failed_ = true;
            readable_ = false;
            return std::nullopt;
        case Read::Done:
            break;
    }
    IniText text(std::move(bytes));
    values_ = text.values();
    text_ = text;
    readable_ = true;
    return text;
}

}  // namespace platform
