#pragma once
// TZVOnlineUpdate: asks the maker's web server whether a newer version or news exists and shows
// the answer in the update assistant (TOnlineUpdateDlg).
//
// Automatic mode (Execute(false), when the main window is shown) checks only when the interval
// has passed and opens the dialog only when there is something to show; it never blocks the
// window: the request runs in the background and the dialog opens when the answer says so.
// Execute(true) (the menu command) opens the dialog at once; its button starts a check.
//
// The check's values live in the registry key "Software/Tavelin/Common/<code>/UpdateCheck":
// "Interval", "LastCheck", "FirstCheck", "LastMsgID", "WishShown", and "Server", the base address
// of the maker's server (default https://tavelin.example/).
#include "services/UpdateCheckLogic.h"
#include "services/ZvNet.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QWidget;
class TOnlineUpdateDlg;

// Who the program is: name and version as the dialog shows them, the three-letter product code.
struct TUpdateIdentity {
    QString name = QStringLiteral("Tavelin Glyphmoor");
    QString version = QStringLiteral("4.5");
    QString code = QStringLiteral("VKQ");
};

inline constexpr char kDefaultUpdateServer[] = "https://tavelin.example/";

class TZVOnlineUpdate : public QObject {
    Q_OBJECT
public:
    // The answer of one check.
    struct TCheckAnswer {
        TShowDlg result = TShowDlg::sdNone;
        QString message; // HTML
        int newLastMsgID = 0;
    };
    using TDone = std::function<void(const TCheckAnswer&)>;

    explicit TZVOnlineUpdate(const TUpdateIdentity& identity, QObject* parent = nullptr);
    ~TZVOnlineUpdate() override;

    const TUpdateIdentity& identity() const { return FIdentity; }
    // The registry key of the check's values.
    QString registryKey() const;

    // Published properties.
    bool TavelinURLs = true;
    QString UrlVersionFile;
    QString UrlProgDownload;
    QString UrlProgChanges;
    QString UrlOtherProducts;

    // The whole request's limit and the answer's size cap.
    int timeoutMs = 10000;
    qint64 maxAnswerBytes = 256 * 1024;
    // "debug" on the command line: error messages name the version file's address.
    bool debug = false;
    // The window the dialog belongs to.
    QPointer<QWidget> dialogParent;
    // The feedback form for the invitation after 112 days; without one nothing is offered and
    // "WishShown" stays unset.
    std::function<void()> wishHandler;

    // Decides, checks (in the background) and calls done with the answer on the GUI thread; done
    // is dropped when context has gone meanwhile. A check that needs no request answers at once.
    void CheckForUpdatesAsync(bool checkAlways, QObject* context, TDone done);
    // The same, waiting for the answer (a local event loop serves the request meanwhile).
    TShowDlg CheckForUpdates(QString& msg, bool checkAlways, int& newLastMsgID);

    // false: the automatic check; true: the dialog at once.
    void Execute(bool showAlways);

    // The last answer's size as read (for the size cap's check).
    qint64 lastAnswerBytes() const { return FLastAnswerBytes; }
    bool lastAnswerTruncated() const { return FLastAnswerTruncated; }

Q_SIGNALS:
    // An automatic run has ended (its dialog, if any, closed too).
    void automaticRunDone(TShowDlg result);

private:
    void showDialog(TShowDlg result, const QString& message, int newLastMsgID);
    void showWhenNoModal(TShowDlg result, const QString& message, int newLastMsgID,
                         int manualBefore);
    void fetchDone(const TFetchResult& fetched, const QString& versionFileUrl, TVersionFileInput in,
                   TShowDlg startResult, QPointer<QObject> context, bool hasContext, TDone done);
    void checkDone(const TCheckAnswer& a, QPointer<QObject> context, bool hasContext,
                   const TDone& done);

    TUpdateIdentity FIdentity;
    QNetworkAccessManager* FManager = nullptr;
    qint64 FLastAnswerBytes = 0;
    bool FLastAnswerTruncated = false;
    int FManualRuns = 0;
};
