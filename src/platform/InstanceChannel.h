#pragma once
// One window per user: a second start hands the files it was given to the window that runs
// already, over a local socket in the user's runtime folder, and ends. The socket answers only
// processes of the same user (the runtime folder is the user's own, and every peer's user id is
// checked); a socket left behind by a crashed window is taken over.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class TInstanceChannel : public QObject {
    Q_OBJECT
public:
    enum class Start {
        Listening, // no window ran: this process is the first and now takes hand-overs
        HandedOver // a running window took the files (and was asked to come to the front)
    };

    explicit TInstanceChannel(QObject* parent = nullptr);
    ~TInstanceChannel() override;

    // Hands paths (absolute, as the file system's bytes: names that are not valid UTF-8 arrive
    // unchanged, for the window to report) to a running window, or else starts listening. False
    // with a German text when neither worked (the caller then opens a window of its own).
    bool start(const QList<QByteArray>& paths, Start* result, QString* error);

    // A file argument as the file system's bytes, made absolute against the current folder
    // (not resolved: a link stays a link).
    static QByteArray absoluteArgument(const QByteArray& argument);

    // The socket's path: <runtime folder>/glyphmoor/instance (a test may set the runtime
    // folder through XDG_RUNTIME_DIR).
    static QString socketPath();

    // The message of one hand-over. Decoding is strict: a damaged or oversized message gives
    // false.
    static QByteArray encodeMessage(const QList<QByteArray>& paths);
    static bool decodeMessage(const QByteArray& message, QList<QByteArray>* paths);
    // From a message's first bytes: its whole size, 0 while too few bytes have come to tell,
    // or -1 for bytes that are no message of ours (or announce more than the limit).
    static qsizetype messageSize(const QByteArray& start);

Q_SIGNALS:
    // Files a later start handed over (possibly none: then the window is only to be raised).
    void filesReceived(const QList<QByteArray>& paths);

private:
    bool handOver(const QByteArray& message, bool* noWindow, QString* error);
    bool listen(QString* error);
    void acceptConnection();
    void readFrom(QLocalSocket* socket);

    std::unique_ptr<QLockFile> m_lock;
    QHash<QLocalSocket*, QByteArray> m_buffers; // what each client sent so far
    QLocalServer* m_server = nullptr;
};
