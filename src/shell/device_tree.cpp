/*
 * Builds the Step 1 model picker, a QTreeWidget of family nodes with their models from the chip
 * table, and runs it as a popup over the `txtDevice` box. Each node keeps its key in Qt::UserRole:
 * family keys start with "Family" and model nodes use the model name. Showing the tree hides the
 * box and moves the tree onto the box. A click, focus loss, Escape or mouse movement over a step
 * frame hides it again. A click on a model applies it unless the change is refused.
 */
#include "shell/device_tree.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "chipdb/chip_table.h"
#include "options/option_panel.h"
#include "shell/form.h"
#include "shell/model_selection.h"
#include "shell/press.h"

namespace vrq {

namespace {

// Keys are kept in column 0 under this role.
constexpr int kKeyRole = Qt::UserRole;

// `series` picks the chip table section whose rows become this family's models.
struct Family {
    int series;
    const char* key;
    const char* text;
};

// The families in the order the tree shows them.
constexpr Family kFamilies[] = {
    {8, "Family47Nll", "VRQ47N71 series"},
    {9, "Family44N79", "VRQ44N79 series"},
    {10, "Family44N09", "VRQ44N09 series"},
    {15, "Family48N47ll", "VRQ48N47lJ series"},
    {16, "Family48N97lKT", "VRQ48N97lKT series"},
    {7, "Family49M8K37", "VRQ49M8K37D9 series"},
    {6, "Family49M8979", "VRQ49M8979KT series"},
    {5, "Family49M8307", "VRQ49M8307KT series"},
    {12, "Family67M8lSM/ST+", "VRQ67M8lSM/ST+ series"},
    {13, "Family67M8lKT", "VRQ67M8lKT series"},
};

QTreeWidget* tree_of(const Form& f) {
    return f.c("TreeViewDevice").tree();
}

// Walks every node depth first and returns the first match, so a model name listed under two
// families finds the earlier one.
QTreeWidgetItem* find_node(QTreeWidget* tree, const QString& key) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, kKeyRole).toString() == key) return *it;
    }
    return nullptr;
}

}  // namespace

void build_device_tree(Form& f) {
    platform::Control& control = f.c("TreeViewDevice");
    control.set_visible(false);
    control.set_width(3250);
    control.set_height(3300);
    f.c("txtDevice").set_visible(true);
    QTreeWidget* tree = control.tree();
    // clear() deletes the old nodes, so a rebuild does not add them twice.
    tree->clear();
    tree->setRootIsDecorated(true);
    for (const Family& family : kFamilies) {
        // Nodes are created with the tree or family node as parent, which then owns them.
        auto* node = new QTreeWidgetItem(tree, QStringList{QString::fromLatin1(family.text)});
        node->setData(0, kKeyRole, QString::fromLatin1(family.key));
        for (int row = 0; row < ChipTable::kRowCount; ++row) {
            const ChipTable& table = f.chipdb.chip_table;
            const QString name = table.cell(family.series, row, ChipTable::MCU_type);
            // Rows with no name are skipped, and so are rows whose listed_in_tree is not a
            // positive number (text that is not a number reads as 0).
            if (name.isEmpty() ||
                table.cell(family.series, row, ChipTable::listed_in_tree).toInt() <= 0) {
                continue;
            }
            auto* model = new QTreeWidgetItem(node, QStringList{name});
            model->setData(0, kKeyRole, name);
        }
    }
}

void show_device_tree(Form& f) {
    platform::Control& box = f.c("txtDevice");
    const platform::Control& step1 = f.c("FrameX", 0);
    platform::Control& tree = f.c("TreeViewDevice");
    box.set_visible(false);
    // The frame's offset is added to the box's position so that the tree lands on the box.
    tree.set_top(box.top() + step1.top());
    tree.set_left(box.left() + step1.left());
    tree.set_visible(true);
    // Brought to the front so that it covers the controls beneath it.
    tree.bring_to_front();
    tree.set_focus();
}

void hide_device_tree(Form& f) {
    f.c("txtDevice").set_visible(true);
    f.c("TreeViewDevice").set_visible(false);
}

bool TreeViewDevice_click(Form& f) {
    const QString key = selected_tree_key(f);
    // An empty key or a family node does nothing and leaves the tree open.
    if (key.isEmpty() || key.startsWith(QLatin1String("Family"))) return false;
    hide_device_tree(f);
    // A model picked empties both buffers and changes what a job programs.
    // The tree keeps the applied model's node, which the settings store.
    if (change_refused(f, QStringLiteral("the model is not changed."))) {
        // Puts the selection back on the node of the model the box still names.
        select_tree_node(f, f.c("txtDevice").text());
        return false;
    }
    // When applying fails, focus is not moved back to the box.
    if (!apply_model(f, key)) return false;
    f.c("txtDevice").set_focus();
    return true;
}

bool select_tree_node(Form& f, const QString& key) {
    QTreeWidget* tree = tree_of(f);
    QTreeWidgetItem* node = find_node(tree, key);
    if (!node) return false;
    tree->setCurrentItem(node);
    return true;
}

QString selected_tree_key(const Form& f) {
    const QTreeWidgetItem* node = tree_of(f)->currentItem();
    return node ? node->data(0, kKeyRole).toString() : QString();
}

void wire_device_tree_events(Form& f) {
    using platform::Event;
    f.c("txtDevice").on(Event::Click, [&f] { show_device_tree(f); });
    f.c("Command3").on(Event::Click, [&f] { show_device_tree(f); });
    platform::Control& tree = f.c("TreeViewDevice");
    tree.on(Event::Click, [&f] { TreeViewDevice_click(f); });
    tree.on(Event::LostFocus, [&f] { hide_device_tree(f); });
    tree.on_key_press([&f](int& key) {
        // 27 is the Escape key. Setting the key to 0 consumes the press.
        if (key == 27) {
            hide_device_tree(f);
            key = 0;
        }
    });
    // Moving the mouse over any of the five step frames closes the tree.
    for (int i = 0; i <= 4; ++i) {
        f.c("FrameX", i).on_mouse(platform::MouseEvent::Move, [&f](int, int, int) {
            hide_device_tree(f);
        });
    }
}

}  // namespace vrq
