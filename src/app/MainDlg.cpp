#include "app/MainDlg.h"

#include "app/AppGuard.h"

#include "app/AboutDlg.h"
#include "app/AppSetup.h"
#include "app/MainActions.h"
#include "app/ManageWiring.h"
#include "app/OutputWiring.h"
#include "catalogue/FontListModel.h"
#include "catalogue/FontSearchThread.h"
#include "catalogueui/FontDirs.h"
#include "catalogueui/FontListPanel.h"
#include "catalogueui/FontSetsPane.h"
#include "catalogueui/ListViewSorter.h"
#include "platform/AppPaths.h"
#include "platform/Shell.h"
#include "preview/FontFace.h"
#include "preview/FontSettings.h"
#include "settings/PBPathList.h"
#include "settings/ZvIni.h"
#include "settings/ZvMemIni.h"
#include "ui/DialogHelpers.h"
#include "ui/Messages.h"
#include "ui/PageFrame.h"
#include "ui/WindowKeys.h"
#include "ui/WndStateSaver.h"
#include "unicode/UnicodeLibrary.h"
#include "views/FontViews.h"
#include "views/InfoPage.h"
#include "views/PageRegistry.h"
#include "views/ViewPage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

// Bundled pictures live in a resource of this static library; it must be registered by hand.
static void initAppResources() {
    Q_INIT_RESOURCE(app);
}

namespace {

// Design sizes in pixels.
constexpr int kSpacer = 10;        // pTop, Panel1, Panel2
constexpr int kSplitterWidth = 8;  // Splitter1
constexpr int kLeftMin = 100;      // minimum size of Splitter1
constexpr int kRightReserve = 345; // the page control keeps at least this much
constexpr int kBottomTop = 4;      // top spacer of pBottom
constexpr int kBottomHidden = 8;   // height of pBottom without an error

QIcon themedIcon(const char* themeName, const char* fallback) {
    const QIcon bundled = (fallback && *fallback) ? QIcon(QString::fromLatin1(fallback)) : QIcon();
    if (!themeName || !*themeName)
        return bundled;
    return QIcon::fromTheme(QString::fromLatin1(themeName), bundled);
}

const char* const kShortHintProperty = "gmShortHint";

} // namespace

namespace {

// The parts of the window the command bindings (ManageWiring, OutputWiring) work on.
TMainWindowParts commandParts(TMainDlg& w) {
    return TMainWindowParts{
        w,
        w.Paths(),
        w.fontList(),
        w.views(),
        [&w]() -> QPrinter& { return w.printer(); },
        [&w](const QString& text, bool repaintNow) { w.setStatusText(text, repaintNow); },
        [&w](const QString& name, std::function<void()> handler) {
            w.setActionHandler(name, std::move(handler));
        }};
}

} // namespace

TMainDlg::TMainDlg(QWidget* parent) : QMainWindow(parent), FPaths(std::make_unique<TPBPathList>()) {
    initAppResources();
    setObjectName(QStringLiteral("MainDlg"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/glyphmoor.svg")));
    setMinimumSize(690, 400);
    resize(992, 756);

    createActions();
    createMenus();
    createToolBar();
    createCentral();
    createStatusBar();
    createTray();
    wireFontList();
    wireViews();
    wireManage();
    wireOutput(commandParts(*this));

    WndStateSaver1 = new TWndStateSaver(this);
    WndStateSaver1->setObjectName(QStringLiteral("WndStateSaver1"));
    WndStateSaver1->SetDefWidth(1000);
    WndStateSaver1->SetDefHeight(750);
    // Loaded right after FormCreate below; saved explicitly while closing.
    WndStateSaver1->SetAutoLoad(false);
    WndStateSaver1->SetAutoSave(false);

    // Reads the settings file once: the window's settings, the folder list, the sorter and the
    // window's geometry come from the same store.
    FormCreate();
}

TMainDlg::~TMainDlg() {
    // FormDestroy. The children go while this window is still whole, so no signal of a dying tab
    // or of the font list reaches a half-destroyed window. The font list panel frees the folder
    // list with its files and stops a scan that still runs (window destroyed without closing).
    FClosed = true;
    pcMain->disconnect(this);
    FontList->disconnect();
    delete centralWidget();
    FontList = nullptr;
    pcMain = nullptr;
    delete Views;
    Views = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Components

void TMainDlg::createActions() {
    for (const TActionDef& def : mainActionDefs()) {
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        const QString name = QString::fromLatin1(def.name);
        a->setObjectName(name);
        const THintParts hint = splitHint(QString::fromUtf8(def.hint));
        a->setStatusTip(hint.longHint);
        a->setToolTip(hint.shortHint.isEmpty() ? a->text() : hint.shortHint);
        a->setProperty(kShortHintProperty, hint.shortHint);
        if (*def.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
        a->setIcon(themedIcon(def.themeIcon, def.fallback));
        a->setCheckable(def.checkable);
        // Toolbar buttons show the whole caption (Qt would drop a trailing "...").
        a->setIconText(a->text());
        FActions.insert(name, a);
        addAction(a); // shortcuts work whether or not a menu shows the action
    }
    // Captions of the toolbar buttons that differ from the action's caption.
    action(QStringLiteral("acAddDir"))->setIconText(QStringLiteral("Ordner..."));
    action(QStringLiteral("acStayOnTop"))->setIconText(QStringLiteral("Vordergrund"));

    for (auto it = FActions.cbegin(); it != FActions.cend(); ++it) {
        const QString name = it.key();
        connect(it.value(), &QAction::triggered, this, [this, name] { runHandler(name); });
    }
    // This window's own handlers.
    setActionHandler(QStringLiteral("acStayOnTop"), [this] { acStayOnTopExecute(); });
    setActionHandler(QStringLiteral("acHelp"), [this] { acHelpExecute(); });
    setActionHandler(QStringLiteral("acExit"), [this] { acExitExecute(); });
    setActionHandler(QStringLiteral("acAbout"), [this] { acAboutExecute(); });
}

QAction* TMainDlg::addMenuItem(const QString& name, const QString& caption, const QString& hint,
                               bool checkable) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setStatusTip(hint);
    a->setCheckable(checkable);
    FActions.insert(name, a);
    return a;
}

void TMainDlg::createMenus() {
    auto* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto add = [this](QMenu* m, const char* name) { m->addAction(action(QLatin1String(name))); };
    // Menu letters D, A, E and X: no control of any page takes them.
    InstallMenuBarKey(bar);

    QMenu* file = bar->addMenu(QStringLiteral("&Datei"));
    file->setObjectName(QStringLiteral("menFile"));
    add(file, "acAddDir");
    file->addSeparator();
    add(file, "acInstall");
    add(file, "acUnInstall");
    add(file, "acCopyFonts");
    file->addSeparator();
    add(file, "acPrint");
    add(file, "acPrinterSetup");
    file->addSeparator();
    add(file, "acHTMLExport");
    file->addSeparator();
    add(file, "acExit");

    QMenu* sel = bar->addMenu(QStringLiteral("&Auswahl"));
    sel->setObjectName(QStringLiteral("menSelection"));
    add(sel, "acSelAll");
    add(sel, "acSelNone");
    add(sel, "acSelInvert");
    add(sel, "acSelExtended");
    sel->addSeparator();
    add(sel, "acCopyFontInfo");
    add(sel, "acCopyFontList");
    sel->addSeparator();
    // The menu shows the explore action under a caption and hint of its own.
    QAction* explore = action(QStringLiteral("acExplore"));
    menExplore = addMenuItem(
        QStringLiteral("menExplore"), QStringLiteral("Ordner im Dateimanager öffnen..."),
        QStringLiteral(
            "Öffnet den Ordner, in dem sich die ausgewählte Schrift befindet, im Dateimanager"),
        false);
    menExplore->setIcon(explore->icon());
    connect(menExplore, &QAction::triggered, explore, &QAction::trigger);
    connect(explore, &QAction::enabledChanged, menExplore, &QAction::setEnabled);
    sel->addAction(menExplore);

    QMenu* settings = bar->addMenu(QStringLiteral("&Einstellungen"));
    settings->setObjectName(QStringLiteral("menSettings"));
    IconImSystemTray1 = addMenuItem(QStringLiteral("IconImSystemTray1"),
                                    QStringLiteral("&Als Tray-Icon minimieren"), QString(), true);
    connect(IconImSystemTray1, &QAction::triggered, this, [this] { IconImSystemTray1Click(); });
    settings->addAction(IconImSystemTray1);
    add(settings, "acStayOnTop");
    settings->addSeparator();
    QAction* showInfo = action(QStringLiteral("acShowFontInfo"));
    menShowFontInfo =
        addMenuItem(QStringLiteral("menShowFontInfo"), QStringLiteral("Schriftdateiname in Liste"),
                    showInfo->statusTip(), true);
    connect(menShowFontInfo, &QAction::triggered, this, [this, showInfo] {
        // The item mirrors the action's check; executing the action toggles it.
        menShowFontInfo->setChecked(showInfo->isChecked());
        showInfo->trigger();
    });
    connect(showInfo, &QAction::toggled, menShowFontInfo, &QAction::setChecked);
    settings->addAction(menShowFontInfo);
    menChooseFontDirAtStart = addMenuItem(
        QStringLiteral("menChooseFontDirAtStart"),
        QStringLiteral("Verzeichnisse beim Programmstart auswählen"),
        QStringLiteral("Zeigt beim Programmstart ein Fenster, in dem die Ordner ausgewählt "
                       "werden können, aus denen Schriften eingelesen werden sollen"),
        true);
    settings->addAction(menChooseFontDirAtStart);
    settings->addSeparator();
    Setupspeichern1 = addMenuItem(QStringLiteral("Setupspeichern1"),
                                  QStringLiteral("&Setup speichern"), QString(), false);
    connect(Setupspeichern1, &QAction::triggered, this, [this] { Setupspeichern1Click(); });
    settings->addAction(Setupspeichern1);
    SetupSaveExit = addMenuItem(QStringLiteral("SetupSaveExit"),
                                QStringLiteral("Setup beim &Beenden speichern"), QString(), true);
    SetupSaveExit->setChecked(true);
    settings->addAction(SetupSaveExit);

    QMenu* extras = bar->addMenu(QStringLiteral("E&xtras"));
    extras->setObjectName(QStringLiteral("menExtras"));
    add(extras, "acDuplicates");
    extras->addSeparator();
    add(extras, "acHelp");
    extras->addSeparator();
    add(extras, "acOnlineUpdate");
    add(extras, "acWish");
    add(extras, "acAbout");
    // There is no feedback form in this version: the action exists, but is not offered.
    action("acWish")->setVisible(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* open = PopupMenu1->addAction(QStringLiteral("Öffnen..."));
    open->setObjectName(QStringLiteral("menTrayOpen"));
    connect(open, &QAction::triggered, this, [this] { TaskIcoClick(); });
    PopupMenu1->setDefaultAction(open);
    PopupMenu1->addSeparator();
    add(PopupMenu1, "acExit");

    popFontInfo = new QMenu(this);
    popFontInfo->setObjectName(QStringLiteral("popFontInfo"));
    add(popFontInfo, "acCopyFontInfo");
}

void TMainDlg::createToolBar() {
    AdvToolBar1 = new QToolBar(QStringLiteral("Werkzeugleiste"), this);
    AdvToolBar1->setObjectName(QStringLiteral("AdvToolBar1"));
    AdvToolBar1->setMovable(false);
    AdvToolBar1->setFloatable(false);
    AdvToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    AdvToolBar1->toggleViewAction()->setVisible(false);
    AdvToolBar1->setIconSize(QSize(24, 24));
    AdvToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, AdvToolBar1);

    const char* const buttons[] = {"acAddDir",    nullptr,     "acInstall",     "acUnInstall",
                                   "acCopyFonts", nullptr,     "acPrint",       nullptr,
                                   "acSelAll",    "acSelNone", "acSelExtended", nullptr,
                                   "acStayOnTop"};
    for (const char* name : buttons) {
        if (!name) {
            AdvToolBar1->addSeparator();
            continue;
        }
        QAction* a = action(QLatin1String(name));
        AdvToolBar1->addAction(a);
        if (QWidget* button = AdvToolBar1->widgetForAction(a)) {
            button->setObjectName(QStringLiteral("btn") + QLatin1String(name));
            button->installEventFilter(this); // tooltips: only actions with a short hint
        }
    }
}

void TMainDlg::createCentral() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pCentral"));
    auto* outer = new QVBoxLayout(central);
    // pTop above, Panel2 on the left, Panel1 on the right.
    outer->setContentsMargins(kSpacer, kSpacer, kSpacer, 0);
    outer->setSpacing(0);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(kSplitterWidth);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);

    // The font list panel is the left column itself: the sorter's settings keys are named
    // after the list's parent ("pLeft.lvFonts.Col").
    FontList = new TFontListPanel(Splitter1);
    FontList->setObjectName(QStringLiteral("pLeft"));
    FontList->setMinimumWidth(kLeftMin);
    pLeft = FontList;

    pcMain = new QTabWidget(Splitter1);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    // The splitter cannot give the left column more than the client width minus the spacers,
    // the splitter and this reserve.
    pcMain->setMinimumWidth(kRightReserve);
    for (const TPageDef& def : ViewPages()) {
        auto* page = new TPageFrame;
        page->setObjectName(QLatin1String(def.id));
        // Shown until the page's own content is placed into the tab.
        auto* empty = new QLabel(QStringLiteral("Wählen Sie links eine Schrift aus."));
        empty->setObjectName(QStringLiteral("lEmptyPage"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setEnabled(false);
        page->setContent(empty);
        pcMain->addTab(page, QString::fromUtf8(def.caption));
    }
    connect(pcMain, &QTabWidget::currentChanged, this, [this](int index) { pcMainChange(index); });
    InstallPageSwitchKeys(pcMain);

    Splitter1->addWidget(pLeft);
    Splitter1->addWidget(pcMain);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { layoutBottom(); });
    outer->addWidget(Splitter1, 1);

    pBottom = new QWidget(central);
    pBottom->setObjectName(QStringLiteral("pBottom"));
    auto* bottom = new QHBoxLayout(pBottom);
    bottom->setContentsMargins(0, kBottomTop, 0, 0);
    bottom->setSpacing(6);
    iError = new QLabel(pBottom);
    iError->setObjectName(QStringLiteral("iError"));
    iError->setFixedSize(16, 16);
    iError->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-error"),
                                       style()->standardIcon(QStyle::SP_MessageBoxCritical))
                          .pixmap(16, 16));
    lError = new QLabel(QStringLiteral("Fehler"), pBottom);
    lError->setObjectName(QStringLiteral("lError"));
    lError->setWordWrap(true);
    lError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bottom->addWidget(iError, 0, Qt::AlignTop);
    bottom->addWidget(lError, 1, Qt::AlignTop);
    iError->hide();
    lError->hide();
    pBottom->setFixedHeight(kBottomHidden);
    outer->addWidget(pBottom);

    setCentralWidget(central);
}

void TMainDlg::createStatusBar() {
    auto* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    sbFontName = new QLabel(bar);
    sbFontName->setObjectName(QStringLiteral("StatusBarPanel0"));
    sbFontName->setFixedWidth(130);
    sbFontName->setAlignment(Qt::AlignCenter);
    sbHint = new QLabel(bar);
    sbHint->setObjectName(QStringLiteral("StatusBarPanel1"));
    sbHint->setMinimumWidth(386);
    bar->addWidget(sbFontName);
    bar->addWidget(sbHint, 1);
}

void TMainDlg::createTray() {
    TaskIco = new QSystemTrayIcon(windowIcon(), this);
    TaskIco->setObjectName(QStringLiteral("TaskIco"));
    TaskIco->setToolTip(QLatin1String(kProductName));
    TaskIco->setContextMenu(PopupMenu1);
    connect(TaskIco, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    TaskIcoClick();
            });
    // Without a tray the option would let the window vanish for good.
    IconImSystemTray1->setEnabled(QSystemTrayIcon::isSystemTrayAvailable());
}

void TMainDlg::wireFontList() {
    FontList->setAddDirCaption(action(QStringLiteral("acAddDir"))->text());
    FontList->setPaths(FPaths.get());
    setActionHandler(QStringLiteral("acAddDir"),
                     [this] { acAddDirExecute(this, *FontList, *FPaths); });
    setActionHandler(QStringLiteral("acSelAll"), [this] { FontList->acSelAllExecute(); });
    setActionHandler(QStringLiteral("acSelNone"), [this] { FontList->acSelNoneExecute(); });
    setActionHandler(QStringLiteral("acSelInvert"), [this] { FontList->acSelInvertExecute(); });
    setActionHandler(QStringLiteral("acShowFontInfo"), [this] {
        FontList->acShowFontInfoExecute(action(QStringLiteral("acShowFontInfo"))->isChecked());
    });
    setActionHandler(QStringLiteral("acExplore"),
                     [this] { FontList->acExploreExecute(activePath()); });
    // A right click into the list offers the commands that act on the selection.
    QList<QAction*> context;
    for (const char* name : {"acInstall", "acUnInstall", "acCopyFonts", "", "acPrint",
                             "acHTMLExport", "", "acCopyFontList", "acExplore", "", "acSelAll",
                             "acSelNone", "acSelInvert", "acSelExtended"})
        context << (*name ? action(QLatin1String(name)) : nullptr);
    FontList->setContextActions(context);
    // "Sammlung aktivieren / deaktivieren": the set's faces selected, then one install or
    // uninstall over them.
    connect(FontList->setsPane(), &TFontSetsPane::activateRequested, this, [this](bool on) {
        const QString set = FontList->setsPane()->currentSet();
        if (set.isEmpty())
            return;
        FontList->showSet(set);
        FontList->acSelAllExecute();
        if (FontList->selectedCount() == 0)
            return;
        action(on ? QStringLiteral("acInstall") : QStringLiteral("acUnInstall"))->trigger();
    });
    connect(FontList, &TFontListPanel::unInstallRequested, this,
            [this] { action(QStringLiteral("acUnInstall"))->trigger(); });
}

void TMainDlg::wireManage() {
    FManage = std::make_unique<TManageWiring>(commandParts(*this));
    FManage->bindActions();
}

void TMainDlg::wireViews() {
    // The pages of the table are created without a parent and placed into their tabs here.
    Views = new TFontViews(*this, this);
    Views->setObjectName(QStringLiteral("Views"));
    for (int i = 0; i < Views->PageCount(); ++i)
        setPage(i, Views->Page(i)->Widget());
    Views->Info()->SetCopyAction(action(QStringLiteral("acCopyFontInfo")), popFontInfo);
    connect(this, &TMainDlg::pageChanged, Views, [this] { Views->pcMainChange(); });
    auto show = [this](const TFontFileItem* item, bool selected) {
        Views->UpdateFont(item, selected);
    };
    connect(FontList, &TFontListPanel::fontSelected, Views, show);
    connect(FontList, &TFontListPanel::selectionDisplayRequested, Views, show);
    // The face list after thousands of loaded fonts takes a while to build: now rather than at
    // the next click into the list.
    connect(FontList, &TFontListPanel::temporaryFontsLoaded, this,
            [] { TFaceList::instance().prepare(); });
    // The preview's values are the ones WriteToIni stores.
    connect(this, &TMainDlg::aboutToWriteSettings, Views, [this] {
        const TFontSettings f = Views->CurrentFontSettings();
        FSettings.Color = f.Color;
        FSettings.UserText = f.UserText;
        FSettings.Text = f.Text;
        FSettings.Size = f.Size;
        FSettings.StyleDef = f.StyleDef;
        FSettings.SizeText = Views->SizeText();
    });
}

TComparePage& TMainDlg::comparePage() {
    return *Views->Compare();
}

TListPage& TMainDlg::listPage() {
    return *Views->List();
}

TCharMapPage& TMainDlg::charMap() {
    return *Views->CharMap();
}

void TMainDlg::setFontListDragEnabled(bool on) {
    // Rows can be dragged onto a tab (the compare slots) only while it is shown.
    QTreeView* list = FontList->lvFonts();
    list->setDragEnabled(on);
    list->setDragDropMode(on ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
    // Dropped files are opened whatever the page (the mode above turns drops off).
    list->viewport()->setAcceptDrops(true);
}

std::vector<const TFontFileItem*> TMainDlg::selectedFonts() const {
    return FontList->selectedItems();
}

bool TMainDlg::ensureFontsLoaded(const std::vector<const TFontFileItem*>& items) {
    return FontList->ensureLoaded(items);
}

bool TMainDlg::isFontListDrag(const QMimeData* data) const {
    return FontList->model()->isOwnRowDrag(data);
}

QString TMainDlg::activePath() const {
    // The single preview keeps the folder of the font it showed last.
    return Views && !Views->ActivePath.isEmpty() ? Views->ActivePath : ActivePath;
}

QString TMainDlg::activePage() const {
    const int index = pcMain->currentIndex();
    return index >= 0 && index < int(ViewPages().size())
               ? QString::fromLatin1(ViewPages()[index].id)
               : QString();
}

void TMainDlg::setErrorLine(const QString& message) {
    if (message.isEmpty())
        hideErrorLine();
    else
        showErrorLine(message);
}

bool TMainDlg::terminating() const {
    return FClosed || QCoreApplication::closingDown();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TMainDlg::FormCreate() {
    FPaths->SetSubDirDocSettings(QStringLiteral("Tavelin/Glyphmoor"));
    FPaths->LoadFromReg(QStringLiteral("Software/Tavelin/Glyphmoor"));
    WndStateSaver1->SetIniNameAndFormat(*FPaths);
    // The scan's masks of this platform (with ".pfb" and ".otc"); the folder search uses them too.
    FontList->setFontExt(DefaultFontExt());

    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int defLeft = defaultLeftWidth(screen ? screen->availableGeometry().width() : 1024);
    // The names list beside the program (or installed), before the character map reads its
    // settings; without it the map shows no names.
    const QString namesList = AppPaths::dataFile(QStringLiteral("DataNl.dat"));
    if (QFileInfo::exists(namesList))
        LoadNamesListFile(namesList);
    bool applied = false;
    // An unreadable settings file gives the defaults (and the default folder list).
    auto useDefaults = [&] {
        if (!applied) {
            FSettings = TMainSettings();
            FSettings.LeftWidth = defLeft;
            applySettings(TZvIni{QString()});
        }
        TZvIni empty{QString()};
        FontList->loadFontDirs(empty);
        WndStateSaver1->LoadFromIni(empty);
    };
    TZvIni ini(FPaths->IniName());
    QString unreadable;
    if (!ini.Open(&unreadable)) {
        FSettingsProblem = unreadable +
                           QStringLiteral("\nEs gelten die Vorgaben; beim "
                                          "Speichern wird die alte Datei als \"") +
                           QFileInfo(FPaths->IniName()).fileName() + TZvMemIniFile::BackupSuffix() +
                           QStringLiteral("\" aufbewahrt.");
        FSettingsUnreadable = true;
        useDefaults();
    } else {
        try {
            FSettings.read(ini, defLeft);
            // In the order of the settings table: "ShowFontInfo" adds the file column before the
            // sorter reads its column, so a list sorted by "Datei" stays sorted by it.
            applySettings(ini);
            applied = true;
            FontList->sorter()->LoadFromIni(ini, QStringLiteral("Sort"));
            FontList->loadFontDirs(ini);
            FontList->readSetsPaneSettings(ini);
            WndStateSaver1->LoadFromIni(ini);
            FSettingsProblem = ini.LoadProblem();
        } catch (const std::exception&) {
            useDefaults();
        }
    }
    // The font sets; their files outside the folders are listed by the first scan.
    QString setsProblem;
    if (!FontList->loadFontSets(TFontSetList::defaultFile(), &setsProblem))
        FSettingsProblem +=
            (FSettingsProblem.isEmpty() ? QString() : QStringLiteral("\n\n")) + setsProblem;
}

void TMainDlg::applySettings(const TCustomIniFile& ini) {
    TFontSettings font;
    font.Color = FSettings.Color;
    font.UserText = FSettings.UserText;
    font.Text = FSettings.Text;
    font.Size = FSettings.Size;
    font.StyleDef = FSettings.StyleDef;
    Views->ApplyFontSettings(font);
    // Every tab reads its own keys.
    Views->ReadPageSettings(ini);
    pcMain->setCurrentIndex(std::clamp(FSettings.Register, 0, Views->PageCount() - 1));
    IconImSystemTray1->setChecked(FSettings.SysIco);
    if (FSettings.TopWin)
        action(QStringLiteral("acStayOnTop"))->trigger();
    if (FSettings.ShowFontInfo)
        action(QStringLiteral("acShowFontInfo"))->trigger();
    SetupSaveExit->setChecked(FSettings.SaveExit);
    menChooseFontDirAtStart->setChecked(FSettings.ChooseFontDirAtStart);
    // The left column's width is applied when the window is first laid out (showEvent).
}

bool TMainDlg::WriteToIni(QString* error) {
    Q_EMIT aboutToWriteSettings();
    FSettings.Register = pcMain->currentIndex();
    FSettings.SysIco = IconImSystemTray1->isChecked();
    FSettings.TopWin = action(QStringLiteral("acStayOnTop"))->isChecked();
    FSettings.SaveExit = SetupSaveExit->isChecked();
    FSettings.ShowFontInfo = action(QStringLiteral("acShowFontInfo"))->isChecked();
    FSettings.LeftWidth = leftWidth();
    FSettings.ChooseFontDirAtStart = menChooseFontDirAtStart->isChecked();
    try {
        if (FSettingsUnreadable && QFileInfo(FPaths->IniName()).isFile()) {
            // The file could not be read at start-up: it stays beside the new one.
            const QString backup = FPaths->IniName() + TZvMemIniFile::BackupSuffix();
            QFile::remove(backup);
            if (!QFile::rename(FPaths->IniName(), backup)) {
                if (error)
                    *error = QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht gelesen und "
                                            "nicht als \"%2\" aufbewahrt werden; sie wird daher "
                                            "nicht überschrieben.")
                                 .arg(FPaths->IniName(), backup);
                return false;
            }
        }
        FSettingsUnreadable = false;
        TZvIni ini(FPaths->IniName());
        if (!ini.Open(error))
            return false;
        FSettings.write(ini);
        Views->WritePageSettings(ini);
        FontList->sorter()->SaveToIni(ini, QStringLiteral("Sort"));
        FontList->writeSetsPaneSettings(ini);
        if (FHooks.writeMoreSettings)
            FHooks.writeMoreSettings(ini);
        // While closing, the window's geometry goes into the same write.
        if (FWindowStateWithSettings && WndStateSaver1->Enabled())
            WndStateSaver1->SaveToIni(ini);
        return ini.Save(error);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Life

void TMainDlg::SetTitle() {
    setWindowTitle(QLatin1String(kProductName) + QLatin1Char(' ') + QLatin1String(kProductVersion));
}

void TMainDlg::startUp(const QList<QByteArray>& openedNames) {
    if (!openedNames.isEmpty())
        FontList->addOpenedNames(openedNames);
    if (menChooseFontDirAtStart->isChecked() && openedNames.isEmpty())
        action(QStringLiteral("acAddDir"))->trigger();
    else
        FontList->FillFontList(false);
    TaskIco->setVisible(trayOptionChecked());
}

void TMainDlg::openFiles(const QList<QByteArray>& names) {
    FontList->openNames(names);
}

void TMainDlg::bringToFront() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TMainDlg::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FShownOnce) {
        FShownOnce = true;
        // The layout now has its real size: give the left column its stored width.
        const int total = Splitter1->width() - Splitter1->handleWidth();
        const int left =
            std::clamp(FSettings.LeftWidth, kLeftMin, std::max(kLeftMin, total - kRightReserve));
        Splitter1->setSizes({left, total - left});
        FormShow();
    }
}

void TMainDlg::FormShow() {
    pcMainChange(pcMain->currentIndex());
    if (!FSettingsProblem.isEmpty())
        QTimer::singleShot(0, this, [this] {
            const QString text = FSettingsProblem;
            FSettingsProblem.clear();
            if (!text.isEmpty())
                Msg::warning(text, this);
        });
    if (FHooks.autoUpdateCheck)
        QTimer::singleShot(0, this, [this] {
            if (FHooks.autoUpdateCheck)
                FHooks.autoUpdateCheck();
        });
}

void TMainDlg::closeEvent(QCloseEvent* event) {
    if (!FClosed) {
        // Whatever goes wrong while closing is shown, and the program still ends: a window that
        // is gone while the process runs on cannot be closed again.
        FClosed = true;
        runGuarded(
            [this] {
                FormClose();
                return true;
            },
            false);
    }
    event->accept();
    Q_EMIT closed();
}

void TMainDlg::FormClose() {
    FontList->TerminateFontSearchThread(true);
    bool geometryWritten = false;
    if (SetupSaveExit->isChecked()) {
        QString error;
        // Closing goes on even when the settings cannot be written, so a full disk never
        // keeps the program from ending. The geometry is written with them: one write.
        FWindowStateWithSettings = true;
        geometryWritten = WriteToIni(&error);
        FWindowStateWithSettings = false;
        if (!geometryWritten)
            Msg::error(error, this);
    }
    FontList->RemoveFonts();
    // Without the settings, the window's geometry alone (its own write reports nothing when it
    // fails: a lost window size is no reason for a second box).
    if (!geometryWritten)
        WndStateSaver1->SaveWndState();
}

// ---------------------------------------------------------------------------------------------
// Handlers

QAction* TMainDlg::action(const QString& name) const {
    return FActions.value(name, nullptr);
}

void TMainDlg::setActionHandler(const QString& actionName, std::function<void()> handler) {
    FHandlers.insert(actionName, std::move(handler));
}

void TMainDlg::runHandler(const QString& actionName) {
    const auto it = FHandlers.constFind(actionName);
    if (it != FHandlers.cend() && *it)
        (*it)();
}

void TMainDlg::acStayOnTopExecute() {
    // The action's check has already toggled.
    setTopMost(action(QStringLiteral("acStayOnTop"))->isChecked());
}

void TMainDlg::setTopMost(bool on) {
    if (on == FTopMost)
        return;
    FTopMost = on;
    if (!windowHandle())
        create();
    Qt::WindowFlags flags = windowHandle()->flags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // Through the platform window, so the window is not hidden and re-shown.
    windowHandle()->setFlags(flags);
    overrideWindowFlags(flags);
}

QPrinter& TMainDlg::printer() {
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

void TMainDlg::acHelpExecute() {
    const QString help = AppPaths::dataFile(QStringLiteral("Hilfe.html"));
    if (!QFileInfo::exists(help)) {
        Msg::error(QStringLiteral("Die Hilfe-Datei \"%1\" wurde nicht gefunden!").arg(help), this);
        return;
    }
    // A failure names its reason (no program for ".html": the code-31 text).
    RunFile(help, this);
}

void TMainDlg::acExitExecute() {
    close();
}

void TMainDlg::acAboutExecute() {
    TAboutDlg dlg(this);
    dlg.exec();
}

void TMainDlg::IconImSystemTray1Click() {
    // The item's check has already toggled.
    TaskIco->setVisible(trayOptionChecked());
}

bool TMainDlg::trayOptionChecked() const {
    return IconImSystemTray1->isChecked() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TMainDlg::Setupspeichern1Click() {
    QString error;
    if (!WriteToIni(&error))
        Msg::error(error, this);
}

void TMainDlg::TaskIcoClick() {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TMainDlg::pcMainChange(int index) {
    Q_EMIT pageChanged(index);
}

void TMainDlg::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // AppMinimize: with the tray option the taskbar button goes while the tray icon stays.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayOptionChecked() &&
        TaskIco->isVisible())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hide();
        });
}

bool TMainDlg::event(QEvent* event) {
    // DisplayHint: the long hint goes into status panel 1 (not over the panels).
    if (event->type() == QEvent::StatusTip) {
        setStatusText(QLatin1Char(' ') + static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (auto* button = qobject_cast<QToolButton*>(watched)) {
            QAction* a = button->defaultAction();
            if (a && a->property(kShortHintProperty).toString().isEmpty())
                return true; // no short hint: no tooltip
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Places for the other parts

QWidget* TMainDlg::pagePlaceholder(int page) const {
    return pcMain->widget(page);
}

void TMainDlg::setPage(int page, QWidget* content) {
    auto* holder = qobject_cast<TPageFrame*>(pagePlaceholder(page));
    if (holder && content)
        holder->setContent(content);
}

void TMainDlg::showErrorLine(const QString& message) {
    lError->setText(message);
    iError->show();
    lError->show();
    layoutBottom(); // also when it was shown: the new text may need another height
}

void TMainDlg::hideErrorLine() {
    const bool changed = !iError->isHidden();
    iError->hide();
    lError->hide();
    lError->clear();
    if (changed)
        layoutBottom();
}

bool TMainDlg::errorLineVisible() const {
    return !iError->isHidden();
}

void TMainDlg::layoutBottom() {
    if (QCoreApplication::closingDown())
        return;
    if (iError->isHidden()) {
        pBottom->setFixedHeight(kBottomHidden);
    } else {
        // The label wraps in the width beside the icon.
        const int labelWidth =
            std::max(50, pBottom->width() - iError->width() - pBottom->layout()->spacing());
        const int labelHeight = lError->heightForWidth(labelWidth);
        pBottom->setFixedHeight(kBottomTop + std::max(labelHeight, iError->height()) + 10);
    }
    Q_EMIT layoutStepDone();
}

void TMainDlg::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutBottom();
}

void TMainDlg::setStatusFontName(const QString& text) {
    FStatusFontName = text;
    // A long name in the narrow centred panel would lose both ends; it ends in "..." instead
    // and shows whole as the tooltip.
    const int room = sbFontName->width() - 2 * sbFontName->margin() - 6;
    const QString shown = sbFontName->fontMetrics().elidedText(text, Qt::ElideRight, room);
    sbFontName->setText(shown);
    sbFontName->setToolTip(shown == text ? QString() : text);
}

void TMainDlg::setStatusText(const QString& text, bool repaintNow) {
    sbHint->setText(text);
    if (repaintNow)
        sbHint->repaint();
}

QString TMainDlg::statusText() const {
    return sbHint->text();
}

int TMainDlg::leftWidth() const {
    if (!FShownOnce)
        return FSettings.LeftWidth;
    return pLeft->width();
}
