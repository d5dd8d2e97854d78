/*
 * Turns the proxy settings of the environment into a host and a port, words network and HTTP
 * failures in German, and runs an HTTP GET on a manager it borrows. An environment value is first
 * brought into list form and then taken apart again by ParseProxyList, so both sides must agree on
 * that form. A fetch goes from start through onReadyRead to onFinished, which settles on one
 * outcome and passes it to finish. Time-out, size cap and abort all end the reply early and so
 * take the same way out. The fetch does not look at the environment itself: its caller puts the
 * proxy into TFetchOptions.
 */
#include "services/ZvNet.h"

#include <QHash>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>

#include <algorithm>

void ParseProxyList(const QString& list, const QString& protocol, QString& server, int& port) {
    // Both outputs are reset first, so every early return below means "no proxy".
    server.clear();
    port = 0;
    if (list.isEmpty())
        return;
    QString text = list;
    const QString key = protocol + QLatin1Char('=');
    const qsizetype at = text.indexOf(key);
    // With "http=a:80;https=b:443" and "https" the key is found at 10, the rest is "b:443", and
    // the result is server "b", port 443.
    if (at >= 0) {
        text = text.mid(at + key.size());
        const qsizetype semi = text.indexOf(QLatin1Char(';'));
        if (semi >= 0)
            text.truncate(semi);
    }
    qsizetype colon = -1;
    // The first ":" of a bracketed IPv6 host lies inside the address, so the separator must be the
    // one directly after "]". "[::1]:3128" has "]" at 4 and the separator at 5; "[::1]" without a
    // port leaves the outputs empty.
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0 || text.indexOf(QLatin1Char(':'), close) != close + 1)
            return;
        colon = close + 1;
    } else {
        colon = text.indexOf(QLatin1Char(':'));
    }
    if (colon < 0)
        return;
    // The server keeps its brackets here; THttpFetch::start takes them off. It also stays set when
    // the port is not a number.
    server = text.left(colon);
    bool ok = false;
    port = text.mid(colon + 1).toInt(&ok);
    if (!ok)
        port = 0;
}

QString ProxyListFromEnvValue(const QString& value) {
    QString v = value.trimmed();
    if (v.isEmpty())
        return {};
    // Without a scheme QUrl would take the "host" of "host:3128" for the scheme.
    if (!v.contains(QLatin1String("://")))
        v.prepend(QLatin1String("http://"));
    const QUrl url(v, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QString host = url.host();
    // QUrl::host() returns an IPv6 address without brackets. They are put back so that
    // ParseProxyList can tell the address from the port.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http=%1:%2").arg(host).arg(url.port(1080));
}

QString ProxyListFromEnvironment() {
    QString value = qEnvironmentVariable("http_proxy");
    // The test is for "set", not for "not empty": an empty http_proxy switches the proxy off and
    // does not fall through to HTTP_PROXY.
    if (!qEnvironmentVariableIsSet("http_proxy"))
        value = qEnvironmentVariable("HTTP_PROXY");
    return ProxyListFromEnvValue(value);
}

void GetProxyServer(const QString& protocol, QString& server, int& port) {
    ParseProxyList(ProxyListFromEnvironment(), protocol, server, port);
}

// Compares whole domain labels without regard to case: the entry "example.org" matches
// "example.org" and "a.example.org" but not "myexample.org". Entries lose their brackets before
// the comparison, so an IPv6 host has to be passed without them.
bool NoProxyMatches(const QString& host, const QString& noProxyList) {
    const QString h = host.toLower();
    const QStringList entries = noProxyList.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString e : entries) {
        e = e.trimmed().toLower();
        if (e == QLatin1String("*"))
            return true;
        // Dropping the leading dot makes ".example.org" cover "example.org" itself as well as its
        // subdomains.
        if (e.startsWith(QLatin1Char('.')))
            e.remove(0, 1);
        if (e.startsWith(QLatin1Char('[')) && e.endsWith(QLatin1Char(']')))
            e = e.mid(1, e.size() - 2);
        // An entry of blanks or a lone "." is empty by now. Without the check it would match an
        // empty host or one that ends with a dot.
        if (!e.isEmpty() && (h == e || h.endsWith(QLatin1Char('.') + e)))
            return true;
    }
    return false;
}

QString NoProxyFromEnvironment() {
    // Follows the rule of http_proxy: a lower-case variable that is set but empty still wins.
    return qEnvironmentVariableIsSet("no_proxy") ? qEnvironmentVariable("no_proxy")
                                                 : qEnvironmentVariable("NO_PROXY");
}

QString NetworkErrorText(QNetworkReply::NetworkError error, const QString& host,
                         int timeoutSeconds) {
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Der Server \"%1\" wurde nicht gefunden. Bitte prüfen Sie die "
                              "Internetverbindung.")
            .arg(host);
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Der Server \"%1\" hat die Verbindung abgelehnt.").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Der Server \"%1\" hat die Verbindung vorzeitig beendet.").arg(host);
    case QNetworkReply::TimeoutError:
    // Qt reports a reply ended by abort() with this code, so it shares the text of the time-out.
    case QNetworkReply::OperationCanceledError:
        // The two-argument arg() fills both places in one pass, so a "%2" within the host name
        // would not be replaced.
        return QStringLiteral("Der Server \"%1\" hat nicht innerhalb von %2 geantwortet.")
            .arg(host, timeoutSeconds == 1 ? QStringLiteral("einer Sekunde")
                                           : QStringLiteral("%1 Sekunden").arg(timeoutSeconds));
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Die sichere Verbindung (TLS) zum Server \"%1\" ist fehlgeschlagen.")
            .arg(host);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Der Proxy-Server ist nicht erreichbar. Bitte prüfen Sie die "
                              "Proxy-Einstellung (http_proxy).");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Der Proxy-Server verlangt eine Anmeldung.");
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("Der Server hat auf eine unzulässige Adresse weitergeleitet.");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("Der Server hat zu oft weitergeleitet.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("Keine Netzwerkverbindung.");
    default:
        return QStringLiteral("Die Anfrage an den Server \"%1\" ist fehlgeschlagen (Fehler %2).")
            .arg(host)
            .arg(int(error));
    }
}

QString HttpStatusText(int status, const QString& reason) {
    // The usual English reason phrases (as servers send them) in German; a text of the
    // server's own is shown as it came.
    static const QHash<QString, QString> german = {
        {"bad request", "Ungültige Anfrage"},
        {"unauthorized", "Anmeldung erforderlich"},
        {"forbidden", "Zugriff verweigert"},
        {"not found", "Nicht gefunden"},
        {"file not found", "Datei nicht gefunden"},
        {"method not allowed", "Methode nicht erlaubt"},
        {"not acceptable", "Nicht annehmbar"},
        {"proxy authentication required", "Anmeldung am Proxy erforderlich"},
        {"request timeout", "Zeitüberschreitung der Anfrage"},
        {"request time-out", "Zeitüberschreitung der Anfrage"},
        {"gone", "Nicht mehr vorhanden"},
        {"too many requests", "Zu viele Anfragen"},
        {"internal server error", "Interner Serverfehler"},
        {"not implemented", "Nicht unterstützt"},
        {"bad gateway", "Fehlerhaftes Gateway"},
        {"service unavailable", "Dienst nicht verfügbar"},
        {"service temporarily unavailable", "Dienst vorübergehend nicht verfügbar"},
        {"gateway timeout", "Zeitüberschreitung am Gateway"},
        {"gateway time-out", "Zeitüberschreitung am Gateway"},
        {"moved permanently", "Dauerhaft verschoben"},
        {"found", "Gefunden"},
        {"see other", "Siehe andere Adresse"},
        {"temporary redirect", "Vorübergehend umgeleitet"},
        {"permanent redirect", "Dauerhaft umgeleitet"},
        {"ok", "OK"},
    };
    QString text = QStringLiteral("Der Server meldet den HTTP-Status %1").arg(status);
    const QString phrase = reason.trimmed();
    // The phrase may be empty, as HTTP/2 sends none; the text then ends after the number. Status
    // 404 with "Not Found" gives "... HTTP-Status 404 (Nicht gefunden).".
    if (!phrase.isEmpty())
        text += QStringLiteral(" (%1)").arg(german.value(phrase.toLower(), phrase));
    return text + QLatin1Char('.');
}

// The manager is kept by reference and must outlive this object.
THttpFetch::THttpFetch(QNetworkAccessManager& manager, QObject* parent)
    : QObject(parent), FManager(manager) {
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // Set before abort(), because abort() can run onFinished before it returns, and onFinished
        // reads the flag to tell a time-out from another cancel.
        FTimedOut = true;
        if (FReply)
            FReply->abort();
    });
}

THttpFetch::~THttpFetch() {
    FDone = true;
    if (FReply) {
        // Disconnected before abort(), so that the finished signal of the reply cannot call into
        // an object that is being destroyed.
        FReply->disconnect(this);
        FReply->abort();
        FReply->deleteLater();
    }
}

// Resets the result and both flags, so the object can be used again once finished() has come.
void THttpFetch::start(const QUrl& url, const TFetchOptions& options) {
    FOptions = options;
    FResult = {};
    FTimedOut = false;
    FDone = false;
    FHost = url.host();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        TFetchResult r;
        r.errorText = QStringLiteral("Die Adresse \"%1\" ist keine gültige http- oder "
                                     "https-Adresse.")
                          .arg(url.toString());
        // Deferred so that a caller who connects right after start() still gets the signal. The
        // result is captured by value because r is gone by then, and with this as context the call
        // is dropped if the object dies first.
        QTimer::singleShot(0, this, [this, r] { finish(r); });
        return;
    }
    if (options.proxyServer.isEmpty()) {
        // The proxy is set on the manager, not on the request, so it also applies to whatever else
        // is sent through that manager afterwards.
        FManager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else {
        QString host = options.proxyServer;
        // QNetworkProxy takes the bare address: "[::1]" becomes "::1".
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        FManager.setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(options.proxyPort)));
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // Keeps a cache installed on the manager from answering instead of the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    if (!options.userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, options.userAgent);
    FReply = FManager.get(request);
    // Qt's own buffer stays small; the cap is counted on what is read.
    FReply->setReadBufferSize(64 * 1024);
    connect(FReply, &QNetworkReply::readyRead, this, &THttpFetch::onReadyRead);
    connect(FReply, &QNetworkReply::finished, this, &THttpFetch::onFinished);
    // A limit of 0 or less becomes 1 ms. Arriving data does not restart the timer, so a slow but
    // steady answer runs into it too.
    FTimer.start(std::max(1, options.timeoutMs));
}

// The result still comes through onFinished. With no reply under way this does nothing; in
// particular it does not hold back the queued refusal of a bad address.
void THttpFetch::abort() {
    if (FReply)
        FReply->abort();
}

void THttpFetch::onReadyRead() {
    if (FReply)
        takeBytes(FReply);
}

void THttpFetch::takeBytes(QNetworkReply* reply) {
    while (!FResult.truncated && reply->bytesAvailable() > 0) {
        // One byte more than fits is requested, to tell an answer of exactly maxBytes from a
        // longer one. With a cap of 10 and 8 bytes held, up to 3 are read; reaching 11 cuts the
        // body to 10 and marks it.
        const qint64 room = FOptions.maxBytes - FResult.body.size();
        FResult.body += reply->read(std::max<qint64>(0, room) + 1);
        if (FResult.body.size() > FOptions.maxBytes) {
            FResult.body.truncate(FOptions.maxBytes);
            // Must be set before abort(): onFinished can run inside that call, and the flag both
            // ends its own takeBytes loop and makes the cut answer count as a success.
            FResult.truncated = true;
            reply->abort();
        }
    }
}

void THttpFetch::onFinished() {
    if (!FReply)
        return;
    QNetworkReply* reply = FReply;
    // Cleared first, so a repeated signal or a call to abort() finds nothing to do. The reply is
    // deleted later because this code runs inside its signal.
    FReply = nullptr;
    reply->deleteLater();
    FTimer.stop();
    // Fetches what is still in the reply's buffer; after a cut it does nothing.
    takeBytes(reply);
    TFetchResult r = FResult;
    r.finalUrl = reply->url();
    // Stays 0 when no HTTP answer arrived, which the choice below relies on.
    r.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Rounded up for the text: 1500 ms gives 2 seconds, 200 ms gives 1.
    const int seconds = std::max(1, (FOptions.timeoutMs + 999) / 1000);
    const QString scheme = r.finalUrl.scheme().toLower();
    const bool webScheme = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool statusOk = r.httpStatus >= 200 && r.httpStatus < 300;
    const QNetworkReply::NetworkError error = reply->error();
    const bool redirectRefused = error == QNetworkReply::InsecureRedirectError ||
                                 error == QNetworkReply::TooManyRedirectsError ||
                                 error == QNetworkReply::ProtocolUnknownError;
    // The order of the cases matters. The time-out comes first because its abort() would otherwise
    // show up as a plain cancel; a body that had already reached the cap still counts.
    if (FTimedOut && !r.truncated) {
        r.errorText = NetworkErrorText(QNetworkReply::TimeoutError, FHost, seconds);
    } else if (redirectRefused || !webScheme) {
        r.errorText = NetworkErrorText(
            redirectRefused ? error : QNetworkReply::InsecureRedirectError, FHost, seconds);
    } else if (r.httpStatus != 0 && !statusOk) {
        // Qt also sets an error for statuses such as 404, but the status and its phrase say more
        // than the general text.
        r.errorText = HttpStatusText(
            r.httpStatus, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (r.truncated || (error == QNetworkReply::NoError && statusOk)) {
        // A cut answer carries the cancel error of its own abort(), so it is accepted without
        // asking for NoError.
        r.ok = true;
    } else {
        r.errorText = NetworkErrorText(error, FHost, seconds);
    }
    // An error page or a partial answer is not handed out as content; status and final address
    // stay filled in.
    if (!r.ok)
        r.body.clear();
    finish(r);
}

void THttpFetch::finish(TFetchResult result) {
    if (FDone)
        return;
    // Set before the signal: a slot may call start() again, which clears the flag, and setting it
    // afterwards would swallow the result of that new fetch.
    FDone = true;
    Q_EMIT finished(result);
}
