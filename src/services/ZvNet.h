#pragma once
// Network helpers of the update check: the proxy the environment names, and one HTTP GET with a
// time-out, a size cap and safe redirects whose failures come back as German texts.
#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

// The proxy list in the classic form ("http=host:port;https=host:port") read for a protocol:
// what follows "protocol=" up to the next ";" (the whole list when it names no protocol), split
// at the first ":" into host and port (a bracketed IPv6 host is kept whole). No ":" or an empty
// list: empty server and port 0; a port that is not a number: 0.
void ParseProxyList(const QString& list, const QString& protocol, QString& server, int& port);
// An environment proxy value ("http://user:pw@host:3128/", "host:3128", "[::1]:3128") in list
// form ("http=host:3128"): scheme, credentials and path stripped, port 1080 when none is given
// (as curl does). Empty for an empty or unreadable value.
QString ProxyListFromEnvValue(const QString& value);
// The list form of $http_proxy (or $HTTP_PROXY when that is unset).
QString ProxyListFromEnvironment();
// The proxy for a protocol ("http"): server empty = no proxy.
void GetProxyServer(const QString& protocol, QString& server, int& port);
// Whether host is excluded from the proxy by a no_proxy list ("localhost,.example.org", "*").
bool NoProxyMatches(const QString& host, const QString& noProxyList);
// $no_proxy (or $NO_PROXY).
QString NoProxyFromEnvironment();

// German text of a network failure. host names the server, timeoutSeconds the limit.
QString NetworkErrorText(QNetworkReply::NetworkError error, const QString& host,
                         int timeoutSeconds);
// German text of an HTTP status that is not a success.
QString HttpStatusText(int status, const QString& reason);

struct TFetchOptions {
    int timeoutMs = 10000;        // for the whole request, from start to the last byte
    qint64 maxBytes = 256 * 1024; // the answer is cut here
    QString proxyServer;          // empty: explicitly no proxy
    int proxyPort = 0;
    QString userAgent;
};

struct TFetchResult {
    bool ok = false;
    QByteArray body;
    bool truncated = false; // the answer was longer than maxBytes and was cut there
    int httpStatus = 0;
    QString errorText; // German, when !ok
    QUrl finalUrl;     // after redirects
};

// One GET. Redirects follow Qt's no-less-safe policy (never https to http, never to another
// scheme); only http and https addresses are asked. finished() comes exactly once, also for an
// address refused at once (then on the next turn of the event loop).
class THttpFetch : public QObject {
    Q_OBJECT
public:
    THttpFetch(QNetworkAccessManager& manager, QObject* parent = nullptr);
    ~THttpFetch() override;

    void start(const QUrl& url, const TFetchOptions& options);
    void abort();

Q_SIGNALS:
    void finished(const TFetchResult& result);

private:
    void onReadyRead();
    void takeBytes(QNetworkReply* reply);
    void onFinished();
    void finish(TFetchResult result);

    QNetworkAccessManager& FManager;
    QPointer<QNetworkReply> FReply;
    QTimer FTimer;
    TFetchOptions FOptions;
    TFetchResult FResult;
    QString FHost;
    bool FTimedOut = false;
    bool FDone = false;
};
