#include "app/AppGuard.h"

#include "settings/CustomIniFile.h"
#include "ui/Messages.h"

#include <new>

QString currentExceptionText() {
    try {
        throw;
    } catch (const EZvIniError& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Nicht genügend Arbeitsspeicher für diesen Vorgang.");
    } catch (const std::exception& e) {
        const QString what = QString::fromUtf8(e.what());
        return what.isEmpty() ? QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.") : what;
    } catch (...) {
        return QStringLiteral("Ein unerwarteter Fehler ist aufgetreten.");
    }
}

bool runGuarded(const std::function<bool()>& body, bool fallback) {
    // A box shown by the guard runs its own event loop; an exception inside it is reported too,
    // but never by a second box on top of the first one.
    static int depth = 0;
    try {
        return body();
    } catch (...) {
        const QString text = currentExceptionText();
        if (depth == 0) {
            ++depth;
            try {
                Msg::error(text);
            } catch (...) {
            }
            --depth;
        }
    }
    return fallback;
}

TGuiApplication::TGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {
}

bool TGuiApplication::notify(QObject* receiver, QEvent* event) {
    return runGuarded([&] { return QApplication::notify(receiver, event); }, false);
}
