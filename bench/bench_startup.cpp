// Start-up: creating the window and running its Load event (all tables
// built, the stored model applied, the panel laid out), then showing it.
// Reports the median and the slowest of several runs on a fresh store.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "shell/form.h"
#include "shell/lifecycle.h"

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kRuns = 15;
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QTemporaryDir dir;
        platform::SettingsStore settings(dir.path());
        platform::ScriptedDialogs dialogs;
        QElapsedTimer clock;
        clock.start();
        vrq::Form form(settings, dialogs);
        vrq::form_load(form);
        form.window.show();
        QCoreApplication::processEvents();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up (window created, loaded and shown), %d runs: median %.1f ms, slowest %.1f ms\n",
                kRuns, ms[ms.size() / 2], ms.back());
    return 0;
}
