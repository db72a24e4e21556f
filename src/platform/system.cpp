#include "platform/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTime>
#include <cerrno>
#include <system_error>

namespace platform {

namespace {
int beeps = 0;
QString program_folder_override;  // set by tests
}  // namespace

void beep() {
    ++beeps;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

int beep_count() {
    return beeps;
}

void reset_beep_count() {
    beeps = 0;
}

QString time_of_day() {
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

qint64 tick_ms() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

QString system_error_text(int error) {
    return QString::fromLocal8Bit(std::generic_category().message(error).c_str());
}

namespace {

bool write_all(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

}  // namespace

QString real_file_path(const QString& path) {
    QFileInfo file(path);
    // Each link in turn, up to a depth no real setup reaches.
    for (int depth = 0; depth < 40 && file.isSymLink(); ++depth) file.setFile(file.symLinkTarget());
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) return file.absoluteFilePath();
    return QDir(folder).filePath(file.fileName());
}

namespace {

// Makes the folder's entries (a rename into it) lasting.
int sync_folder(const QByteArray& file) {
    const int fd =
        ::open(QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath()).constData(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int why = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return why;
}

}  // namespace

bool write_file_atomically(const QString& path, const QByteArray& bytes, QString* error,
                           Durability durability) {
    // Qt's own QSaveFile reports a file that a full disk cut short as
    // written: here every step of the write is checked.
    const QByteArray target = QFile::encodeName(real_file_path(path));
    int why = 0;
    // A new file gets the mode any program's new file gets (the umask's).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    if (existed) {
        mode = old.st_mode & 07777;
        // A read-only file stays as it is, though its folder would let a
        // new one take its place.
        const int probe = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) why = errno;
        if (probe >= 0) ::close(probe);
    }
    QByteArray temporary = target + ".XXXXXX";
    const int fd = why != 0 ? -1 : ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0 && why == 0) why = errno;
    if (fd >= 0) {
        // Another user's file stays theirs where this user may say so (as
        // root); elsewhere the new file is this user's, as any write makes it.
        if (existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
            (void)::fchown(fd, old.st_uid, old.st_gid);
        // The mode after the owner: a change of owner clears set-id bits.
        if (!write_all(fd, bytes) || ::fsync(fd) != 0 || ::fchmod(fd, mode) != 0) why = errno;
        // Some file systems (NFS) report a failed write only at the close.
        if (::close(fd) != 0 && why == 0) why = errno;
        if (why == 0 && ::rename(temporary.constData(), target.constData()) != 0) why = errno;
        if (why != 0) ::unlink(temporary.constData());
    }
    if (why == 0 && durability == Durability::Lasting) why = sync_folder(target);
    if (why != 0 && error) *error = system_error_text(why);
    return why == 0;
}

QString program_folder() {
    if (!program_folder_override.isEmpty()) return program_folder_override;
    const QString beside = QCoreApplication::applicationDirPath();
    const QFileInfo info(beside);
    if (!beside.isEmpty() && info.isDir() && info.isWritable()) return beside;
    return QDir::homePath();
}

void set_program_folder(const QString& folder) {
    program_folder_override = folder;
}

PointerOverride::PointerOverride(Qt::CursorShape shape) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(shape);
        set_ = true;
    }
}

PointerOverride::~PointerOverride() {
    if (set_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace platform
