/*
 * Creates the window's controls from a table, one row at a time, and finds them later by name and
 * index through a hash keyed by text such as "name(index)". Rows are built in table order, and
 * each row's container is looked up among the controls already made, so a container must come
 * earlier in the table. A missing container or a repeated name and index stops the program.
 * controls_ owns each Control, while by_key_ holds plain pointers to the same objects.
 */
#include "platform/controls.h"

#include <QWidget>
#include <QtGlobal>

namespace platform {

QString Controls::key(const QString& name, int index) {
    // Index -1 gives the bare name: "Text1" with -1 stays "Text1", and with 3 it becomes
    // "Text1(3)".
    return index < 0 ? name : name + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

void Controls::build(QWidget* window, const std::vector<ControlSpec>& table) {
    for (const ControlSpec& row : table) {
        QWidget* parent = window;
        if (row.container && *row.container) {
            Control* holder = find(QString::fromLatin1(row.container), row.container_index);
            if (!holder) {
                qFatal("control %s(%d): container %s(%d) is not defined before it", row.name,
                       row.index, row.container, row.container_index);
            }
            parent = holder->widget();
        }
        const QString name = QString::fromLatin1(row.name);
        if (find(name, row.index)) qFatal("control %s(%d) defined twice", row.name, row.index);
        auto control = std::make_unique<Control>(name, row.index, row.kind, parent, row.flags);
        if (row.kind == Kind::TabStrip) {
            // A tab starts with its key as caption; the window's captions replace it.
            for (const QString& tab_key : row.items) control->add_tab(tab_key, tab_key);
        } else if (!row.items.isEmpty()) {
            control->set_items(row.items);
        }
        if (row.value != 0) control->set_value(row.value);
        if (row.caption && *row.caption) {
            control->set_text(QString::fromUtf8(row.caption));
        }
        control->move(row.left, row.top, row.width, row.height);
        control->set_visible(row.visible);
        control->set_enabled(row.enabled);
        // The pointer is taken before the move; moving the unique_ptr leaves the object where it
        // is, so the hash entry stays valid.
        by_key_.insert(key(name, row.index), control.get());
        controls_.push_back(std::move(control));
    }
}

Control* Controls::find(const QString& name, int index) const {
    return by_key_.value(key(name, index), nullptr);
}

Control& Controls::at(const QString& name, int index) const {
    Control* control = find(name, index);
    if (!control) qFatal("no control %s(%d) in the window", qPrintable(name), index);
    return *control;
}

}  // namespace platform
