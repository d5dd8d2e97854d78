#pragma once
// The top-level guard: an exception that would leave an event handler or the start-up is shown
// in a German error box and goes no further, so it never crosses Qt's event loop.
#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// German text for the exception that is being handled (call inside a catch block).
QString currentExceptionText();

// Runs body. An exception is shown as an error box; the result is then fallback.
bool runGuarded(const std::function<bool()>& body, bool fallback = false);

// The application object of the window program: every event goes through the guard.
class TGuiApplication : public QApplication {
    Q_OBJECT
public:
    TGuiApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
