#include <QApplication>

#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "shell/app.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return vrq::run_application(app);
}
