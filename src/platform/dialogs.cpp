/*
 * Keeps the count of open boxes and holds that Dialogs uses to put off actions until the window is
 * free, turns the program's filter text into Qt name filters, and implements the two kinds of
 * dialogs. QtDialogs shows real QMessageBox and QFileDialog windows. ScriptedDialogs records each
 * request and answers from queues filled beforehand. A deferred action is queued by when_no_box.
 * Closing a box, ending a Hold, or the waits returning call run_after_boxes_later, which posts a
 * zero-delay timer. That timer's run_after_boxes_if_free checks again and runs the queue in order.
 */
#include "platform/dialogs.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include "platform/wait.h"

namespace platform {

const QString& application_title() {
    static const QString title = QStringLiteral("VRQ_ISP");
    return title;
}

bool Dialogs::no_box_or_hold() const {
    return open_boxes_ == 0 && holds_ == 0;
}

bool Dialogs::free() const {
    return no_box_or_hold() && wait_depth() == 0;
}

void Dialogs::when_no_box(QObject* context, std::function<void()> action) {
    // Runs at once only when nothing is queued as well, so a new action never overtakes older
    // ones.
    if (free() && after_boxes_.empty()) {
        action();
        return;
    }
    after_boxes_.emplace_back(context, std::move(action));
    // With a box or hold still open, its end calls run_after_boxes_later; with only waits left,
    // nothing else would, so the waits are asked to call back.
    if (no_box_or_hold()) after_the_waits();
}

void Dialogs::box_closed() {
    --open_boxes_;
    run_after_boxes_later();
}

void Dialogs::after_the_waits() {
    // The flag keeps at most one when_no_wait request pending, however many actions are queued
    // during the same waits.
    if (after_the_waits_asked_) return;
    after_the_waits_asked_ = true;
    when_no_wait([this] {
        after_the_waits_asked_ = false;
        run_after_boxes_later();
    });
}

void Dialogs::run_after_boxes_later() {
    // The timer is tied to the first entry whose context still lives, so it is dropped with that
    // window. When no entry has a live context, none could ever run and the queue is emptied.
    for (const auto& [context, action] : after_boxes_) {
        if (!context) continue;
        QTimer::singleShot(0, context, [this] { run_after_boxes_if_free(); });
        return;
    }
    after_boxes_.clear();
}

void Dialogs::run_after_boxes_if_free() {
    if (!free()) {
        // With a box or hold still open, its end brings the queue back here; only waits need a
        // fresh request.
        if (no_box_or_hold() && !after_boxes_.empty()) after_the_waits();
        return;
    }
    // One at a time, each in the order asked: a box that one of them opens
    // is answered before it returns, and what the box's loop ran meanwhile
    // found the window held.
    while (!after_boxes_.empty()) {
        // The entry is taken out before it runs, so an action that queues another, or opens a box
        // whose close comes back here, finds the deque already without it.
        auto [context, action] = std::move(after_boxes_.front());
        after_boxes_.pop_front();
        if (context) action();
    }
}

QStringList qt_name_filters(const QString& filter) {
    static const QRegularExpression kSeparators(QStringLiteral("[;\\s]+"));
    const QStringList parts = filter.split('|');
    QStringList result;
    // Parts are read in pairs, and a last part without its pattern partner is dropped. "HEX file
    // (*.hex)|*.hex|All files (*.*)|*.*" gives "HEX file (*.hex) (*.hex)" and "All files (*.*)
    // (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Semicolons and white space both separate, and empty pieces are skipped, so "*.hex;
        // *.bin" gives the two patterns "*.hex" and "*.bin".
        QStringList patterns = parts[i + 1].split(kSeparators, Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            // Every file to the user; to Qt every name with a dot in it.
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        }
        const QString description = parts[i].trimmed();
        result << (description.isEmpty() ? QString() : description + ' ') + '(' +
                      patterns.join(' ') + ')';
    }
    return result;
}

namespace {

QString title_or_default(const QString& title) {
    return title.isEmpty() ? application_title() : title;
}

QString selected_filter(const FileDialogRequest& request, const QStringList& filters) {
    // filter_index counts from 1. A value of 0, or one past the number of filters, gives the empty
    // text, and prepare_file_dialog then selects nothing.
    const int i = request.filter_index - 1;
    return i >= 0 && i < filters.size() ? filters[i] : QString();
}

QMessageBox::StandardButton standard_button(Answer answer) {
    switch (answer) {
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Ok:
            break;
    }
    return QMessageBox::Ok;
}

}  // namespace

void prepare_file_dialog(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setWindowTitle(request.title);
    // The user reads each filter's description as the program words it; the
    // brackets that Qt matches stay out of sight.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = qt_name_filters(request.filter);
    dialog.setNameFilters(filters);
    const QString chosen = selected_filter(request, filters);
    if (!chosen.isEmpty()) dialog.selectNameFilter(chosen);
    // Taken as the request gives them: what the file system says of the
    // folder was asked before (DialogStart), where a silent one could not
    // hold up the window.
    if (!request.initial_dir.isEmpty()) dialog.setDirectory(request.initial_dir);
    if (!request.file_name.isEmpty()) dialog.selectFile(request.file_name);
}

Answer QtDialogs::show_message(const QString& text, Buttons buttons, const QString& title,
                               Icon icon, Answer default_answer) {
    QMessageBox box(parent_);
    box.setWindowTitle(title_or_default(title));
    box.setText(text);
    switch (icon) {
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::None:
            break;
    }
    switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Buttons::ActCancel:
            box.setStandardButtons(QMessageBox::Cancel);
            // The act button is a custom one, so exec's result does not name it; the answer is
            // read below from the clicked button's role instead.
            box.addButton(act(), QMessageBox::AcceptRole);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
    }
    // For choice() the default is Cancel, so Enter presses Cancel. For question() it is whichever
    // of Yes or No was asked.
    box.setDefaultButton(standard_button(default_answer));
    const int pressed = box.exec();
    if (buttons == Buttons::ActCancel)
        return box.clickedButton() && box.buttonRole(box.clickedButton()) == QMessageBox::AcceptRole
                   ? Answer::Ok
                   : Answer::Cancel;
    switch (pressed) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            // Any other result, such as Ok or a box closed without a listed button, counts as Ok,
            // except that a Yes/No box closed otherwise answers No.
            return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

namespace {

QString run_file_dialog(QWidget* parent, const FileDialogRequest& request,
                        QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // An open dialog accepts only a file that exists; a save dialog accepts any name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    prepare_file_dialog(dialog, request);
    const QString chosen =
        dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    // Qt remembers the last dialog's folder, and the next dialog goes there
    // before it goes where it is asked to: where that folder's file system
    // has stopped answering by then (an sshfs whose server went away), the
    // window would wait with it. The home folder is left to be remembered.
    dialog.setDirectory(QDir::homePath());
    return chosen;
}

}  // namespace

QString QtDialogs::show_open_file(const FileDialogRequest& request) {
    return run_file_dialog(parent_, request, QFileDialog::AcceptOpen);
}

QString QtDialogs::show_save_file(const FileDialogRequest& request) {
    return run_file_dialog(parent_, request, QFileDialog::AcceptSave);
}

Answer ScriptedDialogs::show_message(const QString& text, Buttons buttons, const QString& title,
                                     Icon, Answer default_answer) {
    // The record holds the text, the title with the application title filled in, the buttons, an
    // empty request, the Enter button, and the act caption for an ActCancel box.
    shown_.push_back({Shown::Message,
                      text,
                      title_or_default(title),
                      buttons,
                      {},
                      default_answer,
                      buttons == Buttons::ActCancel ? act() : QString()});
    // The answer is taken only after the hold, so a box opened by a timer during it takes the next
    // answer first.
    if (hold_ms_ > 0) {
        QEventLoop box_loop;
        QTimer::singleShot(hold_ms_, &box_loop, &QEventLoop::quit);
        QTimer look;
        if (hold_until_) {
            // This box's condition, whatever a later box is given meanwhile.
            QObject::connect(&look, &QTimer::timeout, &box_loop, [until = hold_until_, &box_loop] {
                if (until()) box_loop.quit();
            });
            look.start(5);
        }
        box_loop.exec();
    }
    if (!answers_.empty()) {
        const Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    return buttons == Buttons::YesNo                                       ? Answer::No
           : buttons == Buttons::OkCancel || buttons == Buttons::ActCancel ? Answer::Cancel
                                                                           : Answer::Ok;
}

QString ScriptedDialogs::show_open_file(const FileDialogRequest& request) {
    return choose(Shown::Open, request);
}

QString ScriptedDialogs::show_save_file(const FileDialogRequest& request) {
    return choose(Shown::Save, request);
}

QString ScriptedDialogs::choose(Shown::Kind kind, const FileDialogRequest& request) {
    // A file dialog has no text of its own, so its title stands in both fields, and the whole
    // request is kept for the test to inspect.
    shown_.push_back({kind, request.title, request.title, Buttons::Ok, request, Answer::Ok, {}});
    if (hold_file_ms_ > 0) {
        QEventLoop dialog_loop;
        QTimer::singleShot(hold_file_ms_, &dialog_loop, &QEventLoop::quit);
        dialog_loop.exec();
    }
    // An empty queue stands for the user cancelling, which gives the empty path.
    if (files_.empty()) return {};
    const QString path = files_.front();
    files_.pop_front();
    return path;
}

QStringList ScriptedDialogs::messages() const {
    QStringList texts;
    for (const Shown& s : shown_) {
        // Only message boxes count, and only those recorded since the last clear().
        if (s.kind == Shown::Message) texts << s.text;
    }
    return texts;
}

}  // namespace platform
