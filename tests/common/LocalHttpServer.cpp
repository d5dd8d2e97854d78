/*
 * Accepts connections on a free loopback port, gathers bytes per socket until a request's header
 * is complete, and writes one reply before closing. onConnection() ties every new socket to
 * onData(), which records the request and asks the handler, or without one the route table, for
 * the response. All of this runs from signals, so nothing is answered unless the event loop of the
 * server's thread is running.
 */
#include "LocalHttpServer.h"

#include <QHostAddress>

namespace gmtest {

TLocalHttpServer::TLocalHttpServer() {
    FServer.listen(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, [this] { onConnection(); });
}

TLocalHttpServer::~TLocalHttpServer() {
    // Aborting here ends open connections, silent ones included, while FPending still exists for
    // the disconnected handler; sockets already deleted read as null.
    for (const QPointer<QTcpSocket>& s : std::as_const(FSockets))
        if (s)
            s->abort();
}

QByteArray TLocalHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + QByteArray::number(port()) + "/";
}

void TLocalHttpServer::route(const QByteArray& path, const THttpResponse& response) {
    FRoutes.insert(path, response);
}

void TLocalHttpServer::onConnection() {
    while (QTcpSocket* socket = FServer.nextPendingConnection()) {
        ++FConnections;
        socket->setParent(this);
        FSockets << socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            FPending.remove(socket);
            socket->deleteLater();
        });
    }
}

void TLocalHttpServer::onData(QTcpSocket* socket) {
    // A header may arrive in several reads, so bytes collect here until the blank line is seen.
    QByteArray& buffer = FPending[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    THttpRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    FRequests << request;

    THttpResponse response;
    if (FHandler) {
        response = FHandler(request);
    } else {
        QByteArray path = request.target;
        const qsizetype q = path.indexOf('?');
        // The query is cut for the lookup only: /u?x=1 finds the route /u, while the recorded
        // target keeps it.
        if (q >= 0)
            path.truncate(q);
        response = FRoutes.value(path, THttpResponse::failure(404, "Not Found"));
    }
    if (response.neverAnswer)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " + response.reason +
                      "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                      "\r\nConnection: close\r\n";
    for (const auto& [name, value] : std::as_const(response.headers))
        head += name + ": " + value + "\r\n";
    socket->write(head + "\r\n");
    socket->write(response.body);
    // Closes after the queued bytes have been written, so the body is not cut off.
    socket->disconnectFromHost();
}

} // namespace gmtest
