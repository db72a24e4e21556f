#include "project_fixture.h"

#include <QDir>

#include "options/option_reader.h"
#include "options/option_states.h"
#include "options/option_tables.h"
#include "platform/system.h"
#include "project/project_file.h"
#include "shell/model_selection.h"

namespace vrq {

bool ProjectPicture::operator==(const ProjectPicture& o) const {
    return model == o.model && model_box == o.model_box && ui_state == o.ui_state &&
           project_locked == o.project_locked && file_loaded == o.file_loaded &&
           general == o.general && options == o.options && code == o.code &&
           code_high == o.code_high && eeprom_loaded == o.eeprom_loaded && eeprom == o.eeprom &&
           eeprom_high == o.eeprom_high;
}

void PrintTo(const ProjectPicture& p, std::ostream* out) {
    *out << p.model.toStdString() << " state " << p.ui_state << (p.project_locked ? " locked" : "")
         << (p.file_loaded ? " loaded" : "") << " code to " << p.code_high << " eeprom "
         << (p.eeprom_loaded ? "to " + std::to_string(p.eeprom_high) : "none") << "\n  "
         << p.general.join("\n  ").toStdString() << "\n  " << p.options.join("\n  ").toStdString();
}

ProjectPicture picture_of(Form& f) {
    ProjectPicture p;
    p.model = f.chipdb.selected_model.MCU_type;
    p.model_box = f.c("txtDevice").text();
    p.ui_state = f.shell.ui_state;
    p.project_locked = f.project.project_locked;
    p.file_loaded = f.buffers.file_loaded;
    for (int r = 0; r < option_table_span(kGeneralControlsTable); ++r) {
        const QString& key = option_row(f.options, kGeneralControlsTable, r)->key;
        p.general << key + "=" + get_common_control_value(f, key);
    }
    read_option_controls(f);
    const int series = f.chipdb.selected_model.series;
    const int table = option_table_for_series(series);
    for (const QString& key : project_option_keys()) {
        if (table != kNoOptionTable && has_option_key(f.options, table, key))
            p.options << key + "=" + get_option_value(f.options, series, key);
    }
    const FileBuffer& code = f.buffers.code_file;
    p.code_high = code.high_address;
    p.code.assign(code.data.begin(), code.data.begin() + code.high_address + 1);
    const FileBuffer& eeprom = f.buffers.EEPROM_file;
    p.eeprom_loaded = eeprom.loaded;
    p.eeprom_high = eeprom.high_address;
    p.eeprom.assign(eeprom.data.begin(), eeprom.data.begin() + eeprom.high_address + 1);
    return p;
}

void ProjectTest::SetUp() {
    ASSERT_TRUE(files.isValid());
    // A program folder of the test's own, without "VRQ_Project" in it.
    ASSERT_TRUE(QDir(files.path()).mkdir("program"));
    platform::set_program_folder(path("program"));
    h.create();
    // The deferred save and the file watcher stay out of the way.
    f().timers.Timer12.set_enabled(false);
}

void ProjectTest::TearDown() {
    platform::set_program_folder(QString());
}

QString ProjectTest::write_file(const QString& name, const QByteArray& bytes) {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path(name);
}

QByteArray ProjectTest::read_file(const QString& file_path) {
    QFile file(file_path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file_path.toStdString();
    return file.readAll();
}

void ProjectTest::apply(const QString& model) {
    ASSERT_TRUE(apply_model(f(), model)) << model.toStdString();
}

void ProjectTest::open_image(const std::vector<std::uint8_t>& bytes, bool code) {
    const QString file = write_file(code ? "code.bin" : "eeprom.bin",
                                    QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<qsizetype>(bytes.size())));
    h.dialogs.choose_file(file);
    press(f(), code ? "comLoadFile" : "comLoadDataFile");
}

QString ProjectTest::save_project(const QString& name) {
    return save_project(h, name);
}

QString ProjectTest::save_project(testsupport::FormHarness& harness, const QString& name) {
    harness.dialogs.choose_file(path(name));
    press(*harness.form, "comSaveBatchFile");
    return path(name);
}

void ProjectTest::open_project(testsupport::FormHarness& harness, const QString& project) {
    harness.dialogs.choose_file(project);
    press(*harness.form, "comOpenBatchFile", 0);
}

testsupport::FormHarness& ProjectTest::fresh_window() {
    others.push_back(std::make_unique<testsupport::FormHarness>());
    others.back()->create();
    others.back()->form->timers.Timer12.set_enabled(false);
    return *others.back();
}

void ProjectTest::press(Form& form, const QString& name, int index) {
    ASSERT_TRUE(form.c(name, index).widget()->isEnabled()) << name.toStdString() << " is disabled";
    testsupport::press(form, name, index);
}

}  // namespace vrq
