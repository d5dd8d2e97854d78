/*
 * Lets the user edit a list of font folders in a modal dialog and, on OK, hands the edited list to
 * the font panel and the settings file. The tree shows the rows, while FRowItems maps each row to
 * the item it owns; ChangeItem keeps the two in step. Typed edits, search results and dropped
 * folders take one route: the edit fields are filled, TListViewEdit posts them, and the handlers
 * set in bindListViewEdit check the input and write the row. FillFontList moves the items out at
 * the end, so it comes after a confirmed Execute and empties the dialog's map.
 */
#include "catalogueui/FontDirs.h"

#include "catalogueui/FontListPanel.h"
#include "catalogueui/FontSearch.h"
#include "catalogueui/ListViewEdit.h"
#include "fontfiles/FontFolderFinder.h"
#include "fontfiles/SafeText.h"
#include "platform/AppPaths.h"
#include "services/ProgressDlg.h"
#include "settings/PBPathList.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"
#include "ui/WndStateSaver.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString yesNo(bool value) {
    return value ? QStringLiteral("Ja") : QStringLiteral("Nein");
}

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Buttons inside a QDialog are auto-default unless told otherwise and would then take the
    // Enter key when focused. Switching this off leaves Enter to btnOK, the one button made
    // default in the constructor.
    b->setAutoDefault(false);
    return b;
}

QAction* makeAction(const QString& text, const QString& hint, const char* name, QObject* parent) {
    auto* a = new QAction(text, parent);
    a->setObjectName(QLatin1String(name));
    // With no hint nothing is set, and Qt falls back to the action's text for the tool tip.
    // "Suchen" is created this way.
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    return a;
}

// Closes the progress window however the search ends.
struct ProgressCloser {
    TProgressDlg* dlg;
    ~ProgressCloser() {
        dlg->Close();
        // The handler refers to the finder, a local of SearchFontFolders, while the progress
        // window lives as long as the dialog. Dropping it here keeps a later cancel from reaching
        // a finder that is gone.
        dlg->OnCancel = {};
    }
};

} // namespace

TFontDirsDlg::TFontDirsDlg(QWidget* parent, TPBPathList* paths) : QDialog(parent), FPaths(paths) {
    setObjectName(QStringLiteral("TFontDirsDlg"));
    setWindowTitle(QStringLiteral("Schriften-Ordner"));
    // Folders (and the folders of files) dropped from the file manager are added.
    setAcceptDrops(true);
    setSizeGripEnabled(true);
    setMinimumSize(510, 360);
    // A plain function object, so it can be exchanged after construction; btnFolderDlgClick treats
    // an empty one like a cancelled folder choice.
    chooseFolder = chooseExistingFolder;

    tbDirs = new QToolBar(this);
    tbDirs->setObjectName(QStringLiteral("tbDirs"));
    tbDirs->setToolButtonStyle(Qt::ToolButtonTextOnly);
    acSelAll = makeAction(QStringLiteral("Alle"), QStringLiteral("Alle Ordner auswählen"),
                          "acSelAll", this);
    acSelNone = makeAction(QStringLiteral("Keine"), QStringLiteral("Keine Ordner auswählen"),
                           "acSelNone", this);
    acSelInvert = makeAction(QStringLiteral("Umkehren"), QStringLiteral("Ordnerauswahl umkehren"),
                             "acSelInvert", this);
    acSearch = makeAction(QStringLiteral("Suchen"), QString(), "acSearch", this);
    tbDirs->addAction(acSelAll);
    tbDirs->addAction(acSelNone);
    tbDirs->addAction(acSelInvert);
    tbDirs->addSeparator();
    tbDirs->addAction(acSearch);

    lvFontDirs = new QTreeWidget(this);
    lvFontDirs->setObjectName(QStringLiteral("lvFontDirs"));
    lvFontDirs->setColumnCount(2);
    lvFontDirs->setHeaderLabels({QStringLiteral("Ordner"), QStringLiteral("Unterordner")});
    lvFontDirs->setRootIsDecorated(false);
    lvFontDirs->setUniformRowHeights(true);
    lvFontDirs->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFontDirs->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFontDirs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFontDirs->setSortingEnabled(false);
    lvFontDirs->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* header = lvFontDirs->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    // "Ordner" takes whatever "Unterordner" leaves.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(0, 250);
    header->resizeSection(1, 120);

    auto* lblFontDir = new QLabel(QStringLiteral("Ordner"), this);
    lblFontDir->setObjectName(QStringLiteral("lblFontDir"));
    eFontDir = new QLineEdit(this);
    eFontDir->setObjectName(QStringLiteral("eFontDir"));
    eFontDir->setMaxLength(4096); // real paths are longer than 255 characters
    lblFontDir->setBuddy(eFontDir);
    btnFolderDlg = makeButton(QStringLiteral("..."), "btnFolderDlg", this);
    // The width follows the font: the measured width of the three dots plus 24 pixels, so the
    // button stays narrow without cutting its text.
    btnFolderDlg->setFixedWidth(btnFolderDlg->fontMetrics().horizontalAdvance("...") + 24);
    cbSubDirs = new QCheckBox(QStringLiteral("Unterordner einlesen"), this);
    cbSubDirs->setObjectName(QStringLiteral("cbSubDirs"));

    btnAdd = makeButton(QStringLiteral("&Neu"), "btnAdd", this);
    btnDel = makeButton(QStringLiteral("&Löschen"), "btnDel", this);
    btnPost = makeButton(QStringLiteral("&Speichern"), "btnPost", this);
    btnCancelEdit = makeButton(QStringLiteral("&Verwerfen"), "btnCancelEdit", this);
    btnOK = makeButton(QStringLiteral("OK"), "btnOK", this);
    btnOK->setDefault(true);
    btnCancel = makeButton(QStringLiteral("Abbrechen"), "btnCancel", this);

    auto* edit = new QGridLayout;
    edit->addWidget(lblFontDir, 0, 0);
    edit->addWidget(eFontDir, 0, 1);
    edit->addWidget(btnFolderDlg, 0, 2);
    edit->addWidget(cbSubDirs, 1, 1, 1, 2);
    edit->setColumnStretch(1, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(tbDirs);
    left->addWidget(lvFontDirs, 1);
    left->addLayout(edit);
    auto* right = new QVBoxLayout;
    // The empty space has the tool bar's height, so the first button starts level with the top of
    // the list and not with the tool bar.
    right->addSpacing(tbDirs->sizeHint().height());
    right->addWidget(btnAdd);
    right->addWidget(btnDel);
    right->addSpacing(12);
    right->addWidget(btnPost);
    right->addWidget(btnCancelEdit);
    right->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(body, 1);
    main->addSpacing(4);
    main->addLayout(bottom);

    ProgressDlg1 = new TProgressDlg(this);
    ProgressDlg1->setObjectName(QStringLiteral("ProgressDlg1"));
    ProgressDlg1->ShowTitle = true;
    ProgressDlg1->Title = QStringLiteral("Ordner werden gesucht. Bitte warten...");
    ProgressDlg1->ShowProgressMarquee = true;
    ProgressDlg1->ShowTime = false;
    ProgressDlg1->ShowSubProgress = false;
    ProgressDlg1->ShowSub2Progress = false;
    ProgressDlg1->ShowBtnCancel = true;

    ListViewEdit = new TListViewEdit(this);
    ListViewEdit->SetListView(lvFontDirs);
    // The handlers must be in place before the final SelectItem call below, and they use controls
    // that have all been created by now.
    bindListViewEdit();

    connect(acSelAll, &QAction::triggered, this, &TFontDirsDlg::acSelAllExecute);
    connect(acSelNone, &QAction::triggered, this, &TFontDirsDlg::acSelNoneExecute);
    connect(acSelInvert, &QAction::triggered, this, &TFontDirsDlg::acSelInvertExecute);
    connect(acSearch, &QAction::triggered, this, &TFontDirsDlg::acSearchExecute);
    connect(btnFolderDlg, &QPushButton::clicked, this, &TFontDirsDlg::btnFolderDlgClick);
    connect(btnAdd, &QPushButton::clicked, ListViewEdit, &TListViewEdit::New);
    connect(btnDel, &QPushButton::clicked, ListViewEdit, &TListViewEdit::Delete);
    connect(btnPost, &QPushButton::clicked, ListViewEdit, [this] { ListViewEdit->Post(); });
    connect(btnCancelEdit, &QPushButton::clicked, ListViewEdit, &TListViewEdit::Cancel);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Qt emits textChanged and toggled for changes made by code as well as by the user. Filling
    // the fields from OnNew, OnSelectItem or addFolderRow therefore passes through
    // SetChanged(true) too.
    connect(eFontDir, &QLineEdit::textChanged, this, [this] { ListViewEdit->SetChanged(true); });
    connect(cbSubDirs, &QCheckBox::toggled, this, [this] { ListViewEdit->SetChanged(true); });
    connect(lvFontDirs, &QTreeWidget::itemChanged, this, &TFontDirsDlg::lvFontDirsItemChanged);

    resize(560, 400);
    // The saved window state is loaded after the default size of 560 x 400 was set, so that stored
    // values can replace it. Without paths there is no settings file to read and the default size
    // stays.
    if (FPaths) {
        WndStateSaver = new TWndStateSaver(this);
        WndStateSaver->SetAutoLoad(false);
        WndStateSaver->LoadWndState(*FPaths);
    }
    btnPost->setEnabled(false);
    btnCancelEdit->setEnabled(false);
    btnDel->setEnabled(false);
    // Leads to the new state.
    ListViewEdit->SelectItem(nullptr, false);
}

TFontDirsDlg::~TFontDirsDlg() {
    // The rows go before the items they refer to, and without reaching the handlers.
    ListViewEdit->SetEnabled(false);
    ListViewEdit->SetListView(nullptr);
    // The tree is a child widget and is deleted by the base class only after this body has run and
    // FRowItems is gone. Without the disconnect and the early clear, a change signal could reach
    // lvFontDirsItemChanged when the map no longer exists.
    disconnect(lvFontDirs, nullptr, this, nullptr);
    lvFontDirs->clear();
}

// Connects the generic row editor to this dialog's fields and items. The query handlers ask the
// user, OnPostCheck validates, OnPost and OnDelete change the data, and the OnEnable handlers
// drive the buttons. Handlers with a doIt parameter answer through it.
void TFontDirsDlg::bindListViewEdit() {
    ListViewEdit->OnNew = [this](TListViewEdit*, bool) {
        eFontDir->clear();
        cbSubDirs->setChecked(true);
    };
    ListViewEdit->OnSelectItem = [this](TListViewEdit*, QTreeWidgetItem* row) {
        // A null row or one without an item leaves the fields as they are.
        if (TFontDirItem* item = itemOf(row)) {
            eFontDir->setText(item->Directory());
            cbSubDirs->setChecked(item->SubDirs());
        }
    };
    ListViewEdit->OnPostQuery = [this](TListViewEdit*, QTreeWidgetItem*, bool& doIt) {
        doIt = Msg::confirm(QStringLiteral("Möchten Sie den geänderten Ordner \"%1\" speichern?")
                                .arg(eFontDir->text()),
                            this);
    };
    ListViewEdit->OnPostCheck = [this](TListViewEdit* sender, QTreeWidgetItem* row, bool& doIt) {
        const QString dir = eFontDir->text();
        // The folder must exist at the moment of posting. The empty text is tested on its own, and
        // the focus returns to the field before the message so that the user can correct the entry
        // directly.
        if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
            doIt = false;
            eFontDir->setFocus();
            Msg::error(QStringLiteral("Bitte geben Sie einen existierenden Ordner an!"), this);
        } else if (!sender->IsUnique(GetItemPos(), row)) {
            doIt = false;
            Msg::error(QStringLiteral("Der Ordner \"%1\" konnte nicht hinzugefügt werden. Der "
                                      "Ordner ist bereits in der Liste. Jeder Ordner darf sich "
                                      "nur einmal in der Liste befinden.")
                           .arg(dir),
                       this);
        } else {
            doIt = true;
        }
    };
    ListViewEdit->OnPost = [this](TListViewEdit*, QTreeWidgetItem* row) {
        if (!row)
            return;
        TFontDirItem* item = itemOf(row);
        // A row without an item is one that was just created. It is ticked before it enters
        // FRowItems, so lvFontDirsItemChanged finds no item for it and does not count the tick as
        // a change by the user.
        if (!item) {
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, Qt::Checked);
            auto owned = std::make_unique<TFontDirItem>();
            item = owned.get();
            FRowItems[row] = std::move(owned);
        }
        // The Windows font folder mark is worked out again from the path, since an edit may have
        // turned the row into another folder. The tick is read back from the row, so saving a
        // changed path keeps an unticked folder unticked.
        const QString dir = eFontDir->text();
        ChangeItem(item, row, IsWinFontDir(dir), cbSubDirs->isChecked(),
                   row->checkState(0) == Qt::Checked, dir);
    };
    ListViewEdit->OnDeleteQuery = [this](TListViewEdit*, QTreeWidgetItem* row, bool& doIt) {
        TFontDirItem* item = itemOf(row);
        // The system's font folder can be switched off by its check box but not removed. The
        // question below is skipped for it, since doIt is already false.
        if (item && item->WinFontDir()) {
            doIt = false;
            Msg::error(
                QStringLiteral("Der Ordner \"%1\" kann nicht aus der Liste entfernt werden, da er "
                               "der Schriftenordner ist. Wenn keine Schriften aus diesem Ordner "
                               "angezeigt werden sollen, demarkieren Sie das Kontrollkästchen vor "
                               "dem Ordner in der Ordnerliste.")
                    .arg(item->Directory()),
                this);
            return;
        }
        doIt = Msg::confirm(QStringLiteral("Ordner \"%1\" aus Liste löschen?").arg(row->text(0)),
                            this);
    };
    // The row pointer serves only as the key here and is not dereferenced. Erasing the entry also
    // frees the item, so pointers obtained from itemOf for this row end with it.
    ListViewEdit->OnDelete = [this](TListViewEdit*, QTreeWidgetItem* row) { FRowItems.erase(row); };
    ListViewEdit->OnEnablePost = [this](TListViewEdit*, bool on) { btnPost->setEnabled(on); };
    ListViewEdit->OnEnableCancel = [this](TListViewEdit*, bool on) {
        btnCancelEdit->setEnabled(on);
    };
    ListViewEdit->OnEnableDelete = [this](TListViewEdit*, bool on) { btnDel->setEnabled(on); };
}

// Uses find and not the index operator, which would add an empty entry for every unknown row. Rows
// being set up, and all rows after FillFontList, give null.
TFontDirItem* TFontDirsDlg::itemOf(QTreeWidgetItem* row) const {
    const auto it = FRowItems.find(row);
    return it == FRowItems.end() ? nullptr : it->second.get();
}

// Appends a row at the end of the list and takes over the item. The raw pointer is kept because
// the item is filled and shown first and moved into the map afterwards; until then itemOf returns
// null for the row, so the change signals of the set-up have no effect.
QTreeWidgetItem* TFontDirsDlg::addRow(std::unique_ptr<TFontDirItem> item) {
    auto* row = new QTreeWidgetItem(lvFontDirs); // owned by the list
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    TFontDirItem* raw = item.get();
    ChangeItem(raw, row, raw->WinFontDir(), raw->SubDirs(), raw->Active(), raw->Directory());
    FRowItems[row] = std::move(item);
    return row;
}

// The item is written before the row. When setCheckState then emits itemChanged,
// lvFontDirsItemChanged finds the tick equal to Active and does not mark the list as changed.
// Writing the row first would make a change made by code look like a click.
void TFontDirsDlg::ChangeItem(TFontDirItem* item, QTreeWidgetItem* row, bool winFontDir,
                              bool subDirs, bool active, const QString& directory) {
    item->SetWinFontDir(winFontDir);
    item->SetSubDirs(subDirs);
    item->SetActive(active);
    item->SetDirectory(directory);
    row->setText(0, directory);
    row->setToolTip(0, directory);
    row->setCheckState(0, active ? Qt::Checked : Qt::Unchecked);
    row->setText(1, yesNo(subDirs));
}

// Compares the text shown in column 0, not the items, so it also works for rows that have no item.
// The edit field is the other side of the comparison and must be filled before the call, as
// addFolderRow does.
int TFontDirsDlg::GetItemPos() const {
    const QString dir = eFontDir->text();
    for (int i = 0; i < lvFontDirs->topLevelItemCount(); ++i) {
        if (AppPaths::sameDir(lvFontDirs->topLevelItem(i)->text(0), dir))
            return i;
    }
    return -1;
}

// Appends without clearing, so a second call would list the folders twice. Null entries are
// skipped, and the clones keep the caller's items untouched if the dialog is cancelled.
void TFontDirsDlg::LoadRows(const TFontDirList& fontDirList) {
    for (const auto& item : fontDirList) {
        if (item)
            addRow(item->CloneSettings());
    }
}

bool TFontDirsDlg::Execute(const TFontDirList& fontDirList) {
    LoadRows(fontDirList);
    return exec() == QDialog::Accepted;
}

// Walks the tree and not the map, because the map is ordered by pointer values and would lose the
// order of the rows. The target list is emptied first.
void TFontDirsDlg::FillFontList(TFontDirList& fontDirList) {
    fontDirList.clear();
    for (int i = 0; i < lvFontDirs->topLevelItemCount(); ++i) {
        const auto it = FRowItems.find(lvFontDirs->topLevelItem(i));
        if (it != FRowItems.end() && it->second)
            fontDirList.push_back(std::move(it->second));
    }
    // The moved entries hold only null pointers by now. A second call would find no items and hand
    // back an empty list, so the result can be fetched once.
    FRowItems.clear();
}

void TFontDirsDlg::lvFontDirsItemChanged(QTreeWidgetItem* row, int column) {
    // Column 1 holds only the text for the sub-folders, which ChangeItem writes together with the
    // item.
    if (column != 0)
        return;
    TFontDirItem* item = itemOf(row);
    const bool checked = row->checkState(0) == Qt::Checked;
    // A check box takes effect at once, without saving.
    if (item && checked != item->Active()) {
        item->SetActive(checked);
        // This flag is separate from the one for an unsaved edit row. It makes done() ask before a
        // cancelled dialog throws away ticks that were changed.
        ListViewEdit->SetChangedAnyTime(true);
    }
}

// Only the rows are set here; each real change emits itemChanged, and lvFontDirsItemChanged
// carries it into the item.
void TFontDirsDlg::setAllChecks(int mode) {
    for (int i = 0; i < lvFontDirs->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvFontDirs->topLevelItem(i);
        const bool checked = row->checkState(0) == Qt::Checked;
        // With ticks on, off, on, mode 2 gives off, on, off. Mode 1 gives on for all three and
        // mode 0 gives off for all three.
        const bool wanted = mode == 2 ? !checked : mode == 1;
        row->setCheckState(0, wanted ? Qt::Checked : Qt::Unchecked);
    }
}

void TFontDirsDlg::acSelAllExecute() {
    setAllChecks(1);
}
void TFontDirsDlg::acSelNoneExecute() {
    setAllChecks(0);
}
void TFontDirsDlg::acSelInvertExecute() {
    setAllChecks(2);
}

void TFontDirsDlg::btnFolderDlgClick() {
    const QString chosen = chooseFolder ? chooseFolder(this, eFontDir->text()) : QString();
    // An empty answer means cancelled and leaves the typed path alone.
    if (!chosen.isEmpty())
        eFontDir->setText(QDir::toNativeSeparators(chosen));
}

void TFontDirsDlg::acSearchExecute() {
    // An unsaved entry of the edit row is settled first (saved after the question, or
    // discarded), so no question comes up over the search's progress window.
    if (ListViewEdit->Changed()) {
        if (!ListViewEdit->PostAskIfChanged(nullptr))
            return; // could not be saved: the message was shown, the entry stays for correction
        if (ListViewEdit->Changed())
            ListViewEdit->Cancel();
    }
    QString folder;
    bool recursive = true;
    const bool ok = askSearchFolder ? askSearchFolder(this, folder, recursive)
                                    : TFontSearchDlg::Ask(this, FPaths, folder, recursive);
    // A cancelled search dialog changes no row, but an edit settled above stays settled.
    if (ok)
        SearchFontFolders(folder, recursive);
}

// The finder walks the folders and reports through callbacks, which run inside Execute on this
// thread and add rows while the walk goes on. The callbacks hold references to locals of this
// method, so none of them may be used after it returns.
int TFontDirsDlg::SearchFontFolders(const QString& folder, bool recursive) {
    TFontFolderFinder finder;
    finder.setMasks(FFontExt.isEmpty() ? QStringLiteral("*.ttf;*.ttc;*.otf;*.pfm;*.pfb;*.otc")
                                       : FFontExt);
    int added = 0;
    // Showing every folder would repaint the window a hundred thousand times on a large tree;
    // the caption follows the walk and events are served every 40 ms.
    QElapsedTimer pumpClock;
    pumpClock.start();
    // This callback and OnIdle share one clock, and whichever comes first after the interval
    // restarts it. With 40 ms, a thousand folders visited in 400 ms lead to about ten rounds in
    // all. An interval of 0 lets every call through.
    finder.OnNewFolder = [&](const QString& path) {
        if (pumpClock.elapsed() >= SearchPumpInterval) {
            pumpClock.restart();
            ProgressDlg1->MainCaption(path);
        }
    };
    finder.OnIdle = [&] {
        if (pumpClock.elapsed() >= SearchPumpInterval) {
            pumpClock.restart();
            QCoreApplication::processEvents();
        }
    };
    // Folders whose names Qt cannot reach are named once the search has ended.
    QStringList notUtf8;
    finder.OnFontFolderNotUtf8 = [&](const QString& shownPath) { notUtf8 << shownPath; };
    finder.OnFontFolder = [&](const QString& path) {
        // A listed, active folder that is read with its sub-folders covers this one already:
        // adding it would list its fonts twice.
        if (coveredByListedFolder(path))
            return;
        // Found folders are added without their sub-folders. If /data/f and /data/f/a both hold
        // fonts, each gets its own row, and neither row covers the other, so no font is read
        // twice.
        if (addFolderRow(path, false))
            ++added;
    };
    // Cancelling only asks the finder to stop. Rows added up to then stay in the list and are
    // counted in the result.
    ProgressDlg1->OnCancel = [&finder](QObject*) { finder.Abort(); };
    ProgressDlg1->Show(this, true);
    {
        // The inner block ends the closer's life right after the walk, so the progress window is
        // closed before the warning below appears.
        ProgressCloser closer{ProgressDlg1};
        ProgressDlg1->MainCaption(folder);
        finder.Execute(folder, recursive);
    }
    if (!notUtf8.isEmpty())
        Msg::warning(QStringLiteral("Die folgenden Ordner enthalten Schriften, wurden aber nicht "
                                    "in die Liste aufgenommen, da ihr Name kein gültiges UTF-8 "
                                    "ist:\n") +
                         notUtf8.join(QLatin1Char('\n')),
                     this);
    return added;
}

// Compares whole path parts by ending both paths with a slash. With /data/fonts listed,
// /data/fonts/old/ begins with /data/fonts/ and is covered, while /data/fonts2/ is not. The folder
// itself has the same length and does not count as covered; addFolderRow rejects it as a
// duplicate.
bool TFontDirsDlg::coveredByListedFolder(const QString& path) const {
    const QString inner = AppPaths::withTrailingSlash(path);
    for (int i = 0; i < lvFontDirs->topLevelItemCount(); ++i) {
        const TFontDirItem* item = itemOf(lvFontDirs->topLevelItem(i));
        // An unticked folder, or one read without its sub-folders, brings in no fonts from below,
        // so it cannot cover anything.
        if (!item || !item->Active() || !item->SubDirs() || item->Directory().isEmpty())
            continue;
        const QString outer = AppPaths::withTrailingSlash(QDir::cleanPath(item->Directory()));
        if (inner.size() > outer.size() && inner.startsWith(outer))
            return true;
    }
    return false;
}

bool TFontDirsDlg::addFolderRow(const QString& folder, bool subDirs) {
    // An edit in progress is dropped: never a question in the middle of a search or a drop.
    if (ListViewEdit->Changed())
        ListViewEdit->Cancel();
    ListViewEdit->New();
    eFontDir->setText(folder);
    cbSubDirs->setChecked(subDirs);
    // The duplicate test comes first and ends the attempt silently. Leaving it to OnPostCheck
    // would raise a message for every listed folder that a search or a drop meets again.
    if (GetItemPos() >= 0 || !ListViewEdit->Post()) {
        // Listed already, or vanished meanwhile.
        ListViewEdit->Cancel();
        return false;
    }
    if (QTreeWidgetItem* last = lvFontDirs->topLevelItem(lvFontDirs->topLevelItemCount() - 1))
        last->setCheckState(0, Qt::Checked);
    return true;
}

// Each name is handled alone, so a bad one does not stop the rest. Three fonts dropped from
// /data/fonts give one row and the result 1, since the second and third file lead to a folder that
// is listed by then.
int TFontDirsDlg::addDroppedFolders(const QList<QByteArray>& names) {
    int added = 0;
    QStringList notUtf8;
    for (const QByteArray& name : names) {
        // The test needs the raw bytes: after decoding to QString, an invalid name could no longer
        // be turned back into the path on disk.
        if (!IsValidUtf8(name)) {
            notUtf8 << NameBytesText(name);
            continue;
        }
        const QFileInfo info(QFile::decodeName(name));
        // For a folder this is its own path, for a file the folder it lies in: /data/fonts/a.ttf
        // becomes /data/fonts. cleanPath removes parts such as ".." so that the duplicate test
        // sees one spelling.
        const QString folder =
            QDir::cleanPath(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
        if (!QFileInfo(folder).isDir())
            continue;
        if (addFolderRow(folder, true))
            ++added;
    }
    if (!notUtf8.isEmpty())
        Msg::warning(QStringLiteral("Die folgenden Ordner wurden nicht in die Liste aufgenommen, "
                                    "da ihr Name kein gültiges UTF-8 ist:\n") +
                         notUtf8.join(QLatin1Char('\n')),
                     this);
    return added;
}

namespace {

// Returns the file names as bytes. The fully encoded path is plain ASCII, so the Latin-1 step
// loses nothing, and undoing the percent encoding restores each byte: %FC becomes the single byte
// 0xFC. Asking QUrl for a decoded string would lose such bytes before addDroppedFolders can check
// them.
QList<QByteArray> localNamesOf(const QMimeData* data) {
    QList<QByteArray> names;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                names << QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return names;
}

} // namespace

void TFontDirsDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!localNamesOf(event->mimeData()).isEmpty()) {
        // The drop is declared a copy whatever the source proposes. Accepting a move could lead
        // the source to delete the files, though only their folder is listed here.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void TFontDirsDlg::dropEvent(QDropEvent* event) {
    const QList<QByteArray> names = localNamesOf(event->mimeData());
    if (names.isEmpty())
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    addDroppedFolders(names);
}

// OK, Cancel, Escape and the window's close button all end here, because QDialog leads accept and
// reject to this method. Returning without calling the base class keeps the dialog open.
void TFontDirsDlg::done(int result) {
    if (result == QDialog::Accepted) {
        // Unsaved edits are offered for saving and must pass the check.
        if (!ListViewEdit->PostAskIfChanged(nullptr))
            return;
    } else if ((ListViewEdit->Changed() || ListViewEdit->ChangedAnyTime()) &&
               !Msg::confirm(QStringLiteral("Änderungen verwerfen und Fenster schließen?"), this)) {
        return;
    }
    ListViewEdit->SetChanged(false);
    QDialog::done(result);
}

void TFontDirsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShowDone = true;
}

bool acAddDirExecute(QWidget* owner, TFontListPanel& panel, TPBPathList& paths) {
    TFontDirsDlg dlg(owner, &paths);
    dlg.setFontExt(panel.FontExt());
    if (!dlg.Execute(panel.FontDirList()))
        return false;
    // The items go into a local list first, so the panel's own list stays intact until
    // replaceFontDirs takes over the new one.
    TFontDirList items;
    dlg.FillFontList(items);
    // Stops the scan and removes the temporary fonts before the old items go.
    panel.replaceFontDirs(std::move(items));
    TZvIni ini(paths.IniName());
    QString error;
    // A file that cannot be opened is reported and nothing is written. The new folders stay set in
    // the panel either way.
    if (!ini.Open(&error)) {
        Msg::error(error, owner);
    } else {
        panel.saveFontDirs(ini);
        if (!ini.Save(&error))
            Msg::error(error, owner);
    }
    // Also when writing failed: the folders are in effect for this run.
    panel.FillFontList(false);
    return true;
}
