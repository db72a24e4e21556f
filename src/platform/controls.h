#pragma once
// The window's controls, built from one declarative table and found by name
// and index at run time (the option tables address controls that way).

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/control.h"

class QWidget;

namespace platform {

// One row of a window's control table.
struct ControlSpec {
    const char* name;
    int index;  // -1 outside a control array
    Kind kind;
    const char* container;         // "" for the window itself
    int container_index;           // -1 when the container is no array element
    int left, top, width, height;  // twips
    bool visible;
    bool enabled;
    const char* caption;  // caption, or the starting text of a text box
    unsigned flags;       // ControlFlag bits
    QStringList items;    // fixed list of a combo or list box; a tab strip's tab keys
    int value = 0;        // design Value of a check box (1, 2) or option button (-1)
};

class Controls {
  public:
    Controls() = default;
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    // Creates every control of the table inside `window`. A container must
    // come before the controls it holds.
    void build(QWidget* window, const std::vector<ControlSpec>& table);

    // The control, or nullptr when the window has none by that name and index.
    Control* find(const QString& name, int index = -1) const;
    // For names the program itself spells: a missing control is a defect
    // of the window's table, so it aborts loudly rather than being skipped.
    Control& at(const QString& name, int index = -1) const;

    const std::vector<std::unique_ptr<Control>>& all() const { return controls_; }

  private:
    static QString key(const QString& name, int index);
    std::vector<std::unique_ptr<Control>> controls_;
    QHash<QString, Control*> by_key_;
};

}  // namespace platform
