#pragma once
// TMainDlg: the one main window. It owns the frame (toolbar, menus, actions, the left column, the
// tab pages, the error line, the status bar, tray icon and stay-on-top), the settings paths and
// the main window settings. The tabs' content lives in page classes of their own, placed into the
// placeholders of this window (setPage) and connected to the actions (action(),
// setActionHandler); the left column holds the font list panel, which owns the folder list and
// the scan.
#include "app/MainSettings.h"
#include "views/ViewHost.h"

#include <QHash>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QToolBar;
class TComparePage;
class TCharMapPage;
class TCustomIniFile;
class TFontListPanel;
class TListPage;
class TFontViews;
class TManageWiring;
class TPBPathList;
class TWndStateSaver;

// Calls into parts that are wired in from outside; an empty one does nothing.
struct TMainDlgHooks {
    // FormShow: the automatic update check.
    std::function<void()> autoUpdateCheck;
    // WriteToIni, after the sorter's "Sort" section: settings of pages that keep their own keys.
    std::function<void(TCustomIniFile& ini)> writeMoreSettings;
};

class TMainDlg : public QMainWindow, public TViewHost {
    Q_OBJECT
public:
    // Creates the window's components, runs FormCreate (reads the settings and the folder list)
    // and restores the window's size and state. The window is not shown and no scan runs yet.
    // paths: the settings paths to use (tests give their own); null creates the program's.
    explicit TMainDlg(QWidget* parent = nullptr);
    ~TMainDlg() override;

    // Window caption: "Tavelin Glyphmoor 4.5".
    void SetTitle();
    // Entry sequence after creation: the folder dialog or the scan, then the tray icon. Names
    // given (files and folders to open, as the file system's bytes) are listed as "Geöffnete
    // Dateien" by that first scan, without the folder dialog, and the first one is shown.
    void startUp(const QList<QByteArray>& openedNames = {});
    // Opens further names while the window runs (a later start handed them over, or they were
    // dropped on the list).
    void openFiles(const QList<QByteArray>& names);
    // Shows the window in front of the others (also out of the tray or minimised).
    void bringToFront();
    // Writes the main window settings. Returns false with a German text in *error when the
    // settings file could not be written.
    bool WriteToIni(QString* error = nullptr);

    // --- Places for the other parts -------------------------------------------------------
    TMainDlgHooks& hooks() { return FHooks; }
    TPBPathList& Paths() { return *FPaths; }
    TFontListPanel& fontList() { return *FontList; }
    // The tabs (the pages of views/PageRegistry) and the preview state they share.
    TFontViews& views() { return *Views; }
    // The tabs "Vergleich", "Liste" and "Zeichentabelle".
    TComparePage& comparePage();
    TListPage& listPage();
    TCharMapPage& charMap();
    // The action named like the table ("acInstall") or a menu item ("SetupSaveExit");
    // nullptr for an unknown name.
    QAction* action(const QString& name) const;
    // Runs when the action is executed (handlers of later parts); replaces an earlier one.
    void setActionHandler(const QString& actionName, std::function<void()> handler);
    // The placeholder widget of a tab page (objectName "tsSingle" ...), by its position in the
    // page table (ViewPageIndex).
    QWidget* pagePlaceholder(int page) const;
    // Puts a page's widget into its tab (the tab takes ownership; the empty-state text goes).
    void setPage(int page, QWidget* content);
    QTabWidget* pages() const { return pcMain; }
    // The settings as read; pages take their values from here and put them back on
    // aboutToWriteSettings.
    TMainSettings& settings() { return FSettings; }
    const TMainSettings& settings() const { return FSettings; }
    // Empty, or the German text of a settings file that could not be read (whole) at start-up.
    const QString& settingsProblem() const { return FSettingsProblem; }
    // Folder of the font shown last (with trailing "/"), set by the single preview.
    void setActivePath(const QString& path) { ActivePath = path; }
    QString activePath() const;
    // The error line under the columns: shown with a message, or hidden.
    void showErrorLine(const QString& message);
    void hideErrorLine();
    bool errorLineVisible() const;
    // Status bar: panel 0 the full name of the font shown, panel 1 hints and progress texts.
    void setStatusFontName(const QString& text) override;
    void setStatusText(const QString& text, bool repaintNow = false);
    QString statusText() const;
    // The Info grid's popup menu (popFontInfo).
    QMenu* fontInfoPopup() const { return popFontInfo; }
    // The printer that printing uses (created on first use).
    QPrinter& printer();
    bool stayOnTop() const { return FTopMost; }
    bool trayOptionChecked() const;
    // TViewHost: what the font views ask of the window.
    QString activePage() const override;
    void setErrorLine(const QString& message) override;
    void layoutBottomLine() override { layoutBottom(); }
    bool terminating() const override;
    void setFontListDragEnabled(bool on) override;
    QString statusFontName() const override { return FStatusFontName; }
    std::vector<const TFontFileItem*> selectedFonts() const override;
    bool ensureFontsLoaded(const std::vector<const TFontFileItem*>& items) override;
    bool isFontListDrag(const QMimeData* data) const override;

    // Width of the left column (the stored one until the window has been laid out).
    int leftWidth() const;
    // The bottom line's layout step (runs on resize, splitter moves and error line changes).
    void layoutBottom();

Q_SIGNALS:
    // The active page changed (and once when the window is first shown).
    void pageChanged(int index);
    // WriteToIni is about to write: pages put their current values into settings().
    void aboutToWriteSettings();
    // The bottom line has been laid out (the compare page follows it).
    void layoutStepDone();
    // Closing has finished (settings written, temporary fonts removed): the program may end.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createCentral();
    void createStatusBar();
    void createTray();
    void wireFontList();
    void wireViews();
    void wireManage();
    void FormCreate();
    void applySettings(const TCustomIniFile& ini);
    void FormShow();
    void FormClose();
    void setTopMost(bool on);
    void runHandler(const QString& actionName);
    QAction* addMenuItem(const QString& name, const QString& caption, const QString& hint,
                         bool checkable);

    // Handlers of this window's own actions and items.
    void acStayOnTopExecute();
    void acHelpExecute();
    void acExitExecute();
    void acAboutExecute();
    void IconImSystemTray1Click();
    void Setupspeichern1Click();
    void TaskIcoClick();
    void pcMainChange(int index);

    std::unique_ptr<TPBPathList> FPaths;
    TWndStateSaver* WndStateSaver1 = nullptr;
    TMainSettings FSettings;
    // What went wrong reading the settings file at start-up (shown once the window is shown).
    QString FSettingsProblem;
    // The settings file could not be read at all: it is kept as "<name>.defekt" before the
    // program writes its own settings.
    bool FSettingsUnreadable = false;
    // WriteToIni also writes the window's geometry (while closing).
    bool FWindowStateWithSettings = false;
    TMainDlgHooks FHooks;
    QHash<QString, QAction*> FActions;
    QHash<QString, std::function<void()>> FHandlers;
    QString ActivePath;
    bool FTopMost = false;
    bool FShownOnce = false;
    bool FClosed = false;
    std::unique_ptr<QPrinter> FPrinter;
    std::unique_ptr<TManageWiring> FManage;

    QToolBar* AdvToolBar1 = nullptr;
    QWidget* pLeft = nullptr;
    TFontListPanel* FontList = nullptr;
    TFontViews* Views = nullptr;
    QString FStatusFontName;
    QSplitter* Splitter1 = nullptr;
    QTabWidget* pcMain = nullptr;
    QWidget* pBottom = nullptr;
    QLabel* iError = nullptr;
    QLabel* lError = nullptr;
    QLabel* sbFontName = nullptr;
    QLabel* sbHint = nullptr;
    QAction* IconImSystemTray1 = nullptr;
    QAction* menChooseFontDirAtStart = nullptr;
    QAction* Setupspeichern1 = nullptr;
    QAction* SetupSaveExit = nullptr;
    QAction* menShowFontInfo = nullptr;
    QAction* menExplore = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* popFontInfo = nullptr;
    QSystemTrayIcon* TaskIco = nullptr;
};
