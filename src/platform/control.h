#pragma once
// One control of the window as the rest of the program sees it: a Qt widget
// behind the VB-style properties and events the window's procedures use.
//
// - Geometry is kept in twips (15 twips = 1 pixel) as the control's own values,
//   so what a procedure writes is exactly what it reads back.
// - Visible and Enabled read the control's own flag, not its parent's.
// - Handlers run on programmatic changes as on user edits: check box Click on
//   every Value change, option button Click when it becomes set, combo and list
//   Click on a ListIndex change, text box Change on every Text change, scroll
//   bar Change on every Value change, tab strip Click on a change of the
//   selected tab, tree view Click on a user's click.
// - A property assignment the control cannot take (a negative width, a list
//   index out of range, a property it does not have) returns false and changes
//   nothing: the caller decides whether that one step is skipped.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <map>

class QPixmap;
class QWidget;
class QTabBar;
class QTreeWidget;

namespace platform {

class LongLineEdit;

enum class Kind {
    Frame,
    Picture,
    Label,
    Button,
    TextBox,
    ComboBox,
    ListBox,
    CheckBox,
    OptionButton,
    Image,
    VScrollBar,
    TabStrip,
    TreeView,
    ProgressBar,
};

const char* kind_name(Kind kind);

// LostFocus: the focus moved to another control of the program; a window
// switch or a drop-down list (which leave the focus where it is) raises none.
enum class Event { Click, Change, DblClick, GotFocus, LostFocus, Scroll };

// Key handler: gets the character's code point (a character outside the
// Basic Multilingual Plane whole, not its first UTF-16 unit), sets it to 0
// to swallow the key.
using KeyHandler = std::function<void(int& key_ascii)>;
// The character a key handler's code stands for; empty for a code that is
// no character (0, a negative one, a lone surrogate, one past U+10FFFF).
QString key_character(int key_ascii);
// Key-down handler: the key code (8 Backspace, 13 Enter, 33 PageUp, 34
// PageDown, 35 End, 36 Home, 37 to 40 Left, Up, Right, Down, 46 Delete,
// 48 to 57 digits, 65 to 90 letters) and the shift state (1 Shift, 2 Ctrl,
// 4 Alt). It runs before the control handles the key, which it still does.
using KeyDownHandler = std::function<void(int key_code, int shift)>;
// Mouse handler: button (1 left, 2 right, 4 middle), position in twips.
using MouseHandler = std::function<void(int button, int x_twips, int y_twips)>;
enum class MouseEvent { Down, Move, Up };

constexpr int kTwipsPerPixel = 15;

// Creation flags beyond the kind.
enum ControlFlag : unsigned {
    kNoFlags = 0,
    kMultiLine = 1u << 0,    // text box with several lines and scroll bars
    kLocked = 1u << 1,       // text box the user cannot type into
    kEditable = 1u << 2,     // combo box whose text can be typed
    kNoBorder = 1u << 3,     // frame or picture box drawn without a border
    kMultiSelect = 1u << 4,  // list box in which several rows can be selected
    kLongLines = 1u << 5,    // multi-line box that appends to lines of any length cheaply
};

class Control {
  public:
    Control(const QString& name, int index, Kind kind, QWidget* parent, unsigned flags);
    ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const QString& name() const { return name_; }
    int index() const { return index_; }  // -1 outside a control array
    Kind kind() const { return kind_; }
    QWidget* widget() const { return widget_; }
    // "name" or "name(index)": the widget's objectName.
    QString full_name() const;

    // Caption: frame title, label, button, check box and option button text.
    QString caption() const;
    bool set_caption(const QString& caption);

    // Text: text box contents; combo box's shown text; list box's selected line.
    QString text() const;
    bool set_text(const QString& text);
    // The length of Text; for a kLongLines box without building the text.
    int text_length() const;

    // Value: check box 0/1/2, option button -1 (set) / 0, scroll bar and
    // progress bar position.
    int value() const;
    bool set_value(int value);

    // ListIndex: combo and list box selection, -1 for none.
    int list_index() const;
    bool set_list_index(int index);
    int list_count() const;
    QString list_item(int index) const;
    void add_item(const QString& item);
    void clear_list();
    void set_items(const QStringList& items);
    // List boxes: one row's text by position, the selection of each row (a
    // kMultiSelect list keeps several), and the first row in view.
    bool set_list_item(int index, const QString& text);
    bool list_selected(int index) const;
    void set_list_selected(int index, bool selected);
    int top_index() const;
    void set_top_index(int index);
    // Suspends repainting while many rows change, so they cost one repaint.
    void set_updates_enabled(bool enabled);

    bool visible() const { return visible_; }
    void set_visible(bool visible);
    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);

    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool set_left(int twips);
    bool set_top(int twips);
    bool set_width(int twips);
    bool set_height(int twips);
    bool move(int left, int top, int width, int height);

    QString tool_tip() const;
    void set_tool_tip(const QString& text);

    // Images and picture boxes: the picture, stretched to the control.
    bool set_picture(const QPixmap& picture);

    // Frames and picture boxes: BorderStyle 0 none, 1 single.
    int border_style() const { return border_style_; }
    void set_border_style(int style);

    // Text box selection, in characters.
    int sel_start() const;
    int sel_length() const;
    void set_selection(int start, int length);
    void set_sel_start(int start) { set_selection(start, 0); }
    // Replaces the selection by `text` and leaves the caret behind it (SelText).
    void set_sel_text(const QString& text);

    // Text boxes: where the text of a line starts, in the control's own
    // pixels (0 for other kinds).
    qreal text_left() const;

    // Scroll bars and progress bars.
    void set_range(int minimum, int maximum);
    int minimum() const;
    int maximum() const;
    void set_steps(int large_change, int small_change);
    // Scroll bars: Value without a Change, for a procedure that has drawn
    // what the new value stands for itself.
    bool set_value_quietly(int value);
    // Wheel turns over this control move `bar` (a scroll bar) as turns over
    // the bar itself do, while the bar is enabled; the control's own
    // contents never scroll by the wheel.
    void set_wheel_bar(Control& bar);

    void bring_to_front();
    void set_focus();
    // TabIndex: the control's place in its window's Tab order, counted from
    // 0 over the widgets that Tab visits; a place past the end puts it last.
    // -1 when Tab does not visit the control; a negative place is refused.
    int tab_order() const;
    bool set_tab_order(int place);

    // A property by its name as the option tables give it ("Caption",
    // "Value", "ListIndex", "Text", "Visible", "Enabled", "Left", "Top",
    // "Width", "Height", "ToolTipText"). Booleans read as "True"/"False".
    bool get_property(const QString& property, QString& value) const;
    bool set_property(const QString& property, const QString& value);

    // One handler per event, as a VB event procedure; setting replaces.
    void on(Event event, std::function<void()> handler);
    void on_key_press(KeyHandler handler);
    void on_key_down(KeyDownHandler handler);
    void on_mouse(MouseEvent event, MouseHandler handler);
    // Runs the event's handler, as code that calls "X Click" does.
    void fire(Event event);

    // Tab strips: tabs are reached by their key (kept as the tab's data),
    // never by position, so a caption change cannot lose a tab. Positions
    // count from 0; -1 stands for none.
    void add_tab(const QString& key, const QString& caption);
    int tab_count() const;
    int tab_index(const QString& key) const;
    QString tab_key(int index) const;
    QString tab_caption(const QString& key) const;
    bool set_tab_caption(const QString& key, const QString& caption);

    QTabBar* tab_bar() const;
    QTreeWidget* tree() const;

  private:
    class Filter;
    friend class Filter;
    void apply_geometry();
    bool is_list() const { return kind_ == Kind::ComboBox || kind_ == Kind::ListBox; }
    // The widget of a kLongLines text box, else nullptr.
    LongLineEdit* long_lines() const;

    QString name_;
    int index_;
    Kind kind_;
    unsigned flags_;
    QWidget* widget_ = nullptr;  // owned by its Qt parent
    QTabBar* tabs_ = nullptr;    // a tab strip's row of tabs, inside widget_
    Filter* filter_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int border_style_ = 1;
    std::map<Event, std::function<void()>> handlers_;
    KeyHandler key_handler_;
    KeyDownHandler key_down_handler_;
    std::map<MouseEvent, MouseHandler> mouse_handlers_;
};

}  // namespace platform
