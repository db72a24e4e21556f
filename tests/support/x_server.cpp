#include "support/x_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "support/event_pump.h"

// Defined by AddressSanitizer's run-time, which only the sanitized test
// program links: this code is built once for both programs.
extern "C" void __asan_init() __attribute__((weak));

namespace testsupport {

namespace {

constexpr const char* kOnXVariable = "VRQ_TEST_ON_X";
constexpr const char* kServerVariable = "VRQ_TEST_X_SERVER";

bool under_address_sanitizer() {
    return __asan_init != nullptr;
}

}  // namespace

void XServer::start() {
    if (in_copy() || server_) return;
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) return;
    server_ = new QProcess;
    // Room for the whole main window.
    server_->start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!server_->waitForStarted(kXStartMs)) return;
    const QDeadlineTimer deadline(kXStartMs);
    QByteArray number;
    while (!number.endsWith('\n') && !deadline.hasExpired() &&
           server_->state() == QProcess::Running) {
        server_->waitForReadyRead(100);
        number += server_->readAllStandardOutput();
    }
    if (number.endsWith('\n')) display_ = ":" + number.trimmed();
}

void XServer::stop() {
    if (!server_) return;
    server_->terminate();
    server_->waitForFinished(kXStartMs);
    delete server_;
    server_ = nullptr;
    display_.clear();
}

qint64 XServer::pid() {
    if (in_copy()) return qEnvironmentVariableIntValue(kServerVariable);
    return server_ ? server_->processId() : 0;
}

bool XServer::in_copy() {
    return qEnvironmentVariableIsSet(kOnXVariable);
}

QByteArray XServer::run_copy(const std::function<void(QProcess&, const QByteArray&)>& line) {
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", QString::fromLatin1(display_));
    environment.insert(kOnXVariable, "1");
    environment.insert(kServerVariable, QString::number(pid()));
    // The one test named runs, whichever shard of the suite runs it here.
    environment.remove("GTEST_TOTAL_SHARDS");
    environment.remove("GTEST_SHARD_INDEX");
    // Under the sanitizers: the libraries Qt loads on a display copy a
    // keymap name with strndup from a buffer that ends at the name
    // (libxkbcommon-x11), which the strict string check reports, and leave
    // a block behind at exit (libdbus). Both are theirs; the rest is
    // checked as usual, with the options this program was given, if any.
    if (under_address_sanitizer()) {
        QString options = environment.value("ASAN_OPTIONS");
        if (!options.isEmpty()) options += ':';
        environment.insert("ASAN_OPTIONS", options + "strict_string_checks=0:detect_leaks=0");
    }
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    copy.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    QByteArray output;
    const QDeadlineTimer deadline(kJobWaitMs);
    while (copy.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        copy.waitForReadyRead(100);
        while (copy.canReadLine()) {
            const QByteArray next = copy.readLine();
            output += next;
            if (line) line(copy, next.trimmed());
        }
    }
    output += copy.readAll();
    if (copy.state() != QProcess::NotRunning) {
        copy.kill();
        copy.waitForFinished(kXStartMs);
        ADD_FAILURE() << "the copy did not finish\n" << output.toStdString();
        return output;
    }
    EXPECT_EQ(copy.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return output;
}

bool process_stopped(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const int name_end = line.lastIndexOf(')');
    return name_end >= 0 && line.mid(name_end + 2, 1) == "T";
}

}  // namespace testsupport
