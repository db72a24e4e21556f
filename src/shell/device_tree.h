#pragma once
// The model picker of Step 1: a tree of model families and their models
// that opens over the model box.

#include <QString>

namespace vrq {

class Form;

// Fills the tree once, after the chip table is loaded.
void build_device_tree(Form& f);
void show_device_tree(Form& f);
void hide_device_tree(Form& f);

// Applies the model of the tree's selected node; a family node applies
// nothing. Returns true when a model was applied.
bool TreeViewDevice_click(Form& f);

// Selects the node with `key`; false when the tree has none.
bool select_tree_node(Form& f, const QString& key);
// The key of the selected node, or the empty text.
QString selected_tree_key(const Form& f);

// Wires the model box, its button, the tree and the step frames.
void wire_device_tree_events(Form& f);

}  // namespace vrq
