#include "download/link_limits.h"

#include <QDateTime>

#include "options/rc_trim.h"
#include "shell/form.h"

namespace vrq {

QString get_max_baud(const Form& f) {
    const QString text = f.c(QStringLiteral("cobBaudMax")).text().trimmed();
    if (!f.shell.series_15_to_17) return text;
    // The internal-RC chips are programmed at 12 or 24 MHz; their UART
    // cannot keep up with the faster rates there.
    const int clock = get_download_clock(f.c(QStringLiteral("Option1"), 0).value() != 0);
    const double rate = text.toDouble();
    if (clock == 12000000 && rate > 38400) return QStringLiteral("38400");
    if (clock != 12000000 && rate > 57600) return QStringLiteral("57600");
    return text;
}

QString elapsed_time_text(qint64 seconds) {
    // The count is a 16-bit number of seconds; minutes show modulo 100.
    const qint64 s = seconds < 0 ? 0 : seconds;
    const QString minutes = (QStringLiteral("0") + QString::number(s / 60)).right(2);
    const QString secs = (QStringLiteral("00") + QString::number(s % 60)).right(2);
    return QStringLiteral("[") + minutes + QStringLiteral(":") + secs + QStringLiteral("]");
}

QString elapsed_time_text(const Form& f) {
    const QDateTime start = f.download.start_time;
    if (!start.isValid()) return elapsed_time_text(0);
    return elapsed_time_text(start.secsTo(QDateTime::currentDateTime()));
}

}  // namespace vrq
