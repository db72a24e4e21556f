/*
 * Puts files and a folder into states a user can meet, and the destructor undoes each one. A file
 * can lose its write bits or all its mode bits, with root's overriding capabilities dropped
 * meanwhile. A folder can get a tiny tmpfs mounted over it that can be filled to its last byte.
 * Each constructor records what it changed (the old mode, whether a capability was held), so the
 * destructor restores just that.
 */
#include "support/unwritable_file.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <map>

#include "support/capability.h"

namespace testsupport {

namespace {

QByteArray filler_of(const QString& folder) {
    return QFile::encodeName(QDir(folder).filePath(QStringLiteral(".filler")));
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const QString& path) : path_(path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // If stat fails, the default 0644 from the header stays, and that is what the destructor
    // restores.
    if (::stat(name.constData(), &st) == 0) mode_ = st.st_mode & 07777;
    ::chmod(name.constData(), mode_ & ~0222u);
    // had_override_ records whether the capability was there to drop, so the destructor gives back
    // only what was taken.
    if (::geteuid() == 0) set_capability(CAP_DAC_OVERRIDE, false, &had_override_);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (had_override_) set_capability(CAP_DAC_OVERRIDE, true);
    ::chmod(QFile::encodeName(path_).constData(), mode_);
}

UnreadableFile::UnreadableFile(const QString& path) : path_(path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) mode_ = st.st_mode & 07777;
    ::chmod(name.constData(), 0);
    if (::geteuid() == 0) {
        set_capability(CAP_DAC_OVERRIDE, false, &had_override_);
        set_capability(CAP_DAC_READ_SEARCH, false, &had_read_search_);
    }
}

UnreadableFile::~UnreadableFile() {
    // Capabilities come back in the reverse of the order they were dropped, then the mode is
    // restored.
    if (had_read_search_) set_capability(CAP_DAC_READ_SEARCH, true);
    if (had_override_) set_capability(CAP_DAC_OVERRIDE, true);
    ::chmod(QFile::encodeName(path_).constData(), mode_);
}

FullFileSystem::FullFileSystem(const QString& folder) : folder_(folder) {
    // The files are read before mounting because the tmpfs hides what the folder held; only
    // regular files, hidden ones included, are copied.
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly)) files[name] = file.readAll();
    }
    const QByteArray target = QFile::encodeName(folder);
    // With size=256k, fill() has at most 256 KiB to write.
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
        error_ = QStringLiteral("no tmpfs can be mounted here: ") +
                 QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    for (const auto& [name, bytes] : files) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            error_ = QStringLiteral("the folder's files could not be copied in");
    }
}

FullFileSystem::~FullFileSystem() {
    if (ok()) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void FullFileSystem::fill() {
    // O_APPEND lets a second fill() continue the same filler file.
    const int fd = ::open(filler_of(folder_).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    // Pages while they fit, then the bytes of the last one.
    const QByteArray page(4096, 'f');
    while (::write(fd, page.constData(), static_cast<size_t>(page.size())) > 0) {
    }
    // Without this loop, up to 4095 bytes would stay free and small writes would still succeed.
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

// Deleting the hidden .filler file frees everything fill() took.
void FullFileSystem::make_room() {
    ::unlink(filler_of(folder_).constData());
}

}  // namespace testsupport
