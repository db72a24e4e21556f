// Three copies of the program on one settings file, each in a process of
// its own (tests/support/serial_station.h), driven at random: ticks and
// unticks, Next Value and Inc. typed anew (Inc. turned either way), chips
// programmed or failed, a chip held when its copy is killed with SIGKILL,
// restarts, projects saved and opened again, the lock file removed (a
// clean-up of the folder), and the settings file or the lock file put back
// from an earlier step. One file at a time: once a file is lost or put
// back, the other is touched only after a copy has held the numbers since
// (it read the record, or no other copy could change it), as the record
// promises no more. Every question is
// answered Cancel, so no number may reach two chips. A few seeds run here;
// VRQ_STATIONS_SEED and VRQ_STATIONS_STEPS run one seed as long as asked.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "download_fixture.h"
#include "platform/system.h"
#include "support/event_pump.h"

namespace vrq {
namespace {

class Station {
  public:
    bool running() const { return process_.state() == QProcess::Running; }

    void start(const QString& settings, const QString& code) {
        process_.start(QCoreApplication::applicationFilePath(),
                       {"--serial-station", settings, code});
        ASSERT_TRUE(process_.waitForStarted(testsupport::kPeerWaitMs));
        ASSERT_TRUE(read_line().startsWith("ready"));
    }
    // The station's answer to `command`: its outcome, before " | ".
    QString ask(const QString& command) {
        process_.write((command + "\n").toUtf8());
        last_ = read_line();
        return last_.section(" | ", 0, 0);
    }
    // It held the serial numbers after its last command: it read the
    // record then, or wrote it last.
    bool held() const { return last_.endsWith(" | held"); }
    void kill() {
        process_.kill();
        process_.waitForFinished(testsupport::kPeerWaitMs);
    }
    void quit() {
        process_.write("quit\n");
        process_.waitForFinished(testsupport::kPeerWaitMs);
    }

  private:
    QString read_line() {
        const qint64 deadline = platform::tick_ms() + testsupport::kPeerWaitMs;
        while (!process_.canReadLine() && platform::tick_ms() < deadline)
            process_.waitForReadyRead(100);
        EXPECT_TRUE(process_.canReadLine()) << "the station did not answer";
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    QProcess process_;
    QString last_;
};

struct Tally {
    std::map<int, int> given;  // number -> chips that may hold it, in one run
    int chips = 0, failed = 0, refused = 0, kills = 0, restarts = 0, projects = 0;
    int lock_removals = 0, put_backs = 0;
};

// One run of `steps` random steps from `seed`.
void run_stations(unsigned seed, int steps, Tally& tally) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    QTemporaryDir folder;
    const QString settings = folder.filePath("settings");
    QDir().mkpath(settings);
    const QString code = folder.filePath("code.hex");
    {
        QFile file(code);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(intel_hex(test_image(0x1400, 81)));
    }
    const QString ini = settings + "/VRQ_ISP.ini";
    const QString lock = ini + ".serial-numbers.lock";
    const QStringList projects{folder.filePath("a.VRQ"), folder.filePath("b.VRQ")};
    std::vector<QString> saved;
    // Earlier states of each file, to put back.
    std::map<QString, std::vector<QByteArray>> snapshots;
    // The file last lost or put back, until a copy numbers a chip.
    QString touched;
    const auto may_touch = [&touched](const QString& file) {
        return touched.isEmpty() || touched == file;
    };

    std::vector<std::unique_ptr<Station>> stations(3);
    const auto given = [&tally](const QString& outcome) {
        if (outcome.startsWith("programmed ")) {
            ++tally.given[outcome.section(' ', 1).toInt()];
            ++tally.chips;
        } else if (outcome.startsWith("failed")) {
            ++tally.failed;
        } else if (outcome.startsWith("refused")) {
            ++tally.refused;
        }
    };
    for (int step = 0; step < steps && !::testing::Test::HasFatalFailure(); ++step) {
        std::unique_ptr<Station>& station = stations[pick(3)];
        if (!station || !station->running()) {
            station = std::make_unique<Station>();
            station->start(settings, code);
            ++tally.restarts;
            continue;
        }
        const int r = pick(100);
        if (r < 36) {
            given(station->ask("chip ok"));
        } else if (r < 40) {
            given(station->ask("chip fail"));
        } else if (r < 48) {
            const QString heard = station->ask("chip hold");
            if (!heard.startsWith("heard ")) {
                given(heard);
            } else if (pick(2) == 0) {
                // Killed while the chip has its number: it may hold it.
                station->kill();
                ++tally.given[heard.section(' ', 1).toInt()];
                ++tally.kills;
            } else {
                given(station->ask(pick(2) ? "ok" : "fail"));
            }
        } else if (r < 56) {
            station->ask("tick");
        } else if (r < 60) {
            station->ask("untick");
        } else if (r < 68) {
            const QString next = pick(2) ? QString::number(pick(1000)) : QString("-");
            static const int kIncs[] = {1, -1, 2, -2};
            station->ask(QString("set %1 %2").arg(next).arg(kIncs[pick(4)]));
        } else if (r < 72) {
            saved.push_back(projects[pick(2)]);
            station->ask("save " + saved.back());
        } else if (r < 77 && !saved.empty()) {
            station->ask("open " +
                         saved[static_cast<std::size_t>(pick(static_cast<int>(saved.size())))]);
            ++tally.projects;
        } else if (r < 80) {
            station->quit();
        } else if (r < 84) {
            station->kill();
            ++tally.kills;
        } else if (r < 88) {
            // A file as it stands now, to be put back later.
            const QString& of = pick(2) ? ini : lock;
            QFile file(of);
            if (file.open(QIODevice::ReadOnly)) snapshots[of].push_back(file.readAll());
            continue;
        } else if (r < 93) {
            if (may_touch(lock) && QFile::remove(lock)) {
                touched = lock;
                ++tally.lock_removals;
            }
            continue;
        } else {
            const QString& of = pick(2) ? ini : lock;
            const std::vector<QByteArray>& earlier = snapshots[of];
            if (earlier.empty() || !may_touch(of)) continue;
            const QByteArray& back =
                earlier[static_cast<std::size_t>(pick(static_cast<int>(earlier.size())))];
            ASSERT_TRUE(platform::write_file_atomically(of, back));
            touched = of;
            ++tally.put_backs;
            continue;
        }
        if (station->running() && station->held()) touched.clear();
    }
    for (auto& station : stations) {
        if (station && station->running()) station->quit();
    }
    for (const auto& [number, chips] : tally.given) EXPECT_EQ(chips, 1) << "number " << number;
    tally.given.clear();
}

// Each of these seeds gave a number twice in 200 steps where a lock file made
// anew held nothing of what its copy had read. A seed a test, so the two run
// side by side.
class SerialStations : public ::testing::TestWithParam<unsigned> {};

TEST_P(SerialStations, ThreeCopiesGiveNoNumberTwiceWithoutTheUsersChoice) {
    unsigned seed = GetParam();
    int steps = 200;
    if (qEnvironmentVariableIsSet("VRQ_STATIONS_SEED"))
        seed = static_cast<unsigned>(qEnvironmentVariableIntValue("VRQ_STATIONS_SEED"));
    if (qEnvironmentVariableIsSet("VRQ_STATIONS_STEPS"))
        steps = qEnvironmentVariableIntValue("VRQ_STATIONS_STEPS");
    Tally tally;
    run_stations(seed, steps, tally);
    std::printf(
        "stations: %d chips, %d failed, %d refused, %d kills, %d starts, %d projects "
        "opened, %d lock files removed, %d files put back\n",
        tally.chips, tally.failed, tally.refused, tally.kills, tally.restarts, tally.projects,
        tally.lock_removals, tally.put_backs);
    EXPECT_GT(tally.chips, 10) << "too few chips to show anything";
}

INSTANTIATE_TEST_SUITE_P(Seeds, SerialStations, ::testing::Values(1u, 2u));

}  // namespace
}  // namespace vrq
