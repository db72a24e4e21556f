// Save File: a range of the code buffer written as a raw binary file.

#include "buffers/buffers_form.h"
#include "buffers/buffers_internal.h"
#include "buffers/save_range.h"
#include "platform/system.h"
#include "shell/form.h"
#include "shell/press.h"

namespace vrq {

void comStoreFile_Click(Form& f) {
    if (!press_may_run(f, f.c("comStoreFile"))) return;
    const SaveRange range =
        parse_save_range(f.c("txt_Start_Address").text(), f.c("txt_length").text());
    if (!range.refusal.isEmpty()) {
        f.dialogs.message(range.refusal);
        return;
    }
    platform::FileDialogRequest request;
    request.title = QStringLiteral("Save .bin file");
    request.filter = QStringLiteral("(*.bin)|*.bin|All Files (*.*)|*.*");
    request.filter_index = 1;
    // The folder of the last code file, with no name offered.
    const QString stored =
        f.settings.get(kSettingsSection, QStringLiteral("FilePath"), platform::program_folder());
    f.dialog_start.point(request, stored.trimmed(), platform::DialogStart::Offer::KeptName);
    const QString path = f.dialogs.save_file(request);
    if (path.isEmpty()) return;
    // Written beside the old file and renamed over it: a failed write
    // leaves the old file whole.
    QString error;
    if (!platform::write_file_atomically(
            path, range_bytes(f.buffers.code_file, range.start, range.length), &error)) {
        f.dialogs.message(QStringLiteral("Can not save the file:") + QStringLiteral("\r\n") + path +
                          QStringLiteral("\r\n") + error);
    }
}

void txt_Start_Address_Change(Form& f) {
    const bool filled =
        !f.c("txt_length").text().isEmpty() && !f.c("txt_Start_Address").text().isEmpty();
    f.c("comStoreFile").set_enabled(filled);
}

}  // namespace vrq
