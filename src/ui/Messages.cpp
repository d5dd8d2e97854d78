/*
 * Shows the program's message boxes, or lets an installed hook answer in their place. The four
 * plain kinds all pass through show, while askReplace builds its own box because it can offer more
 * than two answers. Both hooks live in function-local statics shared by the whole process, so one
 * that was set stays in force until it is replaced or emptied. SharedFileNote stands apart and
 * only composes a text.
 */
#include "ui/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Msg {
namespace {

Hook& hook() {
    static Hook h;
    return h;
}

AnswerHook& answerHook() {
    static AnswerHook h;
    return h;
}

QString title() {
    return QStringLiteral("Tavelin Glyphmoor");
}

// Without a parent the active window becomes the owner; if there is none either, the box has no
// owner.
QWidget* owner(QWidget* parent) {
    return parent ? parent : QApplication::activeWindow();
}

bool show(Kind kind, const QString& text, QWidget* parent) {
    // With a hook set, no box is created for any kind, and the hook's result is returned as it is.
    if (hook())
        return hook()(kind, text);
    switch (kind) {
    case Kind::Error:
        QMessageBox::critical(owner(parent), title(), text);
        return false;
    case Kind::Warning:
        QMessageBox::warning(owner(parent), title(), text);
        return false;
    case Kind::Information:
        QMessageBox::information(owner(parent), title(), text);
        return false;
    case Kind::Confirmation:
        // Closing the box without choosing Yes gives false.
        return QMessageBox::question(owner(parent), title(), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    return false;
}

} // namespace

void error(const QString& text, QWidget* parent) {
    show(Kind::Error, text, parent);
}
void warning(const QString& text, QWidget* parent) {
    show(Kind::Warning, text, parent);
}
void information(const QString& text, QWidget* parent) {
    show(Kind::Information, text, parent);
}
bool confirm(const QString& text, QWidget* parent) {
    return show(Kind::Confirmation, text, parent);
}
void setHook(Hook h) {
    hook() = std::move(h);
}
void setAnswerHook(AnswerHook h) {
    answerHook() = std::move(h);
}

Answer askReplace(const QString& text, bool several, QWidget* parent) {
    // The answer hook comes first since it can give all five answers. The general hook knows only
    // true and false, so through it a run can be neither cancelled nor answered for all files.
    if (answerHook())
        return answerHook()(text, several);
    if (hook())
        return hook()(Kind::Confirmation, text) ? Answer::Yes : Answer::No;
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::NoButton, owner(parent));
    box.addButton(QMessageBox::Yes);
    box.addButton(QMessageBox::No);
    if (several) {
        box.addButton(QMessageBox::YesToAll)->setText(QStringLiteral("Ja, alle"));
        box.addButton(QMessageBox::NoToAll)->setText(QStringLiteral("Nein, alle"));
        box.addButton(QMessageBox::Cancel);
        // Escape must not replace anything: in a run it cancels the rest, for a single file it
        // means No.
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setEscapeButton(QMessageBox::No);
    }
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::YesToAll:
        return Answer::YesToAll;
    case QMessageBox::NoToAll:
        return Answer::NoToAll;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        // A result from none of the buttons above is treated like Escape.
        return several ? Answer::Cancel : Answer::No;
    }
}

} // namespace Msg

QString SharedFileNote(int otherFaces, const QString& verb, bool named) {
    if (otherFaces <= 0)
        return QString();
    const QString which = named ? QStringLiteral("angegebenen") : QStringLiteral("ausgewählten");
    // With 1, "kopiert" and named false this gives "1 der ausgewählten Schriften ist eine Schrift
    // derselben Sammlungsdatei wie eine andere; jede Datei wurde einmal kopiert." The verb is
    // filled into the last part before joining, so its %1 cannot clash with those of the first
    // part.
    return (otherFaces == 1 ? QStringLiteral("1 der %1 Schriften ist eine Schrift derselben "
                                             "Sammlungsdatei wie eine andere")
                                  .arg(which)
                            : QStringLiteral("%1 der %2 Schriften sind Schriften derselben "
                                             "Sammlungsdatei wie eine andere")
                                  .arg(otherFaces)
                                  .arg(which)) +
           QStringLiteral("; jede Datei wurde einmal %1.").arg(verb);
}
