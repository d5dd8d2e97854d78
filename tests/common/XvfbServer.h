#pragma once
// A private X server for tests that need a real display (clipboard across processes, drags).
// Xvfb picks a free display number itself and reports it when it is ready (-displayfd), so two
// test programs running at once never share a server.
#include <QProcess>
#include <QString>

namespace gmtest {

class TXvfbServer {
public:
    TXvfbServer() = default;
    ~TXvfbServer();
    TXvfbServer(const TXvfbServer&) = delete;
    TXvfbServer& operator=(const TXvfbServer&) = delete;

    // Starts Xvfb and waits until it accepts clients; false with the reason when Xvfb is
    // missing or did not start.
    bool start(QString* why = nullptr);
    // ":N" of the running server.
    QString display() const { return m_display; }
    // The system environment with DISPLAY set and Qt on its X11 platform.
    QProcessEnvironment environment() const;

private:
    QProcess m_process;
    QString m_display;
};

} // namespace gmtest
