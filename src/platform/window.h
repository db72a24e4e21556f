#pragma once
// The top-level window: outer geometry in twips (frame and title bar
// included), a resize event raised on every size change, and a close request
// that its owner may refuse.

#include <QRect>
#include <QWidget>
#include <functional>

namespace platform {

class Window : public QWidget {
  public:
    Window();

    int outer_left() const;
    int outer_top() const;
    int outer_width() const;
    int outer_height() const;
    // Sizes are met to the next whole pixel, never short of what was asked.
    // A size set before the window is first shown is an outer size too: the
    // frame the window then gets is taken off its inner size.
    void set_outer_left(int twips);
    void set_outer_top(int twips);
    void set_outer_width(int twips);
    void set_outer_height(int twips);

    // The area the desktop leaves to windows (task bars excluded), in twips,
    // on the screen that holds the point (left, top), or on the primary
    // screen when none does. Empty when there is no screen at all.
    QRect available_screen(int left, int top) const;

    // Raised whenever the size changes, by the user or by code.
    void on_resize(std::function<void()> handler) { resize_handler_ = std::move(handler); }
    // The close request; the handler returns true to keep the window open.
    void on_close_request(std::function<bool()> handler) { close_handler_ = std::move(handler); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QSize frame_extra() const;
    std::function<void()> resize_handler_;
    std::function<bool()> close_handler_;
    // The outer size in pixels asked for before the first showing (-1: none).
    QSize outer_before_shown_{-1, -1};
    bool shown_ = false;
};

}  // namespace platform
