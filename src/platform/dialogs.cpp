#include "platform/dialogs.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

namespace platform {

const QString& application_title() {
    static const QString title = QStringLiteral("VRQ_ISP");
    return title;
}

QStringList qt_name_filters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        result << (description.contains('(') ? description : description + " (" + patterns + ")");
    }
    return result;
}

namespace {

QString title_or_default(const QString& title) {
    return title.isEmpty() ? application_title() : title;
}

QString selected_filter(const FileDialogRequest& request, const QStringList& filters) {
    const int i = request.filter_index - 1;
    return i >= 0 && i < filters.size() ? filters[i] : QString();
}

QString start_path(const FileDialogRequest& request) {
    if (request.file_name.isEmpty()) return request.initial_dir;
    if (request.initial_dir.isEmpty()) return request.file_name;
    return request.initial_dir + "/" + request.file_name;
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
    }
    box.setDefaultButton(standard_button(default_answer));
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

QString QtDialogs::open_file(const FileDialogRequest& request) {
    const QStringList filters = qt_name_filters(request.filter);
    QString chosen = selected_filter(request, filters);
    return QFileDialog::getOpenFileName(parent_, request.title, start_path(request),
                                        filters.join(";;"), &chosen);
}

QString QtDialogs::save_file(const FileDialogRequest& request) {
    const QStringList filters = qt_name_filters(request.filter);
    QString chosen = selected_filter(request, filters);
    return QFileDialog::getSaveFileName(parent_, request.title, start_path(request),
                                        filters.join(";;"), &chosen);
}

Answer ScriptedDialogs::show_message(const QString& text, Buttons buttons, const QString& title,
                                     Icon, Answer default_answer) {
    shown_.push_back({Shown::Message, text, title_or_default(title), buttons, {}, default_answer});
    if (hold_ms_ > 0) {
        QEventLoop box_loop;
        QTimer::singleShot(hold_ms_, &box_loop, &QEventLoop::quit);
        box_loop.exec();
    }
    if (!answers_.empty()) {
        const Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    return buttons == Buttons::YesNo      ? Answer::No
           : buttons == Buttons::OkCancel ? Answer::Cancel
                                          : Answer::Ok;
}

QString ScriptedDialogs::open_file(const FileDialogRequest& request) {
    shown_.push_back({Shown::Open, request.title, request.title, Buttons::Ok, request});
    if (files_.empty()) return {};
    const QString path = files_.front();
    files_.pop_front();
    return path;
}

QString ScriptedDialogs::save_file(const FileDialogRequest& request) {
    shown_.push_back({Shown::Save, request.title, request.title, Buttons::Ok, request});
    if (files_.empty()) return {};
    const QString path = files_.front();
    files_.pop_front();
    return path;
}

QStringList ScriptedDialogs::messages() const {
    QStringList texts;
    for (const Shown& s : shown_) {
        if (s.kind == Shown::Message) texts << s.text;
    }
    return texts;
}

}  // namespace platform
