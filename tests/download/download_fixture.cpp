/*
 * Test helpers for download tests. They run the real window headless, with a simulated boot loader
 * on a pseudo-terminal, and check the outcome through the simulated flash, the code buffer and the
 * log text. Each test builds the harness in SetUp, calls use_chip to create the chip and select
 * its model, rates and port, then opens HEX files written into its own temporary folder through
 * the window's buttons. Presses that may start a job run under within_deadline, whose timer stops
 * a job that runs too long. TearDown removes the wait hook and closes the port and timers.
 */
#include "download_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "download/stop.h"
#include "link/port_control.h"
#include "shell/log.h"

namespace vrq {

// In ChipCase field order: newer_loader, sum16, ack80_first and reload16 are all false, the clock
// is 11059200 Hz, and the rates run from "9600" to "115200".
const ChipCase kSeries4{"Series4OlderLoader",
                        "VRQ49M8274KT",
                        4,
                        {0xE0, 0x61},
                        0x56,
                        'E',
                        false,
                        false,
                        false,
                        false,
                        11059200,
                        "9600",
                        "115200"};

QByteArray repeated_intel_hex(const std::vector<std::uint8_t>& bytes, int repeats,
                              const QByteArray& last_records) {
    const QByteArray end_record = ":00000001FF\r\n";
    // The end record is stripped before repeating, so the result has exactly one, at the very end;
    // chop relies on the check above that it is there.
    QByteArray records = intel_hex(bytes);
    EXPECT_TRUE(records.endsWith(end_record));
    records.chop(end_record.size());
    return records.repeated(repeats) + last_records + end_record;
}

QByteArray with_first_checksum_spoiled(QByteArray hex) {
    const qsizetype end = hex.indexOf("\r\n");
    EXPECT_GT(end, 2);
    // Flips the last character of the first line, the low digit of its check sum: '0' becomes '1'
    // and anything else becomes '0', so it always differs. A first line of two characters or fewer
    // leaves the text unchanged.
    if (end > 2) hex[end - 1] = hex[end - 1] == '0' ? '1' : '0';
    return hex;
}

QStringList success_tail(bool series_15_to_17, bool erase_timed) {
    // A regular-expression piece matching two two-digit fields in square brackets; the returned
    // lines are patterns, checked in this order by expect_success_log.
    const QString time = QStringLiteral("\\[\\d\\d:\\d\\d\\]");
    QStringList lines = {QStringLiteral("Program OK"), QStringLiteral("Verify  OK")};
    if (series_15_to_17) lines << QStringLiteral("ReConnect times: ") + time;
    if (erase_timed) lines << QStringLiteral("erase times:     ") + time;
    lines << QStringLiteral("program times:   ") + time << QStringLiteral("Encrypt OK");
    return lines;
}

void DownloadTest::SetUp() {
    ASSERT_TRUE(files_.isValid());
    h_.create(true);
    // The watcher is driven by the tests themselves.
    f().timers.Timer12.set_enabled(false);
    // Assumes the port list holds COM n at index n-1; put_chip_on_port uses the same mapping.
    c("combCommPort").set_list_index(kComm - 1);
    c("textMsg").set_text("");
    platform::reset_beep_count();
}

void DownloadTest::TearDown() {
    // The hook from shorten_waits captures this fixture, so it must be cleared before the fixture
    // is destroyed.
    platform::set_timeout_hook(nullptr);
    f().port.close();
    f().timers.Timer9.set_enabled(false);
    f().timers.Timer1.set_enabled(false);
}

ChipOnPort put_chip_on_port(Form& f, platform::SettingsStore& settings, const ChipCase& k,
                            int comm) {
    sim::ChipProfile p;
    p.model_code = k.code;
    p.version = k.version;
    p.letter = k.letter;
    p.sum16 = k.sum16;
    p.ack80_first = k.ack80_first;
    p.four_counts = k.ack80_first;
    p.reload16 = k.reload16;
    p.clock_hz = k.clock_hz;
    ChipOnPort on_port;
    on_port.chip = std::make_unique<sim::BootLoaderSim>(p);
    EXPECT_TRUE(on_port.chip->ok());
    on_port.chip->option_commands().series = k.series;
    on_port.chip->install(settings, comm);
    // The loader is built on the chip it was just given; both are returned together in one
    // ChipOnPort.
    on_port.loader = std::make_unique<sim::DownloadCommands>(*on_port.chip, k.newer_loader);
    f.c("txtDevice").set_text(k.model);
    EXPECT_EQ(set_MCU_type(f), QString::fromLatin1(k.model));
    DownloadTest::set_combo(f.c("cobBaudMin"), k.lowest);
    DownloadTest::set_combo(f.c("cobBaudMax"), k.highest);
    f.c("combCommPort").set_list_index(comm - 1);
    return on_port;
}

void DownloadTest::use_chip(const ChipCase& k) {
    // The loader goes before the chip, because it was built on that chip and must not outlive it.
    loader_.reset();
    chip_.reset();
    ChipOnPort on_port = put_chip_on_port(f(), h_.settings, k, kComm);
    chip_ = std::move(on_port.chip);
    loader_ = std::move(on_port.loader);
}

QString DownloadTest::write_hex_file(const std::vector<std::uint8_t>& bytes, const QString& name) {
    const QString path = files_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(intel_hex(bytes));
    file.close();
    return path;
}

QString DownloadTest::open_code_file(const std::vector<std::uint8_t>& bytes, const QString& name) {
    const QString path = write_hex_file(bytes, name);
    h_.dialogs.choose_file(path);
    press("comLoadFile");
    // If the load fails, the dialog texts are joined into the failure output to show why.
    EXPECT_TRUE(f().buffers.file_loaded) << h_.dialogs.messages().join("|").toStdString();
    return path;
}

QString DownloadTest::open_data_file(const std::vector<std::uint8_t>& bytes, const QString& name) {
    const QString path = write_hex_file(bytes, name);
    h_.dialogs.choose_file(path);
    press("comLoadDataFile");
    EXPECT_TRUE(f().buffers.EEPROM_file.loaded) << h_.dialogs.messages().join("|").toStdString();
    return path;
}

void DownloadTest::rewrite_code_file(const QString& path, const std::vector<std::uint8_t>& bytes,
                                     int seconds_later) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(intel_hex(bytes));
    file.close();
    // A different modification time to the second, without sleeping (set on
    // the written file, so no later write moves it again).
    set_file_time(path, QDateTime::currentDateTime().addSecs(seconds_later));
}

void set_file_time(const QString& path, const QDateTime& time) {
    // Splits milliseconds into seconds and nanoseconds. For example, 1500 ms gives tv_sec 1 and
    // tv_nsec 500000000.
    const qint64 ms = time.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(ms / 1000);
    times[0].tv_nsec = static_cast<long>(ms % 1000) * 1000000;
    // Access and modification times are set equal in one call.
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0)
        << path.toStdString();
}

void DownloadTest::use_serial_numbers() {
    c("texAuto_Increase", 0).set_text("0102");
    c("texAuto_Increase", 1).set_text("3");
    c("texAuto_Increase", 2).set_text("100");
    c("texAuto_Increase", 3).set_text("1");
    c("optAuto_Increase", 2).set_value(-1);
    c("cheAuto_Increase").set_value(1);
}

QByteArray DownloadTest::serial_of(const std::vector<std::uint8_t>& flash) {
    // Reads the three ASCII digits at 0100h to 0102h, so the flash must hold at least 0103h bytes.
    return QByteArray(reinterpret_cast<const char*>(&flash[0x100]), 3);
}

void DownloadTest::press(const QString& name, int index) {
    testsupport::press(f(), name, index);
}

void DownloadTest::click_tree_node(const QString& model) {
    QTreeWidget* tree = c("TreeViewDevice").tree();
    const QList<QTreeWidgetItem*> found =
        tree->findItems(model, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << model.toStdString();
    // Expanding the parent gives the item a visible rectangle to click; this requires the match to
    // be a child node, not a top-level one.
    found[0]->parent()->setExpanded(true);
    tree->scrollToItem(found[0]);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualItemRect(found[0]).center());
}

void DownloadTest::after(int ms, std::function<void()> action) {
    // The window is the timer's context, so the action runs only from an event loop (inside some
    // wait) and is dropped if the window is gone.
    QTimer::singleShot(ms, &f().window, std::move(action));
}

void DownloadTest::within_deadline(const std::function<void()>& action, int deadline_ms) {
    within_deadline(f(), action, deadline_ms);
}

void DownloadTest::within_deadline(Form& form, const std::function<void()>& action,
                                   int deadline_ms) {
    // Again after every further deadline: a broken path may start one more.
    QTimer deadline;
    QObject::connect(&deadline, &QTimer::timeout, [&form, deadline_ms] {
        ADD_FAILURE() << "a job still ran after " << deadline_ms << " ms; stopped";
        comStop_Download_click(form);
    });
    deadline.start(deadline_ms);
    action();
    // Runs after the action so the peers have taken everything the job wrote before the test
    // inspects them.
    sim::PtyPair::hand_over_written();
}

int DownloadTest::bytes_sent_so_far() {
    // Flushes pending output first, so bytes written before now are counted even if the chip has
    // not yet read them.
    sim::PtyPair::hand_over_written();
    return static_cast<int>(chip().received_bytes().size());
}

void DownloadTest::shorten_waits(std::vector<int> long_ms, int short_ms) {
    waits_asked_.clear();
    // Every request is counted; only the listed ones are replaced. With long_ms {3000} and
    // short_ms 100, a 3000 ms wait lasts 100 ms, while a 500 ms wait is counted but unchanged.
    platform::set_timeout_hook([this, long_ms, short_ms](int requested) {
        ++waits_asked_[requested];
        const bool shortened =
            std::find(long_ms.begin(), long_ms.end(), requested) != long_ms.end();
        return shortened ? short_ms : requested;
    });
}

int DownloadTest::waits_asked(int ms) const {
    const auto found = waits_asked_.find(ms);
    // A time-out never requested counts as 0.
    return found == waits_asked_.end() ? 0 : found->second;
}

int DownloadTest::lines_starting(const QString& start) {
    int n = 0;
    for (const QString& line : log_lines())
        if (line.startsWith(start)) ++n;
    return n;
}

::testing::AssertionResult DownloadTest::flash_holds(const std::vector<std::uint8_t>& bytes,
                                                     std::uint32_t address) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(i);
        // The written flag is checked first, so an unprogrammed byte that happens to equal the
        // expected value still fails. Only the first mismatch is reported, with its address in
        // hex.
        if (!loader().written(at))
            return ::testing::AssertionFailure() << "not programmed at " << std::hex << at;
        if (loader().flash()[at] != bytes[i])
            return ::testing::AssertionFailure()
                   << "at " << std::hex << at << ": " << int(loader().flash()[at]) << " instead of "
                   << int(bytes[i]);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DownloadTest::buffer_holds(const std::vector<std::uint8_t>& image) {
    const std::vector<std::uint8_t>& data = f().buffers.code_file.data;
    // The buffer may be longer than the image; bytes past the image are not compared.
    if (data.size() < image.size()) return ::testing::AssertionFailure() << "buffer too small";
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (data[i] != image[i])
            return ::testing::AssertionFailure() << "differs at " << std::hex << i;
    }
    return ::testing::AssertionSuccess();
}

void DownloadTest::tick() {
    // Fires the disabled watcher timer by hand, under a deadline because a tick may start a
    // download.
    within_deadline([this] { f().timers.Timer12.fire(); });
}

void DownloadTest::show_active_window() {
    testsupport::show_painted(f());
    f().window.activateWindow();
    // Fails the test if the window is not active within kPeerWaitMs.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f().window, testsupport::kPeerWaitMs));
}

void DownloadTest::expect_idle() {
    // A ui_state of 0 together with both Download buttons enabled and Stop disabled is what these
    // tests treat as idle.
    EXPECT_EQ(f().shell.ui_state, 0);
    EXPECT_FALSE(f().port.is_open());
    EXPECT_FALSE(port_shown_open(f()));
    EXPECT_FALSE(c("comStop_Download").enabled());
    EXPECT_TRUE(c("comDownload", 0).enabled());
    EXPECT_TRUE(c("comDownload", 1).enabled());
    EXPECT_FALSE(f().shell.operation_running);
    EXPECT_FALSE(f().download.connected);
}

void DownloadTest::set_combo(platform::Control& combo, const QString& item) {
    // Takes the first item equal to the text; if none matches, the index stays as it was and a
    // failure is recorded.
    for (int i = 0; i < combo.list_count(); ++i) {
        if (combo.list_item(i) == item) {
            combo.set_list_index(i);
            return;
        }
    }
    ADD_FAILURE() << "no item " << item.toStdString();
}

bool matches(const QString& pattern, const QString& line) {
    // The whole line must match. For example, the pattern "Program OK" does not match the line
    // "Program OK " with its trailing space.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(line).hasMatch();
}

}  // namespace vrq
