/*
 * Runs an update check as a chain of steps on the GUI thread: read the stored values, decide,
 * fetch the version file, evaluate it on a worker thread, record the check and deliver the answer.
 * CheckForUpdatesAsync starts the chain, and may answer before it returns; fetchDone and checkDone
 * carry on once a request has ended. Execute and the waiting CheckForUpdates are both built on it.
 * The steps share state through the registry key, so each saves its changes before handing control
 * on. FManualRuns lets a pending automatic run notice that the user has opened the assistant.
 */
#include "services/ZVOnlineUpdate.h"

#include "platform/Registry.h"
#include "services/OnlineUpdateDlg.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A failed save is reported to the user but does not stop the caller, so the check still gives its
// answer.
void saveOrReport(Registry::UserRegistry& reg, QWidget* parent) {
    if (!reg.modified())
        return;
    QString error;
    if (!reg.save(&error))
        Msg::error(error, parent);
}

} // namespace

TZVOnlineUpdate::TZVOnlineUpdate(const TUpdateIdentity& identity, QObject* parent)
    : QObject(parent), FIdentity(identity) {
}

TZVOnlineUpdate::~TZVOnlineUpdate() = default;

QString TZVOnlineUpdate::registryKey() const {
    return QStringLiteral("Software/Tavelin/Common/%1/UpdateCheck").arg(FIdentity.code);
}

void TZVOnlineUpdate::CheckForUpdatesAsync(bool checkAlways, QObject* context, TDone done) {
    const QString key = registryKey();
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    Registry::UserRegistry reg;

    // firstCheck keeps the value read, so in the run that first writes FirstCheck it stays invalid
    // and WishDue cannot offer the invitation. An unreadable stored day is replaced by today too,
    // which starts the 112 days again.
    const QDate firstCheck = ReadStoredDate(reg.readString(key, QStringLiteral("FirstCheck"), {}));
    if (!firstCheck.isValid())
        reg.setValue(key, QStringLiteral("FirstCheck"), StoredDateText(today));

    TShowDlg result = TShowDlg::sdNone;
    // A missing or unknown name counts as four weeks, that is 28 days.
    const TAutoUpdateInterval interval = StrToAutoUpdateInterval(
        reg.readString(key, QStringLiteral("Interval"), {}), TAutoUpdateInterval::aai4Weeks);
    const QDateTime lastCheck =
        ReadStoredDateTime(reg.readString(key, QStringLiteral("LastCheck"), {}));
    const TCheckDecision decision = DecideCheck(checkAlways, interval, lastCheck, now);
    if (decision.firstRun) {
        // The first automatic run opens the dialog, asking the user to start a check.
        result = TShowDlg::sdUpdate;
        // Stored at once, so the next start is no longer a first run, even if the user closes the
        // dialog without checking.
        reg.setValue(key, QStringLiteral("LastCheck"), StoredDateTimeText(now));
    }
    const int lastMsgID = ReadStoredInt(reg.readString(key, QStringLiteral("LastMsgID"), {}), 0);

    // A QPointer is null both when no context was given and when the context has been destroyed.
    // hasContext tells the two apart: without a context done is called regardless, with a
    // destroyed one it is dropped.
    const QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    auto answer = [guard, hasContext, done](const TCheckAnswer& a) {
        if (done && (!hasContext || guard))
            done(a);
    };

    if (!decision.check) {
        const bool wishShown = reg.readString(key, QStringLiteral("WishShown"),
                                              QStringLiteral("0")) == QLatin1String("1");
        // Without a feedback form there is nothing to offer, and the offer stays open.
        if (wishHandler && WishDue(false, firstCheck, today, wishShown)) {
            // Marked as shown before the answer goes out, so the invitation is offered only once.
            reg.setValue(key, QStringLiteral("WishShown"), QStringLiteral("1"));
            result = TShowDlg::sdWish;
        }
        // Saved before answering, because done may open the dialog, which reads the same key
        // through its own UserRegistry.
        saveOrReport(reg, dialogParent);
        answer({result, QString(), lastMsgID});
        return;
    }

    // While TavelinURLs is true, each check that gets this far overwrites these three addresses
    // from the stored server; false keeps what the owner has set. UrlOtherProducts is left alone
    // in both cases.
    if (TavelinURLs) {
        const TUpdateUrls urls = StandardUpdateUrls(reg.readString(
            key, QStringLiteral("Server"), QString::fromLatin1(kDefaultUpdateServer)));
        UrlVersionFile = urls.versionFile;
        UrlProgDownload = urls.download;
        UrlProgChanges = urls.changes;
    }
    const QString versionFile = UrlVersionFile;
    if (versionFile.isEmpty()) {
        // A missing address counts as a check made, so automatic runs come back to it only after
        // the interval.
        reg.setValue(key, QStringLiteral("LastCheck"), StoredDateTimeText(now));
        saveOrReport(reg, dialogParent);
        answer({result,
                UpdateErrorMessage(QStringLiteral("Versionsdatei-URL nicht angegeben. Wenden Sie "
                                                  "sich an den Hersteller."),
                                   debug, versionFile),
                lastMsgID});
        return;
    }
    saveOrReport(reg, dialogParent);

    TFetchOptions options;
    options.timeoutMs = timeoutMs;
    options.maxBytes = maxAnswerBytes;
    options.userAgent = FIdentity.name + QLatin1Char('/') + FIdentity.version;
    // The proxy is looked up first and dropped again for a host on the environment's exception
    // list; in the reverse order the lookup could fill it in again.
    GetProxyServer(QStringLiteral("http"), options.proxyServer, options.proxyPort);
    if (NoProxyMatches(QUrl(versionFile).host(), NoProxyFromEnvironment()))
        options.proxyServer.clear();
    // What the answer is read with, fixed now (a later check may change the addresses).
    TVersionFileInput in;
    in.productCode = FIdentity.code;
    in.ownVersion = FIdentity.version;
    in.lastMsgID = lastMsgID;
    in.urlDownload = ReplaceProgCode(UrlProgDownload, FIdentity.code);
    in.urlChanges = ReplaceProgCode(UrlProgChanges, FIdentity.code);
    in.urlOtherProducts = ReplaceProgCode(UrlOtherProducts, FIdentity.code);
    if (!FManager)
        FManager = new QNetworkAccessManager(this);
    auto* fetch = new THttpFetch(*FManager, this);
    // Connected before start, so an early finish is not missed. The fetch is still emitting when
    // the lambda runs, hence deleteLater instead of delete.
    connect(fetch, &THttpFetch::finished, this,
            [this, fetch, versionFile, in, result, guard, hasContext,
             done](const TFetchResult& fetched) {
                fetch->deleteLater();
                fetchDone(fetched, versionFile, in, result, guard, hasContext, done);
            });
    fetch->start(QUrl(versionFile), options);
}

// A failed request keeps startResult, normally sdNone, so an automatic run stays silent about it
// while a waiting caller still gets the message.
void TZVOnlineUpdate::fetchDone(const TFetchResult& fetched, const QString& versionFileUrl,
                                TVersionFileInput in, TShowDlg startResult,
                                QPointer<QObject> context, bool hasContext, TDone done) {
    FLastAnswerBytes = fetched.body.size();
    FLastAnswerTruncated = fetched.truncated;
    TCheckAnswer a{startResult, QString(), in.lastMsgID};
    if (!fetched.ok) {
        a.message = UpdateErrorMessage(fetched.errorText, debug, versionFileUrl);
        checkDone(a, context, hasContext, done);
        return;
    }
    // An answer of many lines is read off the GUI thread, so the window keeps responding.
    in.today = QDate::currentDate();
    auto* watcher = new QFutureWatcher<TVersionFileResult>(this);
    // Connected before setFuture, so the end of a very short evaluation cannot slip by.
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, a, context, hasContext, done]() mutable {
                watcher->deleteLater();
                const TVersionFileResult r = watcher->result();
                a.message = r.message + r.news;
                if (r.update)
                    a.result = TShowDlg::sdUpdate;
                // Only passed on here; showDialog stores it after the dialog closes. With
                // LastMsgID 7 and news 8 and 9 the answer carries 9, and the news stays new until
                // it has been shown.
                a.newLastMsgID = r.newLastMsgID;
                checkDone(a, context, hasContext, done);
            });
    // The worker gets copies and no this pointer, so it touches no member. A truncated body loses
    // its last line, which may be cut in the middle.
    watcher->setFuture(QtConcurrent::run([body = fetched.body, truncated = fetched.truncated, in] {
        return EvaluateVersionFile(SplitVersionFile(body, truncated), in);
    }));
}

void TZVOnlineUpdate::checkDone(const TCheckAnswer& a, QPointer<QObject> context, bool hasContext,
                                const TDone& done) {
    // Written after every check, failed or not, so a failing server is asked again only after
    // the next interval.
    Registry::UserRegistry reg;
    reg.setValue(registryKey(), QStringLiteral("LastCheck"),
                 StoredDateTimeText(QDateTime::currentDateTime()));
    saveOrReport(reg, dialogParent);
    if (done && (!hasContext || context))
        done(a);
}

TShowDlg TZVOnlineUpdate::CheckForUpdates(QString& msg, bool checkAlways, int& newLastMsgID) {
    bool finished = false;
    TCheckAnswer answer;
    QEventLoop loop;
    CheckForUpdatesAsync(checkAlways, this, [&](const TCheckAnswer& a) {
        answer = a;
        finished = true;
        loop.quit();
    });
    // An answer given inside the call has already run quit, which has no effect on a loop not yet
    // started; exec would then wait forever.
    if (!finished)
        loop.exec();
    msg = answer.message;
    newLastMsgID = answer.newLastMsgID;
    return answer.result;
}

void TZVOnlineUpdate::Execute(bool showAlways) {
    if (showAlways) {
        // Counted before the dialog opens: an automatic run that noted 0 finds 1 when its answer
        // arrives and shows no dialog.
        ++FManualRuns;
        Registry::UserRegistry reg;
        const int lastMsgID =
            ReadStoredInt(reg.readString(registryKey(), QStringLiteral("LastMsgID"), {}), 0);
        showDialog(TShowDlg::sdUpdate, QString(), lastMsgID);
        return;
    }
    const int manualBefore = FManualRuns;
    CheckForUpdatesAsync(false, this, [this, manualBefore](const TCheckAnswer& a) {
        // The user opened the assistant himself meanwhile: this answer is not shown again.
        if (a.result == TShowDlg::sdUpdate && FManualRuns == manualBefore) {
            // showWhenNoModal emits automaticRunDone itself once the dialog is closed, so this
            // branch returns before the signal below.
            showWhenNoModal(a.result, a.message, a.newLastMsgID, manualBefore);
            return;
        }
        if (a.result == TShowDlg::sdWish && wishHandler)
            wishHandler();
        Q_EMIT automaticRunDone(a.result);
    });
}

void TZVOnlineUpdate::showWhenNoModal(TShowDlg result, const QString& message, int newLastMsgID,
                                      int manualBefore) {
    // Another modal window (the folder dialog at start, a message box) is served first.
    if (QApplication::activeModalWidget() && !TOnlineUpdateDlg::hasExecHook()) {
        // Tries again every 300 ms until no modal window is open; with this as context the timer
        // call is dropped if the object is destroyed.
        QTimer::singleShot(
            300, this, [=, this] { showWhenNoModal(result, message, newLastMsgID, manualBefore); });
        return;
    }
    // Compared again, since the user may have opened the assistant during the wait.
    if (FManualRuns == manualBefore)
        showDialog(result, message, newLastMsgID);
    Q_EMIT automaticRunDone(result);
}

void TZVOnlineUpdate::showDialog(TShowDlg, const QString& message, int newLastMsgID) {
    Registry::UserRegistry reg;
    TOnlineUpdateDlg dlg(*this, dialogParent);
    dlg.setAutoUpdateInterval(
        StrToAutoUpdateInterval(reg.readString(registryKey(), QStringLiteral("Interval"), {}),
                                TAutoUpdateInterval::aai4Weeks));
    dlg.setNewLastMsgID(newLastMsgID);
    dlg.setUpdMessage(message);
    dlg.run();
    // A fresh UserRegistry, because a check started from the dialog saves values of its own while
    // run is active.
    Registry::UserRegistry after;
    after.setValue(registryKey(), QStringLiteral("Interval"),
                   AutoUpdateIntervalToStr(dlg.autoUpdateInterval()));
    after.setValue(registryKey(), QStringLiteral("LastMsgID"), QString::number(dlg.newLastMsgID()));
    saveOrReport(after, dialogParent);
}
