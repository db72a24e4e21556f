/*
 * Each buffer-page test starts from a created harness with model VRQ49M8K09D9 selected and the
 * dialog log emptied, so messages() holds only what the test itself caused. file() writes bytes
 * into a per-test temporary folder. data_path and data_file reach the fixtures under
 * VRQ_TEST_DATA_DIR.
 */
#pragma once
// A started window with a chosen model, a folder for files, and helpers to
// read what the buffer pages show.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

#include "buffers/buffers_form.h"
#include "shell/form.h"
#include "shell/model_selection.h"
#include "support/form_fixture.h"

#include "support/qt_printers.h"

namespace vrq {

class BuffersForm : public ::testing::Test {
  protected:
    void SetUp() override {
        h.create();
        select_model("VRQ49M8K09D9");  // code 0 to 7FFF, data flash 8000 to F3FF
        h.dialogs.clear();
    }

    Form& f() { return *h.form; }
    platform::Control& c(const char* name, int index = -1) { return f().c(name, index); }

    // The ASSERT ends SetUp early if set_MCU_type doesn't take the typed name; update_file_limit
    // then runs for the new model.
    void select_model(const QString& name) {
        c("txtDevice").set_text(name);
        ASSERT_EQ(set_MCU_type(f()), name);
        update_file_limit(f());
    }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile out(path);
        // Truncate leaves a name that is written twice holding only the latest bytes; a failed
        // open is reported, but the path is still returned.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return path;
    }

    static QString data_path(const char* name) {
        return QStringLiteral(VRQ_TEST_DATA_DIR "/") + QString::fromLatin1(name);
    }

    static QByteArray data_file(const char* name) {
        QFile in(data_path(name));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }

    QStringList messages() const { return h.dialogs.messages(); }

    testsupport::FormHarness h;
    QTemporaryDir dir;
};

}  // namespace vrq
