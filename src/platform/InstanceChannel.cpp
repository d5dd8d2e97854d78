/*
 * Lets a second start pass its file names to the window already running, over a local socket.
 * start() takes a lock file, tries handOver(), and calls listen() only if no window was found, so
 * one process ends up as the receiver. On that side acceptConnection() takes each client,
 * readFrom() collects its bytes in m_buffers until messageSize() says the message is complete, and
 * decodeMessage() unpacks it. The receiver then answers and emits filesReceived. Both ends check
 * that the other runs as the same user.
 */
#include "platform/InstanceChannel.h"

#include "platform/OwnFiles.h"

#include <QAbstractSocket>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 20 bytes long; encoding, size check and decoding all take their offsets from its size.
const QByteArray kMagic = QByteArrayLiteral("GLYPHMOOR-OEFFNEN 1\n");
const QByteArray kAnswer = QByteArrayLiteral("OK\n");
// A hand-over of 10,000 long paths fits many times; anything larger is not ours.
constexpr qsizetype kMaxMessage = 64 * 1024 * 1024;
// Applies to one name; a longer one makes decodeMessage() refuse the whole message.
constexpr quint32 kMaxPath = 64 * 1024;
constexpr int kConnectMs = 1000;
// Limits each single wait for writing or for the answer, not their sum.
constexpr int kAnswerMs = 5000;
constexpr int kReadMs = 10000;

// Whether the peer of a connected local socket runs as this process's user.
bool peerIsThisUser(qintptr descriptor) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies these credentials, so they do not depend on anything the peer sends.
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

// The folder of the socket, created private when missing; false when something else is there.
bool ensurePrivateFolder(const QString& folder, QString* error) {
    // The result is not needed, as the lstat below decides. lstat does not follow links, so a
    // symbolic link in the folder's place is refused even when it points to a folder of the user.
    QDir().mkpath(folder);
    struct stat st {};
    const QByteArray name = QFile::encodeName(folder);
    if (lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        *error = QStringLiteral("Der Ordner \"%1\" für die Verbindung zum laufenden Glyphmoor "
                                "fehlt oder gehört nicht Ihnen.")
                     .arg(folder);
        return false;
    }
    // Any right for group or others is removed: 0755 & 0077 is 0055, so the folder is set to 0700.
    if ((st.st_mode & 0077) != 0)
        chmod(name.constData(), 0700);
    return true;
}

// Qt's socket errors in German (its own texts are English).
QString socketErrorText(QAbstractSocket::SocketError e) {
    // QLocalSocket's error values equal those of QAbstractSocket, which is why handOver() can cast
    // its error for this function.
    switch (e) {
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("keine Berechtigung");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("zu wenig Systemressourcen");
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("der Name ist schon belegt");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("der Pfad ist ungültig oder zu lang");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Zeitüberschreitung");
    default:
        return QStringLiteral("Verbindungsfehler %1").arg(int(e));
    }
}

} // namespace

TInstanceChannel::TInstanceChannel(QObject* parent) : QObject(parent) {
}

TInstanceChannel::~TInstanceChannel() {
    // Null unless listen() succeeded, for example after a hand-over.
    if (m_server)
        m_server->close(); // removes the socket file
}

QString TInstanceChannel::socketPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/glyphmoor/instance");
}

// Resolved by the sender, since the running window may have another current folder: "a.ttf"
// started in "/home/x" becomes "/home/x/a.ttf". Working in bytes keeps file names that are not
// valid in the locale's encoding.
QByteArray TInstanceChannel::absoluteArgument(const QByteArray& argument) {
    if (argument.startsWith('/'))
        return argument;
    QByteArray folder = QFile::encodeName(QDir::currentPath());
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + argument;
}

QByteArray TInstanceChannel::encodeMessage(const QList<QByteArray>& paths) {
    // The magic, the size of the rest, the number of names, then each name with its size: the
    // window knows from the first bytes how much is to come.
    QByteArray body;
    // Big-endian 32-bit numbers, read back the same way by messageSize() and decodeMessage().
    auto putNumber = [](QByteArray& to, quint32 n) {
        const quint32 big = qToBigEndian(n);
        to.append(reinterpret_cast<const char*>(&big), sizeof big);
    };
    putNumber(body, static_cast<quint32>(paths.size()));
    for (const QByteArray& bytes : paths) {
        putNumber(body, static_cast<quint32>(bytes.size()));
        body += bytes;
    }
    QByteArray message = kMagic;
    // The size covers the count and the names but not the header. One path "/a" gives a body of 4
    // + 4 + 2 = 10 bytes and a message of 20 + 4 + 10 = 34.
    putNumber(message, static_cast<quint32>(body.size()));
    return message + body;
}

// Returns the full size of the message that begins with start, 0 while too little has arrived to
// tell, and -1 if it cannot be one of ours.
qsizetype TInstanceChannel::messageSize(const QByteArray& start) {
    const qsizetype header = kMagic.size() + 4;
    // A wrong sender is noticed early: "GLY" may still become the magic and gives 0, "GET" gives
    // -1 at once.
    if (start.size() < header)
        return start.startsWith(kMagic.left(start.size())) ? 0 : -1;
    if (!start.startsWith(kMagic))
        return -1;
    const quint32 body = qFromBigEndian<quint32>(start.constData() + kMagic.size());
    // The header is subtracted first, so that the whole message, not just its body, stays within
    // kMaxMessage.
    if (body > kMaxMessage - header)
        return -1;
    return header + body;
}

// All or nothing: names are gathered in result and handed out only once the last byte is accounted
// for. On failure paths is empty.
bool TInstanceChannel::decodeMessage(const QByteArray& message, QList<QByteArray>* paths) {
    paths->clear();
    if (message.size() > kMaxMessage || messageSize(message) != message.size())
        return false;
    qsizetype at = kMagic.size() + 4;
    auto takeNumber = [&](quint32* n) {
        if (message.size() - at < 4)
            return false;
        *n = qFromBigEndian<quint32>(message.constData() + at);
        at += 4;
        return true;
    };
    quint32 count = 0;
    // Each name takes at least the 4 bytes of its size, so a count above a quarter of the
    // remaining bytes is impossible. This keeps reserve() below from allocating for an invented
    // number.
    if (!takeNumber(&count) || count > (message.size() - at) / 4)
        return false;
    QList<QByteArray> result;
    result.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint32 len = 0;
        if (!takeNumber(&len) || len > kMaxPath || len > message.size() - at)
            return false;
        const QByteArray bytes = message.mid(at, len);
        at += len;
        // A file name on this platform can be neither empty nor contain a zero byte.
        if (bytes.isEmpty() || bytes.contains('\0'))
            return false;
        result << bytes;
    }
    // Bytes left over after the last name mean that count and body size disagree.
    if (at != message.size())
        return false;
    *paths = result;
    return true;
}

// True means that result is set. On false, error says why, and this process neither listens nor
// has had its files accepted.
bool TInstanceChannel::start(const QList<QByteArray>& paths, Start* result, QString* error) {
    const QString path = socketPath();
    if (!ensurePrivateFolder(QFileInfo(path).absolutePath(), error))
        return false;
    // A link, FIFO or device in the lock file's place is left alone: QLockFile would read it
    // (endlessly, or waiting for a writer) and remove it as a stale lock.
    QString placeProblem;
    if (!OwnFiles::checkPlace(path + QStringLiteral(".lock"), &placeProblem)) {
        *error = QStringLiteral("Die Sperrdatei \"%1\" kann nicht verwendet werden: %2. Bitte "
                                "entfernen Sie sie.")
                     .arg(path + QStringLiteral(".lock"), placeProblem);
        return false;
    }
    // Two starts at the same moment: one decides after the other.
    m_lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(10000);
    if (!m_lock->tryLock(3000)) {
        *error = QStringLiteral("Ein anderes Glyphmoor startet gerade und hält die Sperrdatei "
                                "\"%1\".")
                     .arg(m_lock->fileName());
        m_lock.reset();
        return false;
    }
    bool noWindow = false;
    const bool handed = handOver(encodeMessage(paths), &noWindow, error);
    // If handOver() fails while a window exists, neither branch below is taken: ok stays false and
    // its error text is passed on.
    bool ok = handed;
    if (handed)
        *result = Start::HandedOver;
    else if (noWindow) {
        ok = listen(error);
        if (ok)
            *result = Start::Listening;
    }
    // Held until the socket listens or the hand-over is over, so a start that waited for the lock
    // finds the new window when it connects.
    m_lock->unlock();
    m_lock.reset();
    return ok;
}

// Sends the message and waits for the answer. noWindow tells the caller that it may listen itself;
// error is not set in that case.
bool TInstanceChannel::handOver(const QByteArray& message, bool* noWindow, QString* error) {
    *noWindow = false;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kConnectMs)) {
        const auto e = socket.error();
        // Nobody listens (no socket, or one a crashed window left behind).
        if (e == QLocalSocket::ServerNotFoundError || e == QLocalSocket::ConnectionRefusedError ||
            e == QLocalSocket::SocketTimeoutError) {
            *noWindow = true;
            return false;
        }
        *error = QStringLiteral("Das laufende Glyphmoor ist nicht erreichbar (%1).")
                     .arg(socketErrorText(QAbstractSocket::SocketError(int(e))));
        return false;
    }
    // Checked before the first byte is written, so the file names do not reach a process of
    // another user.
    if (!peerIsThisUser(socket.socketDescriptor())) {
        *error = QStringLiteral("Die Verbindung \"%1\" gehört einem anderen Benutzer.")
                     .arg(socketPath());
        return false;
    }
    socket.write(message);
    // Giving up here reports nothing by itself; the missing answer below turns it into an error.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kAnswerMs))
            break;
    QByteArray answer;
    // The answer may come in pieces, so reading goes on until its length is reached or a wait
    // fails.
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(kAnswerMs))
        answer += socket.readAll();
    if (answer != kAnswer) {
        *error = QStringLiteral("Das laufende Glyphmoor hat die Dateien nicht angenommen.");
        return false;
    }
    return true;
}

bool TInstanceChannel::listen(QString* error) {
    m_server = new QLocalServer(this);
    // Has to be set before listen(), which creates the socket file with these rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath();
    if (!m_server->listen(path)) {
        // Nobody answered on it (checked under the lock): a crashed window's socket.
        QLocalServer::removeServer(path);
        if (!m_server->listen(path)) {
            *error = QStringLiteral("Glyphmoor kann die Verbindung \"%1\" nicht anlegen (%2).")
                         .arg(path, socketErrorText(m_server->serverError()));
            m_server->deleteLater();
            // Reset so that the destructor does not touch the server that is about to be deleted.
            m_server = nullptr;
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &TInstanceChannel::acceptConnection);
    return true;
}

void TInstanceChannel::acceptConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The lambda uses the pointer only as a key; when destroyed is emitted, the object is no
        // longer a QLocalSocket.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A client that stops sending is dropped; the window never waits for it.
        QPointer<QLocalSocket> guarded(socket);
        // The limit runs from the accept and not from the last bytes: a hand-over has 10 seconds
        // in all. With the socket as context, the timer ends with it.
        QTimer::singleShot(kReadMs, socket, [guarded] {
            if (guarded)
                guarded->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Bytes that arrived before readyRead was connected would give no further signal, so they
        // are fetched here.
        readFrom(socket);
    }
}

// Called for each arrival; a message may come in many parts, which add up in the socket's buffer.
void TInstanceChannel::readFrom(QLocalSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype size = messageSize(buffer);
    if (size < 0 || (size > 0 && buffer.size() > size)) {
        socket->abort(); // not ours, or more than it announced
        return;
    }
    if (size == 0 || buffer.size() < size)
        return; // more to come (the time limit ends a client that stops sending)
    QList<QByteArray> paths;
    const bool whole = decodeMessage(buffer, &paths);
    // The buffer reference is invalid from here on; paths no longer needs it.
    m_buffers.remove(socket);
    if (!whole) {
        socket->abort();
        return;
    }
    // The answer is sent only after the message was decoded in full, so "OK" tells the sender that
    // each name arrived.
    socket->write(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    // Comes last, so that the answer is on its way before the receivers start to load the files.
    Q_EMIT filesReceived(paths);
}
