#include "platform/controls.h"

#include <QWidget>
#include <QtGlobal>

namespace platform {

QString Controls::key(const QString& name, int index) {
    return index < 0 ? name : name + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

void Controls::build(QWidget* window, const std::vector<ControlSpec>& table) {
    for (const ControlSpec& spec : table) {
        QWidget* parent = window;
        if (spec.container && *spec.container) {
            Control* holder = find(QString::fromLatin1(spec.container), spec.container_index);
            if (!holder) {
                qFatal("control %s(%d): container %s(%d) is not defined before it", spec.name,
                       spec.index, spec.container, spec.container_index);
            }
            parent = holder->widget();
        }
        const QString name = QString::fromLatin1(spec.name);
        if (find(name, spec.index)) qFatal("control %s(%d) defined twice", spec.name, spec.index);
        auto control = std::make_unique<Control>(name, spec.index, spec.kind, parent, spec.flags);
        if (spec.kind == Kind::TabStrip) {
            // A tab starts with its key as caption; the window's captions replace it.
            for (const QString& tab_key : spec.items) control->add_tab(tab_key, tab_key);
        } else if (!spec.items.isEmpty()) {
            control->set_items(spec.items);
        }
        if (spec.value != 0) control->set_value(spec.value);
        if (spec.caption && *spec.caption) {
            control->set_text(QString::fromUtf8(spec.caption));
        }
        control->move(spec.left, spec.top, spec.width, spec.height);
        control->set_visible(spec.visible);
        control->set_enabled(spec.enabled);
        by_key_.insert(key(name, spec.index), control.get());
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
