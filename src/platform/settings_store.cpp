#include "platform/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>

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

QString text_of(const QVariant& value) {
    // A value written by hand as a comma list reads back as a list: join it.
    if (value.userType() == QMetaType::QStringList) return value.toStringList().join(",");
    return value.toString();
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
}

SettingsStore::~SettingsStore() {
    if (!put_.empty()) sync();
}

QString SettingsStore::get(const QString& section, const QString& key,
                           const QString& fallback) const {
    const QString name = group_key(section, key);
    if (const auto put = put_.find(name); put != put_.end()) return put->second;
    const auto value = values_.find(name);
    return value == values_.end() ? fallback : text_of(value->second);
}

std::optional<QString> SettingsStore::stored(const QString& section, const QString& key) const {
    const auto value = values_.find(group_key(section, key));
    if (!readable_ || value == values_.end()) return std::nullopt;
    return text_of(value->second);
}

void SettingsStore::put(const QString& section, const QString& key, const QString& value) {
    put_[group_key(section, key)] = value;
}

QString SettingsStore::real_file_path() const {
    return platform::real_file_path(path_);
}

void SettingsStore::reload() {
    error_.clear();
    QByteArray bytes;
    read_file(bytes);
}

bool SettingsStore::sync() {
    error_.clear();
    std::map<QString, QString> put;
    put.swap(put_);
    QByteArray bytes;
    if (put.empty()) return read_file(bytes);
    const QString real = real_file_path();
    // A folder removed meanwhile is made again, as at the start.
    QDir().mkpath(QFileInfo(real).absolutePath());
    // Read, change and write while no other program writes the file
    // (QSettings takes the same lock), so that neither loses a value the
    // other wrote meanwhile. A lock that cannot be made (a read-only
    // folder) leaves the write to say why it fails.
    QLockFile lock(real + ".lock");
    if (!lock.tryLock(kWriteLockWaitMs) && lock.error() == QLockFile::LockFailedError) {
        error_ = QStringLiteral("another program is writing it");
        return false;
    }
    if (!read_file(bytes)) return false;
    Values values = values_;
    for (const auto& [key, value] : put) values[key] = value;
    const std::optional<QByteArray> text = encode(values);
    if (!text || !write_file_atomically(real, *text, &error_)) return false;
    values_ = std::move(values);
    return true;
}

bool SettingsStore::read_file(QByteArray& bytes) {
    int why = 0;
    switch (read_whole(real_file_path(), bytes, why)) {
        case Read::Missing:
            values_.clear();
            readable_ = true;
            return true;
        case Read::Failed:
            error_ = system_error_text(why);
            readable_ = false;
            return false;
        case Read::Done:
            break;
    }
    std::optional<Values> values = decode(bytes);
    readable_ = values.has_value();
    if (values) values_ = std::move(*values);
    return readable_;
}

QString SettingsStore::scratch_file() {
    if (!scratch_) scratch_ = std::make_unique<QTemporaryDir>();
    if (!scratch_->isValid()) {
        error_ = QStringLiteral("no temporary folder: ") + scratch_->errorString();
        return QString();
    }
    // A name of its own each time: QSettings keeps what it read of a file
    // name for the whole process.
    return scratch_->filePath(QString::number(++scratch_count_) + QStringLiteral(".ini"));
}

std::optional<SettingsStore::Values> SettingsStore::decode(const QByteArray& bytes) {
    const QString name = scratch_file();
    if (name.isEmpty()) return std::nullopt;
    if (!write_file(name, bytes, &error_)) {
        error_ = QStringLiteral("the temporary folder: ") + error_;
        return std::nullopt;
    }
    Values values;
    {
        const QSettings ini(name, QSettings::IniFormat);
        for (const QString& key : ini.allKeys()) values[key] = ini.value(key);
    }
    QFile::remove(name);
    return values;
}

std::optional<QByteArray> SettingsStore::encode(const Values& values) {
    const QString name = scratch_file();
    if (name.isEmpty()) return std::nullopt;
    {
        QSettings ini(name, QSettings::IniFormat);
        for (const auto& [key, value] : values) ini.setValue(key, value);
        ini.sync();
    }
    QByteArray bytes;
    int why = 0;
    const Read read = read_whole(name, bytes, why);
    QFile::remove(name);
    // QSettings writes through QSaveFile, which takes a file that a full
    // temporary folder cut short as written: the text must read back whole.
    std::optional<Values> again;
    if (read == Read::Done) again = decode(bytes);
    const auto same = [](const Values::value_type& a, const Values::value_type& b) {
        return a.first == b.first && text_of(a.second) == text_of(b.second);
    };
    if (!again || again->size() != values.size() ||
        !std::equal(values.begin(), values.end(), again->begin(), same)) {
        error_ = QStringLiteral("the temporary folder: ") +
                 (why != 0 ? system_error_text(why) : QStringLiteral("the text could not be made"));
        return std::nullopt;
    }
    return bytes;
}

}  // namespace platform
