#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of network code: answers by path from a table or
// a handler, records every request, and can accept a connection and never answer. Serves on the
// GUI thread, so it answers while the code under test waits in an event loop.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <utility>

namespace gmtest {

struct THttpRequest {
    QByteArray method;
    QByteArray target; // as sent: "/updates.txt", or "http://host:port/..." through a proxy
    QHash<QByteArray, QByteArray> headers; // names in lower case
};

struct THttpResponse {
    int status = 200;
    QByteArray reason = "OK";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool neverAnswer = false; // accept, read the request, then stay silent

    static THttpResponse ok(const QByteArray& body) { return {200, "OK", {}, body, false}; }
    static THttpResponse redirect(const QByteArray& location) {
        return {302, "Found", {{"Location", location}}, {}, false};
    }
    static THttpResponse failure(int code, const QByteArray& reason) {
        return {code, reason, {}, reason, false};
    }
    static THttpResponse silent() { return {200, "OK", {}, {}, true}; }
};

class TLocalHttpServer : public QObject {
public:
    using Handler = std::function<THttpResponse(const THttpRequest&)>;

    TLocalHttpServer();
    ~TLocalHttpServer() override;

    quint16 port() const { return FServer.serverPort(); }
    // "http://127.0.0.1:<port>/"
    QByteArray baseUrl() const;

    // Answers for a path (without query); unknown paths get 404.
    void route(const QByteArray& path, const THttpResponse& response);
    // Answers every request (routes are not looked at).
    void setHandler(Handler handler) { FHandler = std::move(handler); }

    const QList<THttpRequest>& requests() const { return FRequests; }
    int connections() const { return FConnections; }

private:
    void onConnection();
    void onData(QTcpSocket* socket);

    QTcpServer FServer;
    QHash<QByteArray, THttpResponse> FRoutes;
    Handler FHandler;
    QList<THttpRequest> FRequests;
    QHash<QTcpSocket*, QByteArray> FPending;
    QList<QPointer<QTcpSocket>> FSockets;
    int FConnections = 0;
};

} // namespace gmtest
