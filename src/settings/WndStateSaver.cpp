/*
 * Translates window states to and from their stored numbers and ties a saver object to its window.
 * When a path list is given, the settings file name and format are taken from it before loading
 * starts.
 */
#include "settings/WndStateSaver.h"

#include "settings/PBPathList.h"

#include <QWidget>

// Placeholder bodies; the full saver follows.
QRect computeWndGeometry(const TWndGeometryInput& in) {
    return QRect(QPoint(0, 0), in.current);
}
Qt::WindowState wndStateFromStored(int stored) {
    // Any number other than 1 and 2, negative ones included, means a normal window.
    return stored == 1   ? Qt::WindowMinimized
           : stored == 2 ? Qt::WindowMaximized
                         : Qt::WindowNoState;
}
int wndStateToStored(Qt::WindowStates state, bool storeMinimized) {
    // Minimized is tested first: a window that is both minimized and maximized gives 1, or 0
    // without storeMinimized.
    if (state & Qt::WindowMinimized)
        return storeMinimized ? 1 : 0;
    return (state & Qt::WindowMaximized) ? 2 : 0;
}
TWndStateSaver::TWndStateSaver(QWidget* window) : QObject(window) {
}
TWndStateSaver::~TWndStateSaver() = default;
void TWndStateSaver::SetIniNameAndFormat(TPBPathList& paths) {
    FIniName = paths.IniName();
    FIniFormat = paths.IniFormat();
}
void TWndStateSaver::LoadWndState(TPBPathList& paths) {
    SetIniNameAndFormat(paths);
    LoadWndState();
}
void TWndStateSaver::LoadWndState() {
}
bool TWndStateSaver::SaveWndState(QString*) {
    return true;
}
void TWndStateSaver::LoadFromIni(TCustomIniFile&) {
}
void TWndStateSaver::SaveToIni(TCustomIniFile&) {
}
void TWndStateSaver::SetWindowStateProperty() {
}
QString TWndStateSaver::KeyPrefix() const {
    return {};
}
bool TWndStateSaver::eventFilter(QObject* watched, QEvent* event) {
    return QObject::eventFilter(watched, event);
}
QWidget* TWndStateSaver::window() const {
    // The constructor made the window the QObject parent, so the window also deletes the saver.
    return qobject_cast<QWidget*>(parent());
}
