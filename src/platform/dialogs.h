#pragma once
// Message boxes and file dialogs. The program talks to the `Dialogs`
// interface only: the window uses `QtDialogs`, tests use `ScriptedDialogs`,
// which answers from a script and records every text shown.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class QFileDialog;
class QWidget;

namespace platform {

// ActCancel: a button that does what choice() names, and Cancel.
enum class Buttons { Ok, YesNo, OkCancel, ActCancel };
enum class Icon { None, Information, Exclamation, Critical, Question };
enum class Answer { Ok, Yes, No, Cancel };

// An open or save dialog as the program describes it. The filter is in the
// form "HEX file (*.hex)|*.hex|All files (*.*)|*.*": pairs of the text the
// user reads and the patterns, joined by ";", that the files must match.
// filter_index counts the pairs from 1. The dialog starts in the folder
// initial_dir, offering the name file_name there (DialogStart sets both).
struct FileDialogRequest {
    QString title;
    QString filter;
    int filter_index = 1;
    QString initial_dir;
    QString file_name;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A message box; without a title it carries the application title "VRQ_ISP".
    // Enter presses its first button (Ok, Yes).
    Answer message(const QString& text, Buttons buttons = Buttons::Ok,
                   const QString& title = QString(), Icon icon = Icon::None) {
        const OpenBox open(*this);
        return show_message(text, buttons, title, icon, first_button(buttons));
    }
    // A Yes/No question whose default button, the one Enter presses, is
    // `default_answer` (Yes or No).
    Answer question(const QString& text, Answer default_answer, const QString& title = QString()) {
        const OpenBox open(*this);
        return show_message(text, Buttons::YesNo, title, Icon::None, default_answer);
    }
    // A box whose first button does `act`, named so ("Give these numbers
    // again"), and whose second is Cancel: Ok for the first, Cancel for the
    // second and for a box closed otherwise. Enter presses Cancel: only a
    // click on `act` does it.
    Answer choice(const QString& text, const QString& act, const QString& title = QString()) {
        const OpenBox open(*this);
        act_ = act;
        return show_message(text, Buttons::ActCancel, title, Icon::Question, Answer::Cancel);
    }
    // The chosen path, or the empty text when the user cancelled.
    QString open_file(const FileDialogRequest& request) {
        const OpenBox open(*this);
        return show_open_file(request);
    }
    QString save_file(const FileDialogRequest& request) {
        const OpenBox open(*this);
        return show_save_file(request);
    }

    // How many of these boxes and dialogs are open right now, one opened
    // inside another's loop counted too. While one is open, its loop runs
    // the window's timers: what they would start (a job, another box)
    // waits until it is answered.
    int open_boxes() const { return open_boxes_; }
    // Runs `action` once the window is free for a box of its own: no box is
    // open, no Hold lives and no wait (platform/wait.h) is on the stack. At
    // once when it is free, else from the event loop once the last of them
    // has ended, in the order asked; never once `context` (the window the
    // action works on) is gone.
    void when_no_box(QObject* context, std::function<void()> action);

    // Holds back what waits for no box, as an open box does, for as long as
    // it lives: a load of the file just chosen in a dialog still belongs to
    // the user's answer, and a job's session must not wait on a box that is
    // not about it, so a message opens after them, not in the middle.
    class Hold {
      public:
        explicit Hold(Dialogs& dialogs) : dialogs_(dialogs) { ++dialogs_.holds_; }
        ~Hold() {
            --dialogs_.holds_;
            dialogs_.run_after_boxes_later();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        Dialogs& dialogs_;
    };

  protected:
    // The caption of the first button of the last choice().
    const QString& act() const { return act_; }
    static Answer first_button(Buttons buttons) {
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    virtual Answer show_message(const QString& text, Buttons buttons, const QString& title,
                                Icon icon, Answer default_answer) = 0;
    virtual QString show_open_file(const FileDialogRequest& request) = 0;
    virtual QString show_save_file(const FileDialogRequest& request) = 0;

  private:
    // Counts a box as open for as long as it lives.
    class OpenBox {
      public:
        explicit OpenBox(Dialogs& dialogs) : dialogs_(dialogs) { ++dialogs_.open_boxes_; }
        ~OpenBox() { dialogs_.box_closed(); }
        OpenBox(const OpenBox&) = delete;
        OpenBox& operator=(const OpenBox&) = delete;

      private:
        Dialogs& dialogs_;
    };

    void box_closed();
    // Only waits may still stand in the way.
    bool no_box_or_hold() const;
    bool free() const;
    // A box closed, a hold ended or the waits returned: the actions waiting
    // are looked at from the event loop, not inside the caller, which goes
    // on first.
    void run_after_boxes_later();
    // The one place that decides, as they are looked at, whether they run.
    void run_after_boxes_if_free();
    // Only waits stand in the way: the actions are looked at again once the
    // outermost has returned.
    void after_the_waits();

    QString act_;
    int open_boxes_ = 0;
    int holds_ = 0;
    bool after_the_waits_asked_ = false;
    std::deque<std::pair<QPointer<QObject>, std::function<void()>>> after_boxes_;
};

const QString& application_title();

// One Qt name filter per pair of `filter`: its description, then its own
// patterns in brackets, the only part Qt matches ("*.*" becomes "*", which
// also takes names without a dot). "(*.hex, *.bin)|*.hex;*.bin" gives
// "(*.hex, *.bin) (*.hex *.bin)": a description may hold brackets of its
// own, and Qt reads the last ones.
QStringList qt_name_filters(const QString& filter);

// Sets up an open or save dialog as `request` describes it: title, filters
// (the user reads the descriptions alone), the chosen filter, the folder and
// the preset name.
void prepare_file_dialog(QFileDialog& dialog, const FileDialogRequest& request);

class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }

  protected:
    Answer show_message(const QString& text, Buttons buttons, const QString& title, Icon icon,
                        Answer default_answer) override;
    QString show_open_file(const FileDialogRequest& request) override;
    QString show_save_file(const FileDialogRequest& request) override;

  private:
    QWidget* parent_;
};

class ScriptedDialogs : public Dialogs {
  public:
    struct Shown {
        enum Kind { Message, Open, Save } kind;
        QString text;  // message text, or the dialog's title
        QString title;
        Buttons buttons;
        FileDialogRequest request;
        Answer default_answer = Answer::Ok;  // the button Enter would press
        QString act;                         // ActCancel: the first button's caption
    };

    // Answers are taken in order; with none left, a message box answers
    // Ok or No (the safe choice) and a file dialog is cancelled.
    void answer(Answer a) { answers_.push_back(a); }
    void choose_file(const QString& path) { files_.push_back(path); }
    // Each message box stays open for `ms` in an event loop of its own, as a
    // real one does while the user reads it: timers fire meanwhile. With
    // `until`, only until that holds (looked at every 5 ms), `ms` at most.
    void hold_messages_open(int ms, std::function<bool()> until = {}) {
        hold_ms_ = ms;
        hold_until_ = std::move(until);
    }
    // The same for the open and save dialogs, while the user looks for a file.
    void hold_file_dialogs_open(int ms) { hold_file_ms_ = ms; }

    const std::vector<Shown>& shown() const { return shown_; }
    // The texts of every message box shown, in order.
    QStringList messages() const;
    void clear() { shown_.clear(); }

  protected:
    Answer show_message(const QString& text, Buttons buttons, const QString& title, Icon icon,
                        Answer default_answer) override;
    QString show_open_file(const FileDialogRequest& request) override;
    QString show_save_file(const FileDialogRequest& request) override;

  private:
    QString choose(Shown::Kind kind, const FileDialogRequest& request);

    std::deque<Answer> answers_;
    std::deque<QString> files_;
    std::vector<Shown> shown_;
    int hold_ms_ = 0;
    std::function<bool()> hold_until_;
    int hold_file_ms_ = 0;
};

}  // namespace platform
