#include "ui/Messages.h"

#include <QApplication>
#include <QMessageBox>

namespace Msg {
namespace {

Hook& hook() {
    static Hook h;
    return h;
}

QString title() {
    return QStringLiteral("Tavelin Glyphmoor");
}

QWidget* owner(QWidget* parent) {
    return parent ? parent : QApplication::activeWindow();
}

bool show(Kind kind, const QString& text, QWidget* parent) {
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

} // namespace Msg
