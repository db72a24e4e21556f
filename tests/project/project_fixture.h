#pragma once
// Windows that save and open project files through their buttons, a folder
// for the files, and a picture of everything a project file restores, so a
// test can say "the same as before".

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <vector>

#include "shell/form.h"
#include "support/form_fixture.h"
#include "support/qt_printers.h"
#include "support/test_image.h"

namespace vrq {

// What a project restores, read from a window.
struct ProjectPicture {
    QString model;
    QString model_box;
    int ui_state = 0;
    bool project_locked = false;
    bool file_loaded = false;
    QStringList general;  // the 21 header keys with their controls' values
    QStringList options;  // the option keys of the series with the panel's values
    std::vector<std::uint8_t> code;
    std::int32_t code_high = 0;
    bool eeprom_loaded = false;
    std::vector<std::uint8_t> eeprom;
    std::int32_t eeprom_high = 0;

    bool operator==(const ProjectPicture& o) const;
};

void PrintTo(const ProjectPicture& picture, std::ostream* out);

ProjectPicture picture_of(Form& f);

using testsupport::test_image;

class ProjectTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    Form& f() { return *h.form; }
    platform::Control& c(const QString& name, int index = -1) { return f().c(name, index); }

    // A file of the test's folder.
    QString path(const QString& name) const { return files.filePath(name); }
    QString write_file(const QString& name, const QByteArray& bytes);
    QByteArray read_file(const QString& path);

    // Applies a model as the tree or a project does.
    void apply(const QString& model);
    // Writes `bytes` as a binary file and opens it with the code (or EEPROM)
    // open button.
    void open_image(const std::vector<std::uint8_t>& bytes, bool code = true);
    // Saves through Save Project File, the dialog answering `name`, from this
    // test's window or from that of `harness`; returns the file's path.
    QString save_project(const QString& name);
    QString save_project(testsupport::FormHarness& harness, const QString& name);
    // Opens through Open Project File in the window of `harness`.
    void open_project(testsupport::FormHarness& harness, const QString& project);

    // A second window, started as the program starts.
    testsupport::FormHarness& fresh_window();

    static void press(Form& form, const QString& name, int index = -1);

    QTemporaryDir files;
    testsupport::FormHarness h;
    std::vector<std::unique_ptr<testsupport::FormHarness>> others;
};

}  // namespace vrq
