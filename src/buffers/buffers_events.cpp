// The buffer controls' events and the buffers' part of start-up.

#include <QPlainTextEdit>
#include <QTimer>

#include "buffers/buffers_form.h"
#include "buffers/buffers_internal.h"
#include "shell/form.h"

namespace vrq {

namespace {

using platform::Control;
using platform::Event;

template <typename Handler>
void on(Form& f, const char* name, int index, Event event, Handler handler) {
    if (Control* c = f.controls.find(QString::fromLatin1(name), index)) c->on(event, handler);
}

// A hex view draws fixed-width lines that must not wrap; it keeps the
// window's fixed-width font, so its columns line up with the header above.
// Locked as it is, the keyboard still moves the caret and selects, so the
// arrows, Ctrl+A and Ctrl+C work as in any read-only text.
void style_hex_box(Control& box) {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(box.widget())) {
        edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void wire_view(Form& f, bool code) {
    const char* drawing = code ? "txtBuffer" : "txtDataFlash1";
    const char* display = code ? "txtBuffer2" : "tetDataFlash2";
    const char* box = code ? "cheAuto_Increase" : "cheData_Auto_Increase";
    auto buffer = [&f, code]() -> FileBuffer& {
        return code ? f.buffers.code_file : f.buffers.EEPROM_file;
    };
    if (Control* d = f.controls.find(QString::fromLatin1(drawing))) style_hex_box(*d);
    Control* view = f.controls.find(QString::fromLatin1(display));
    if (!view) return;
    style_hex_box(*view);
    // The wheel pages the buffer, which the box itself only shows a window of.
    if (Control* bar = f.controls.find(QStringLiteral("vscFile"), code ? 0 : 1)) {
        view->set_wheel_bar(*bar);
    }
    view->on_key_down(
        [&f, buffer](int key, int shift) { hex_view_key_down(f, key, shift, buffer()); });
    view->on_key_press([&f, buffer](int& key) { hex_edit_key_press(f, key, buffer()); });
    // The click places the caret first; the snap follows it.
    view->on_mouse(platform::MouseEvent::Down, [&f, buffer, view](int, int, int) {
        QTimer::singleShot(0, view->widget(), [&f, buffer] { hex_view_snap_caret(f, buffer()); });
    });
    view->on(Event::GotFocus, [&f, view, box] {
        if (f.c(box).value() != 1) view->set_selection(view->sel_start(), 0);
    });
}

void wire_field(Form& f, bool code) {
    const char* texts = code ? "texAuto_Increase" : "texData_Auto_Increase";
    const char* options = code ? "optAuto_Increase" : "optData_Auto_Increase";
    auto record = [&f, code]() -> AutoIncrease& {
        return code ? f.buffers.code_auto_increase : f.buffers.data_auto_increase;
    };
    const char* box = code ? "cheAuto_Increase" : "cheData_Auto_Increase";
    for (int i = 0; i < 4; ++i) {
        on(f, texts, i, Event::Change, [&f, record, box, i] {
            record().valid = false;
            // Set while the field is off: by the user, or a project.
            if (i == 2 && f.c(box).value() != 1) record().next_value_edited = true;
        });
    }
    for (int i = 0; i < 3; ++i) {
        on(f, options, i, Event::Click, [record] { record().valid = false; });
    }
}

}  // namespace

void wire_buffers_events(Form& f) {
    on(f, "comLoadFile", -1, Event::Click, [&f] { comLoadFile_Click(f); });
    on(f, "comLoadDataFile", -1, Event::Click, [&f] { comLoadDataFile_Click(f); });
    for (int i = 0; i < 2; ++i) {
        on(f, "vscFile", i, Event::Change, [&f, i] { vscFile_Change(f, i); });
    }
    wire_view(f, true);
    wire_view(f, false);
    on(f, "cheAuto_Increase", -1, Event::Click, [&f] { cheAuto_Increase_Click(f); });
    on(f, "cheData_Auto_Increase", -1, Event::Click, [&f] { cheData_Auto_Increase_Click(f); });
    wire_field(f, true);
    wire_field(f, false);
    on(f, "comStoreFile", -1, Event::Click, [&f] { comStoreFile_Click(f); });
    for (const char* box : {"txt_Start_Address", "txt_length"}) {
        on(f, box, -1, Event::Change, [&f] { txt_Start_Address_Change(f); });
        on(f, box, -1, Event::LostFocus, [&f] { txt_Start_Address_Change(f); });
    }
    f.timers.Timer11.on_timer([&f] { Timer11_Timer(f); });
}

}  // namespace vrq
