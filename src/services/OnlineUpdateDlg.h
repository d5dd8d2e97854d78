#pragma once
// TOnlineUpdateDlg: the update assistant ("Update-Assistent"). It shows the check's HTML message,
// starts a check with "Neue Version suchen" (in the background; the window stays usable) and
// keeps the automatic interval ("Einstellungen..."). Links of the message open in the browser
// when they are http or https addresses; any other link is ignored.
#include "services/UpdateCheckLogic.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QUrl;
class TZVOnlineUpdate;

class TOnlineUpdateDlg : public QDialog {
    Q_OBJECT
public:
    TOnlineUpdateDlg(TZVOnlineUpdate& onlineUpdate, QWidget* parent = nullptr);
    ~TOnlineUpdateDlg() override;

    TZVOnlineUpdate& OnlineUpdate() const { return FOnlineUpdate; }
    void setUpdMessage(const QString& html) { FUpdMessage = html; }
    QString UpdMessage() const { return FUpdMessage; }
    void setAutoUpdateInterval(TAutoUpdateInterval interval) { FInterval = interval; }
    TAutoUpdateInterval autoUpdateInterval() const { return FInterval; }
    void setNewLastMsgID(int id) { FNewLastMsgID = id; }
    int newLastMsgID() const { return FNewLastMsgID; }

    // Shows the dialog modally (or hands it to the test hook) and returns its result.
    int run();

    // The HTML as lInfo shows it (the maker's markup translated).
    QString infoHtml() const;
    // A check started by the button is running.
    bool checking() const { return FChecking; }

    // Handlers.
    void btnUpdateClick();
    void lSettingsClick();
    // Opens a link of the message: only http and https; false for any other.
    bool openLink(const QUrl& url);

    // Tests answer the dialog here instead of a user: the hook gets the shown dialog and returns
    // its result (FormShow has run; FormClose runs after it). An empty hook restores exec().
    using ExecHook = std::function<int(TOnlineUpdateDlg& dlg)>;
    static void setExecHook(ExecHook hook);
    static bool hasExecHook();

Q_SIGNALS:
    // A check started by the button has ended and lInfo shows its message.
    void checkFinished();

public:
    // Every way of closing ends here: the selected list entry becomes the interval.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void showInfo(const QString& html);

    TZVOnlineUpdate& FOnlineUpdate;
    QString FUpdMessage;
    TAutoUpdateInterval FInterval = TAutoUpdateInterval::aai4Weeks;
    int FNewLastMsgID = 0;
    bool FChecking = false;
    bool FShown = false;
    bool FClosed = false;

    QLabel* iPicture = nullptr;
    QLabel* lDesc = nullptr;
    QScrollArea* sbInfo = nullptr;
    QLabel* lInfo = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* lSettings = nullptr;
    QLabel* lAutoUpdate = nullptr;
    QComboBox* cbAutoUpdate = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnClose = nullptr;
};
