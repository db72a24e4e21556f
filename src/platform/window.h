#pragma once
// The top-level window: outer geometry in twips (frame and title bar
// included), a resize event raised on every size change, and a close request
// that its owner may refuse.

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
    void set_outer_left(int twips);
    void set_outer_top(int twips);
    void set_outer_width(int twips);
    void set_outer_height(int twips);

    // Raised whenever the size changes, by the user or by code.
    void on_resize(std::function<void()> handler) { resize_handler_ = std::move(handler); }
    // The close request; the handler returns true to keep the window open.
    void on_close_request(std::function<bool()> handler) { close_handler_ = std::move(handler); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QSize frame_extra() const;
    std::function<void()> resize_handler_;
    std::function<bool()> close_handler_;
};

}  // namespace platform
