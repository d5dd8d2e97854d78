/*
 * Shows fonts that exist more than once as groups of copies, previews a copy, and uninstalls,
 * copies or adds the checked ones to a set. startCompare groups the host's items and has a
 * TInspector read the files on a worker thread; a timer shows its progress, and compareFinished
 * takes over the groups and fills the tree. While m_inspector exists, a comparison counts as
 * running and the action buttons are off. Tree rows hold indexes into m_groups, so both are
 * cleared and filled together. An uninstall that changed something starts the comparison again.
 */
#include "manage/DuplicatesDlg.h"

#include "catalogue/FontSets.h"
#include "fontfiles/SafeText.h"
#include "manage/CopyFonts.h"
#include "manage/FontUnInstall.h"
#include "manage/ManageHost.h"
#include "manage/ManageSteps.h"
#include "ui/Messages.h"
#include "util/ZVUtil.h"

#include <QApplication>
#include <QEvent>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRawFont>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using namespace Duplicates;

namespace {

constexpr int kGroupRole = Qt::UserRole + 1; // group index
constexpr int kCopyRole = Qt::UserRole + 2;  // copy index, -1 on a group row
constexpr int kSortRole = Qt::UserRole + 3;  // sort key of a column, where text does not do

const char kSample[] = "Franz jagt im komplett verwahrlosten Taxi quer durch Bayern 0123456789";

// Rows sort by their key where one is set (sizes, versions), else by text.
class TDupItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        // Qt passes no column to this operator, so it is taken from the tree being sorted.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, kSortRole);
        const QVariant b = other.data(column, kSortRole);
        if (a.isValid() && b.isValid()) {
            // Only one side's type is checked, since fillTree stores one type per column: 64-bit
            // sizes or version strings. Sizes thus sort by bytes, with 900 kB before 1,2 MB
            // although its text is greater. Group rows carry no key and fall through to the text
            // comparison.
            if (a.typeId() == QMetaType::LongLong)
                return a.toLongLong() < b.toLongLong();
            return CompareVersions(a.toString(), b.toString()) < 0;
        }
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

// The window's actions on the checked copies: the font list's host, with these copies as the
// selection; rows that leave the list are remembered.
class TCheckedCopiesHost : public TManageHost {
public:
    // Holds the real host by reference and the items as plain pointers it does not own, so it is
    // meant to live for one action only.
    TCheckedCopiesHost(TManageHost& host, std::vector<TFontFileItem*> items)
        : m_host(host), m_items(std::move(items)) {}

    // Dialogs and messages of the action open over the window set here, else over the real host's
    // window.
    QWidget* window() override { return m_window ? m_window : m_host.window(); }
    TPBPathList& paths() override { return m_host.paths(); }
    // Here the wrapper differs from the font list: an action that asks for the selection gets the
    // checked copies, whatever is selected in the list behind.
    std::vector<TFontFileItem*> takeSelection() override { return m_items; }
    int rowCount() const override { return m_host.rowCount(); }
    TFontFileItem* itemAt(int row) const override { return m_host.itemAt(row); }
    int rowOf(const TFontFileItem* item) const override { return m_host.rowOf(item); }
    void setStatusProgress(const QString& text) override { m_host.setStatusProgress(text); }
    const TFontDirList& fontDirs() const override { return m_host.fontDirs(); }
    void selectRows(const std::vector<int>& rows) override { m_host.selectRows(rows); }
    QString programName() const override { return m_host.programName(); }
    TFontDirList* fontDirList() override { return m_host.fontDirList(); }
    QString fontExt() const override { return m_host.fontExt(); }
    void itemChanged(const TFontFileItem* item) override {
        m_changed = true;
        m_host.itemChanged(item);
    }
    void removeItems(const std::vector<const TFontFileItem*>& items) override {
        // Removing nothing is not a change, and a change noted earlier is kept.
        m_changed = m_changed || !items.empty();
        m_host.removeItems(items);
    }
    void fillFontList(bool update) override { m_host.fillFontList(update); }
    void loadInstalledCopy(const QString& resource) override { m_host.loadInstalledCopy(resource); }
    void unloadFont(const TFontFileItem& item) override { m_host.unloadFont(item); }
    void setListUpdatesEnabled(bool enabled) override { m_host.setListUpdatesEnabled(enabled); }

    void setWindow(QWidget* w) { m_window = w; }
    // A row left the list or changed its installed state.
    bool changed() const { return m_changed; }

private:
    TManageHost& m_host;
    std::vector<TFontFileItem*> m_items;
    QWidget* m_window = nullptr;
    bool m_changed = false;
};

QString sizeText(qint64 size) {
    // The traditional format divides by 1024 but writes kB and MB, so 1536 bytes read as 1.5 kB
    // with the locale's decimal sign.
    return QLocale().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
}

// The reference copy reads "neueste" (with "gleiche Datei" when it has twins).
QString markCell(const TCopy& c, bool reference) {
    const QString marks = MarkText(c.marks);
    if (!reference)
        return marks;
    return marks.isEmpty() ? QStringLiteral("neueste") : QStringLiteral("neueste, ") + marks;
}

} // namespace

// --- TCopyPreview ---------------------------------------------------------------------------

TCopyPreview::TCopyPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pbPreview"));
    setAutoFillBackground(true);
    QPalette p = palette();
    // The Window role is what automatic filling paints, so giving it the Base colour makes the
    // preview look like a text field.
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    setPalette(p);
    setMinimumHeight(90);
}

// The font is read once here and kept as bytes, so that a repaint does not touch the file again.
// An empty path clears the preview and brings back the hint text.
void TCopyPreview::setCopy(const QString& path, int faceIndex, const QString& caption) {
    m_path = path;
    m_caption = caption;
    // Cleared first, so that the message of the copy shown before does not stay on.
    m_problem.clear();
    // Type 1: the outlines of the .pfb beside a .pfm.
    m_data = path.isEmpty() ? QByteArray()
                            : ReadFaceAsFont(Type1OutlineFile(path), faceIndex, &m_problem);
    update();
}

QSize TCopyPreview::sizeHint() const {
    return {600, 110};
}

void TCopyPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int margin = 8;
    const QFontMetrics fm(font());
    painter.setPen(palette().color(QPalette::Text));
    if (m_path.isEmpty()) {
        painter.drawText(rect().adjusted(margin, margin, -margin, -margin),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         QStringLiteral("Wählen Sie eine Kopie, um sie hier zu sehen."));
        return;
    }
    painter.drawText(QPoint(margin, margin + fm.ascent()),
                     fm.elidedText(m_caption, Qt::ElideMiddle, width() - 2 * margin));
    const int top = margin + fm.height() + 4;
    // The height left under the caption, held between 16 and 48, then three quarters of it: 12 to
    // 36 pixels. With a height of 90 and a caption line of 16, top is 28, 46 remains and the size
    // is 34.5.
    const qreal pixelSize = std::clamp<qreal>(height() - top - margin - 8, 16, 48) * 0.75;
    QRawFont raw;
    // Loading the bytes into a QRawFont shows this very file. Asking for the family by name could
    // bring up another installed copy, the very thing the user wants to tell apart.
    if (!m_data.isEmpty())
        raw.loadFromData(m_data, pixelSize, QFont::PreferDefaultHinting);
    // No data and data Qt cannot load both end here. A reason left by ReadFaceAsFont is preferred
    // to the general text.
    if (!raw.isValid()) {
        painter.drawText(QPoint(margin, top + fm.ascent()),
                         m_problem.isEmpty()
                             ? QStringLiteral("Die Datei lässt sich nicht darstellen.")
                             : m_problem);
        return;
    }
    const QString sample = QString::fromUtf8(kSample);
    const QList<quint32> glyphs = raw.glyphIndexesForString(sample);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    // Each glyph starts where the advances before it end: advances of 10, 12 and 8 give starts at
    // 0, 10 and 22. Should there be fewer advances than glyphs, the pen stays where it is.
    QPointF pen(0, 0);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        positions << pen;
        if (i < advances.size())
            pen += advances[i];
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    // The sample is one line that does not wrap; in a narrow window the clip cuts it at the
    // margin.
    painter.setClipRect(rect().adjusted(margin, 0, -margin, 0));
    // Glyph positions lie on the baseline, so the ascent is added to bring the top of the line to
    // top.
    painter.drawGlyphRun(QPointF(margin, top + raw.ascent()), run);
}

// --- TDuplicatesDlg -------------------------------------------------------------------------

TDuplicatesDlg::TDuplicatesDlg(TManageHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setObjectName(QStringLiteral("DuplicatesDlg"));
    setWindowTitle(QStringLiteral("Doppelte Schriften"));
    setSizeGripEnabled(true);

    tvGroups = new QTreeWidget(this);
    tvGroups->setObjectName(QStringLiteral("tvGroups"));
    tvGroups->setHeaderLabels({QStringLiteral("Schrift / Datei"), QStringLiteral("Version"),
                               QStringLiteral("Format"), QStringLiteral("Größe"),
                               QStringLiteral("Installiert"), QStringLiteral("Verwendet"),
                               QStringLiteral("Unterschied")});
    tvGroups->setUniformRowHeights(true);
    tvGroups->setAlternatingRowColors(true);
    tvGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    tvGroups->header()->setSectionsClickable(true);
    tvGroups->header()->setSortIndicatorShown(false);
    // The path takes what the other columns leave; long paths lose their middle, so the folder's
    // start and the file name stay visible. Fixed widths from the texts (measuring every row
    // of a large collection would be slow).
    tvGroups->setTextElideMode(Qt::ElideMiddle);
    // Otherwise the last column would take the free room that fitNameColumn gives to the path.
    tvGroups->header()->setStretchLastSection(false);
    const QFontMetrics fm(tvGroups->font());
    // The 16 pixels leave room for the cell's margins around the text.
    const auto widthFor = [&fm](const char* text) {
        return fm.horizontalAdvance(QString::fromUtf8(text)) + 16;
    };
    tvGroups->setColumnWidth(colVersion, widthFor("Version 2.037"));
    tvGroups->setColumnWidth(colFormat, widthFor("TrueType"));
    tvGroups->setColumnWidth(colSize, widthFor("1000,0 kB"));
    tvGroups->setColumnWidth(colInstalled, widthFor("Installiert"));
    QFont bold = tvGroups->font(); // the used copy's cell is bold
    bold.setBold(true);
    tvGroups->setColumnWidth(
        colUsed, QFontMetrics(bold).horizontalAdvance(QStringLiteral("wird verwendet")) + 16);
    tvGroups->setColumnWidth(colMark, widthFor("neueste, gleiche Datei"));
    // The viewport is watched instead of the window, as its width also changes when a scroll bar
    // appears or goes.
    tvGroups->viewport()->installEventFilter(this);
    connect(tvGroups->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortBy(column); });
    connect(tvGroups, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { currentChanged(current); });
    // Fires when a box is checked by hand. Code that changes many rows blocks this signal, as
    // updateButtons walks the whole tree.
    connect(tvGroups, &QTreeWidget::itemChanged, this, [this] { updateButtons(); });

    pbPreview = new TCopyPreview(this);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitDuplicates"));
    splitter->addWidget(tvGroups);
    splitter->addWidget(pbPreview);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);

    lStatus = new QLabel(this);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(true);
    btnCancelCompare = new QPushButton(QStringLiteral("Vergleich a&bbrechen"), this);
    btnCancelCompare->setObjectName(QStringLiteral("btnCancelCompare"));
    connect(btnCancelCompare, &QPushButton::clicked, this, [this] { btnCancelCompareClick(); });
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(lStatus, 1);
    progressRow->addWidget(pbProgress, 1);
    progressRow->addWidget(btnCancelCompare);

    btnAllButNewest = new QPushButton(QStringLiteral("Alle außer der &neuesten auswählen"), this);
    btnAllButNewest->setObjectName(QStringLiteral("btnAllButNewest"));
    btnAllButUsed = new QPushButton(QStringLiteral("Alle außer der &verwendeten auswählen"), this);
    btnAllButUsed->setObjectName(QStringLiteral("btnAllButUsed"));
    btnUnInstall = new QPushButton(QStringLiteral("&Deinstallieren..."), this);
    btnUnInstall->setObjectName(QStringLiteral("btnUnInstall"));
    btnCopy = new QPushButton(QStringLiteral("&Kopieren..."), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnAddToSet = new QPushButton(QStringLiteral("In Samm&lung..."), this);
    btnAddToSet->setObjectName(QStringLiteral("btnAddToSet"));
    btnClose = new QPushButton(QStringLiteral("&Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Qt lets Enter press an auto-default button of a dialog. It is off here and for the five
    // buttons below, so that Enter in the tree does not start an uninstall.
    btnClose->setAutoDefault(false);
    for (QPushButton* b : {btnAllButNewest, btnAllButUsed, btnUnInstall, btnCopy, btnAddToSet})
        b->setAutoDefault(false);
    connect(btnAllButNewest, &QPushButton::clicked, this, [this] { btnAllButNewestClick(); });
    connect(btnAllButUsed, &QPushButton::clicked, this, [this] { btnAllButUsedClick(); });
    connect(btnUnInstall, &QPushButton::clicked, this, [this] { btnUnInstallClick(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnAddToSet, &QPushButton::clicked, this, [this] { btnAddToSetClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Two rows, so the window fits 800 pixels: choosing, then the actions on the choice.
    auto* choose = new QHBoxLayout;
    choose->addWidget(btnAllButNewest);
    choose->addWidget(btnAllButUsed);
    choose->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnUnInstall);
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnAddToSet);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(progressRow);
    layout->addLayout(choose);
    layout->addLayout(buttons);

    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    // The inspector's counters are polled ten times a second on the window's thread, so the worker
    // never touches a widget.
    connect(m_progressTimer, &QTimer::timeout, this, [this] { showProgress(); });
    // The watcher reports on the window's thread, so compareFinished may use widgets. The
    // connection stands before startCompare sets a future, so an early end is not missed.
    connect(&m_watcher, &QFutureWatcher<bool>::finished, this, [this] { compareFinished(); });

    resize(1000, 640);
    // Comes last because it uses the tree, labels, buttons and timer made above.
    startCompare();
}

TDuplicatesDlg::~TDuplicatesDlg() {
    // The worker holds plain pointers to m_inspector and m_pending and must have ended before
    // these members are destroyed.
    stopCompare();
}

// Called by reject() and again by the destructor. The second call does no harm: the future has
// finished by then and the wait returns at once. Freeing the inspector is left to compareFinished.
void TDuplicatesDlg::stopCompare() {
    if (!m_inspector)
        return;
    // The workers look at the flag between blocks of 256 KB: this wait is short.
    m_inspector->cancel();
    m_watcher.waitForFinished();
}

void TDuplicatesDlg::startCompare() {
    // A second start would replace the inspector and the groups the running worker is still using.
    if (m_inspector)
        return;
    std::vector<const TFontFileItem*> items;
    const int rows = m_host.rowCount();
    items.reserve(std::size_t(std::max(0, rows)));
    for (int row = 0; row < rows; ++row)
        if (const TFontFileItem* item = m_host.itemAt(row))
            items.push_back(item);
    // Emptied before the tree, so if clearing reports a current row, currentChanged finds its
    // index out of range and returns. After an uninstall the old groups may also point to items
    // that left the list.
    m_groups.clear();
    tvGroups->clear();
    pbPreview->setCopy(QString(), 0, QString());
    // The worker fills m_pending while the window reads only m_groups, so the two threads share no
    // groups and need no lock for them.
    m_pending = FindGroups(items);
    m_inspector = std::make_unique<TInspector>();
    lStatus->setText(QStringLiteral("Vergleiche %1 Schriften...")
                         .arg(QLocale().toString(qlonglong(items.size()))));
    // A range of 0 to 0 makes Qt show a busy bar, which stays until showProgress knows the total.
    pbProgress->setRange(0, 0);
    pbProgress->setVisible(true);
    btnCancelCompare->setVisible(true);
    btnCancelCompare->setEnabled(true);
    // The worker gets these two pointers instead of the window, so it has no way to its widgets.
    // Both objects stay in place until compareFinished or the end of the window.
    TInspector* inspector = m_inspector.get();
    std::vector<TGroup>* pending = &m_pending;
    m_watcher.setFuture(
        QtConcurrent::run([inspector, pending] { return inspector->Inspect(*pending); }));
    m_progressTimer->start();
    updateButtons();
}

void TDuplicatesDlg::showProgress() {
    if (!m_inspector)
        return;
    // Zero until there is something to count, and the busy bar is left alone until then. Later, 3
    // GB become a range of 3,145,728, while a total under 1 KB still gives 1, as a range of 0
    // would bring the busy bar back.
    const qint64 total = m_inspector->bytesTotal();
    if (total <= 0)
        return;
    // In KB, so the range fits an int.
    pbProgress->setRange(0, int(std::max<qint64>(1, total / 1024)));
    pbProgress->setValue(int(m_inspector->bytesDone() / 1024));
    lStatus->setText(QStringLiteral("Vergleiche Dateien: %1 von %2")
                         .arg(m_inspector->filesDone())
                         .arg(m_inspector->filesTotal()));
}

void TDuplicatesDlg::compareFinished() {
    m_progressTimer->stop();
    // The worker has returned by now, so its result can be read without waiting and the inspector
    // can be freed.
    const bool complete = m_watcher.result();
    // Has to come before updateButtons, which takes an existing inspector as a running comparison.
    m_inspector.reset();
    pbProgress->setVisible(false);
    btnCancelCompare->setVisible(false);
    // After a cancel the half-read groups are dropped. m_groups is still empty from startCompare,
    // so the tree stays empty and the action buttons stay off.
    if (!complete) {
        m_pending.clear();
        lStatus->setText(QStringLiteral("Der Vergleich wurde abgebrochen."));
        updateButtons();
        return;
    }
    m_groups = std::move(m_pending);
    // A vector that was moved from has no guaranteed content, so it is emptied explicitly.
    m_pending.clear();
    fillTree();
    std::size_t copies = 0;
    for (const TGroup& g : m_groups)
        copies += g.copies.size();
    if (m_groups.empty())
        lStatus->setText(QStringLiteral("Keine Schrift ist mehrfach vorhanden."));
    else
        lStatus->setText((m_groups.size() == 1
                              ? QStringLiteral("1 Schrift")
                              : QStringLiteral("%1 Schriften").arg(m_groups.size())) +
                         QStringLiteral(" mehrfach vorhanden, %1 Kopien.").arg(copies));
    updateButtons();
}

void TDuplicatesDlg::fillTree() {
    // Each text and check state set below would otherwise report a change and start another walk
    // through the tree in updateButtons.
    const QSignalBlocker block(tvGroups);
    tvGroups->clear();
    // The groups are built outside the tree and added in one step. From then on the tree owns
    // them, and each group owns its copy rows.
    QList<QTreeWidgetItem*> tops;
    tops.reserve(qsizetype(m_groups.size()));
    for (std::size_t gi = 0; gi < m_groups.size(); ++gi) {
        const TGroup& g = m_groups[gi];
        auto* top = new TDupItem;
        top->setText(
            colName,
            QStringLiteral("%1 – %2 Kopien").arg(ShowControls(g.name)).arg(g.copies.size()));
        top->setData(colName, kGroupRole, int(gi));
        // Marks the row as a group; currentChanged then shows the group's reference copy.
        top->setData(colName, kCopyRole, -1);
        // Without the checkable flag a group has no box, so only single copies can be chosen.
        top->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        QFont bold = top->font(colName);
        bold.setBold(true);
        top->setFont(colName, bold);
        for (std::size_t ci = 0; ci < g.copies.size(); ++ci) {
            const TCopy& c = g.copies[ci];
            auto* row = new TDupItem(top);
            // Names and versions from outside: control characters shown, never acted on.
            row->setText(colName, ShowControls(c.path));
            row->setToolTip(colName, ShowControls(c.path));
            row->setText(colVersion, ShowControls(c.version));
            // The key is the version as read, not the text made for display.
            row->setData(colVersion, kSortRole, c.version);
            row->setText(colFormat, OutlineText(c.outline));
            row->setText(colSize, sizeText(c.size));
            // Has to be a qlonglong: TDupItem tells sizes from versions by exactly this type.
            row->setData(colSize, kSortRole, qlonglong(c.size));
            row->setTextAlignment(colSize, Qt::AlignRight | Qt::AlignVCenter);
            row->setText(colInstalled, c.installed ? QStringLiteral("Ja") : QStringLiteral("Nein"));
            row->setText(colUsed, c.used ? QStringLiteral("wird verwendet") : QString());
            row->setText(colMark, markCell(c, int(ci) == g.reference));
            // Sorting moves rows around, so a row finds its copy by these indexes and not by its
            // place in the tree.
            row->setData(colName, kGroupRole, int(gi));
            row->setData(colName, kCopyRole, int(ci));
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            row->setCheckState(colName, Qt::Unchecked);
            if (c.used) {
                QFont f = row->font(colUsed);
                f.setBold(true);
                row->setFont(colUsed, f);
            }
        }
        tops << top;
    }
    tvGroups->addTopLevelItems(tops);
    for (QTreeWidgetItem* top : std::as_const(tops))
        top->setFirstColumnSpanned(true); // only once in the tree
    tvGroups->expandAll();
    // A new comparison keeps the order the user chose. Until a header is clicked, the groups stay
    // in the order of m_groups.
    if (m_sortColumn >= 0)
        tvGroups->sortItems(m_sortColumn, m_sortOrder);
    // tops keeps the order of building, so this is a copy of the first group in m_groups, wherever
    // sorting has put that group.
    if (!tops.isEmpty())
        tvGroups->setCurrentItem(tops.front()->child(0));
    // Called by hand because the tree's signals are blocked here. With no groups the current item
    // is null and the preview is cleared.
    currentChanged(tvGroups->currentItem());
}

void TDuplicatesDlg::sortBy(int column) {
    // A second click on a column turns its order round and another column starts ascending: size,
    // size, version gives ascending, descending, ascending.
    if (m_sortColumn == column)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        m_sortOrder = Qt::AscendingOrder;
    m_sortColumn = column;
    tvGroups->header()->setSortIndicatorShown(true);
    tvGroups->header()->setSortIndicator(column, m_sortOrder);
    tvGroups->sortItems(column, m_sortOrder);
}

void TDuplicatesDlg::currentChanged(QTreeWidgetItem* current) {
    if (!current) {
        pbPreview->setCopy(QString(), 0, QString());
        return;
    }
    const int gi = current->data(colName, kGroupRole).toInt();
    int ci = current->data(colName, kCopyRole).toInt();
    // Covers the time in which the tree still has rows but m_groups is already empty.
    if (gi < 0 || std::size_t(gi) >= m_groups.size())
        return;
    const TGroup& g = m_groups[std::size_t(gi)];
    // A group row has no file of its own, so the preview takes the reference copy.
    if (ci < 0)
        ci = g.reference;
    const TCopy& c = g.copies[std::size_t(ci)];
    // The three values go into one arg call, which replaces them in a single pass, so a "%2"
    // inside a font name stays as it is. ShowControls runs over the joined text and so covers all
    // three.
    pbPreview->setCopy(c.path, c.face,
                       ShowControls(QStringLiteral("%1 – %2 – %3").arg(g.name, c.version, c.path)));
}

std::vector<std::pair<int, int>> TDuplicatesDlg::checkedCopies() const {
    std::vector<std::pair<int, int>> out;
    for (int t = 0; t < tvGroups->topLevelItemCount(); ++t) {
        const QTreeWidgetItem* top = tvGroups->topLevelItem(t);
        for (int r = 0; r < top->childCount(); ++r) {
            const QTreeWidgetItem* row = top->child(r);
            if (row->checkState(colName) == Qt::Checked)
                out.emplace_back(row->data(colName, kGroupRole).toInt(),
                                 row->data(colName, kCopyRole).toInt());
        }
    }
    // The walk follows the order on screen. Sorting by group and copy index makes the actions work
    // in the same order however the tree is sorted.
    std::sort(out.begin(), out.end());
    return out;
}

// Replaces the whole choice: a copy not in the list is unchecked. The pairs may come in any order,
// as a sorted copy is made for the binary search.
void TDuplicatesDlg::setChecked(const std::vector<std::pair<int, int>>& copies) {
    std::vector<std::pair<int, int>> sorted = copies;
    std::sort(sorted.begin(), sorted.end());
    // Without the block each changed row would call updateButtons, which looks at every row again;
    // one call at the end does instead.
    const QSignalBlocker block(tvGroups);
    for (int t = 0; t < tvGroups->topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = tvGroups->topLevelItem(t);
        for (int r = 0; r < top->childCount(); ++r) {
            QTreeWidgetItem* row = top->child(r);
            const std::pair<int, int> key{row->data(colName, kGroupRole).toInt(),
                                          row->data(colName, kCopyRole).toInt()};
            row->setCheckState(colName, std::binary_search(sorted.begin(), sorted.end(), key)
                                            ? Qt::Checked
                                            : Qt::Unchecked);
        }
    }
    tvGroups->viewport()->update();
    updateButtons();
}

void TDuplicatesDlg::btnAllButNewestClick() {
    setChecked(AllButNewest(m_groups));
}

void TDuplicatesDlg::btnAllButUsedClick() {
    const auto chosen = AllButUsed(m_groups);
    // The message leaves the present checks as they are, where an empty list given to setChecked
    // would clear them.
    if (chosen.empty()) {
        Msg::information(QStringLiteral("Keine der Kopien wird vom System verwendet: Keine der "
                                        "Schriften ist installiert, oder das System nimmt für "
                                        "sie eine andere Datei."),
                         this);
        return;
    }
    setChecked(chosen);
}

std::vector<TFontFileItem*> TDuplicatesDlg::checkedItems() const {
    // The font list's own items, found again by row: only fonts still listed are handed on.
    std::vector<TFontFileItem*> items;
    for (const auto& [gi, ci] : checkedCopies()) {
        const TCopy& c = m_groups[std::size_t(gi)].copies[std::size_t(ci)];
        // The stored pointer is only looked up here, not followed, since the item may have left
        // the list since the comparison.
        const int row = m_host.rowOf(c.item);
        if (row >= 0)
            if (TFontFileItem* item = m_host.itemAt(row))
                items.push_back(item);
    }
    return items;
}

void TDuplicatesDlg::btnUnInstallClick() {
    const std::vector<TFontFileItem*> items = checkedItems();
    if (items.empty()) {
        Msg::error(QStringLiteral("Bitte wählen Sie mindestens eine Kopie, die deinstalliert "
                                  "werden soll."),
                   this);
        return;
    }
    // Stands in for the font list during this call, so the uninstall works on the checked copies
    // and the wrapper notes whether a row went or changed. The button is off while a comparison
    // runs, so startCompare below is free to begin.
    TCheckedCopiesHost host(m_host, items);
    host.setWindow(this);
    acUnInstallExecute(host, true);
    // Rows went or installed states changed, and with them fontconfig's choice: compare anew.
    if (host.changed())
        startCompare();
}

void TDuplicatesDlg::btnCopyClick() {
    const std::vector<TFontFileItem*> items = checkedItems();
    if (items.empty()) {
        Msg::error(QStringLiteral("Bitte wählen Sie mindestens eine Kopie, die kopiert werden "
                                  "soll."),
                   this);
        return;
    }
    // Copying changes neither rows nor installed states, so the result is not asked for changes
    // and the comparison stays.
    TCheckedCopiesHost host(m_host, items);
    host.setWindow(this);
    acCopyFontsExecute(host);
}

void TDuplicatesDlg::btnAddToSetClick() {
    // Uses the checked copies directly instead of checkedItems(): a set entry needs only path and
    // face, not an item still in the list.
    const auto chosen = checkedCopies();
    if (chosen.empty()) {
        Msg::error(QStringLiteral("Bitte wählen Sie mindestens eine Kopie, die in eine Sammlung "
                                  "aufgenommen werden soll."),
                   this);
        return;
    }
    // Read anew for each click, so the names offered are those in the file now, and written back
    // by save() below.
    TFontSetList sets;
    QString problem;
    if (!sets.load(TFontSetList::defaultFile(), &problem)) {
        Msg::error(problem, this);
        return;
    }
    QStringList names;
    for (const TFontSet& s : sets.sets())
        if (!s.isSearch())
            names << s.name;
    bool ok = false;
    // The field is editable, so the text may name an existing set or a new one. Blanks at its ends
    // are dropped before the lookup.
    const QString name =
        QInputDialog::getItem(this, QStringLiteral("In Sammlung aufnehmen"),
                              QStringLiteral("&Sammlung (ein neuer Name legt sie an):"), names, 0,
                              true, &ok)
            .trimmed();
    if (!ok)
        return;
    QString error;
    // An existing set is used as it is. Only an unknown name is created, and one that create()
    // refuses ends here with its message.
    if (!sets.find(name) && !sets.create(name, QString(), &error)) {
        Msg::error(error, this);
        return;
    }
    std::vector<TFontSetEntry> faces;
    for (const auto& [gi, ci] : chosen) {
        const TCopy& c = m_groups[std::size_t(gi)].copies[std::size_t(ci)];
        faces.push_back({c.path, c.face});
    }
    const int added = sets.addFaces(name, faces, &error);
    // A negative count means that adding failed, and then save() is not called. 0 is no failure:
    // the faces were in the set before, and the message below says so.
    if (added < 0 || !sets.save(&error)) {
        Msg::error(error, this);
        return;
    }
    Msg::information(added == 0 ? QStringLiteral("Die gewählten Schriften sind schon in der "
                                                 "Sammlung \"%1\".")
                                      .arg(name)
                                : QStringLiteral("%1 in die Sammlung \"%2\" aufgenommen.")
                                      .arg(FontCountText(added), name),
                     this);
}

void TDuplicatesDlg::btnCancelCompareClick() {
    if (m_inspector) {
        // Only asks the workers to stop and does not wait, so the window stays responsive.
        // compareFinished follows and reports the cancel; until then the button is off.
        m_inspector->cancel();
        btnCancelCompare->setEnabled(false);
    }
}

bool TDuplicatesDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only reacts to the event and then passes it on, so the viewport still handles its own
    // resize.
    if (watched == tvGroups->viewport() && event->type() == QEvent::Resize)
        fitNameColumn();
    return QDialog::eventFilter(watched, event);
}

void TDuplicatesDlg::fitNameColumn() {
    // The path takes the room the other columns leave, but never less than a readable width:
    // a narrow window scrolls sideways instead.
    int others = 0;
    // Relies on the columns from colVersion to colMark being numbered without a gap, with the name
    // column outside that range.
    for (int c = colVersion; c <= colMark; ++c)
        others += tvGroups->columnWidth(c);
    const int room = tvGroups->viewport()->width() - others;
    // With 600 pixels for the other columns and an average character of 7, the minimum is 196: a
    // viewport of 1000 gives the path 400, one of 700 leaves 100 and so gives 196.
    tvGroups->setColumnWidth(colName, std::max(fontMetrics().averageCharWidth() * 28, room));
}

void TDuplicatesDlg::reject() {
    // Esc, the close box and the button all come through here, so the worker has ended before the
    // window closes.
    stopCompare();
    QDialog::reject();
}

void TDuplicatesDlg::updateButtons() {
    const bool ready = !m_inspector && !m_groups.empty();
    btnAllButNewest->setEnabled(ready);
    btnAllButUsed->setEnabled(ready);
    // While a comparison runs, the first test fails and the tree is not walked.
    const bool any = ready && !checkedCopies().empty();
    btnUnInstall->setEnabled(any);
    btnCopy->setEnabled(any);
    btnAddToSet->setEnabled(any);
}

void acDuplicatesExecute(TManageHost& host) {
    // Lives on the stack for one modal run; its destructor makes sure that no worker outlasts it.
    TDuplicatesDlg dlg(host, host.window());
    dlg.exec();
}
