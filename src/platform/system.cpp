#include "platform/system.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTime>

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

bool write_file_atomically(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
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
