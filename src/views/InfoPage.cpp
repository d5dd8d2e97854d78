#include "views/InfoPage.h"

#include "views/InfoCellDelegate.h"

#include "catalogue/FontDirItem.h"
#include "preview/FaceDetails.h"
#include "preview/PreviewState.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

QString FileSizeText(qint64 bytes, const QLocale& locale) {
    static const char* const units[] = {" Bytes", " KB", " MB", " GB", " TB", " PB", " EB"};
    int unit = 0;
    double scaled = double(bytes);
    while (unit < 6 && std::fabs(scaled) >= 1024.0) {
        scaled /= 1024.0;
        ++unit;
    }
    // At most one decimal place: "63,4", but "512" rather than "512,0".
    QString number = locale.toString(scaled, 'f', 1);
    const QString zeroTail = locale.decimalPoint() + locale.zeroDigit();
    if (number.endsWith(zeroTail))
        number = locale.toString(scaled, 'f', 0);
    return number + QLatin1String(units[unit]) + QStringLiteral(" (") + locale.toString(bytes) +
           QStringLiteral(" Bytes)");
}

QStringList InfoRowCaptions() {
    return {QStringLiteral("Installiert"),
            QStringLiteral("Dateiname"),
            QStringLiteral("Pfad"),
            QStringLiteral("Dateiname & -pfad"),
            QStringLiteral("Dateigröße"),
            QStringLiteral("Voller Name"),
            QStringLiteral("Schriftfamilie"),
            QStringLiteral("Schriftschnitt"),
            QStringLiteral("Postscript-Name"),
            QStringLiteral("Identifikation"),
            QStringLiteral("Version"),
            QStringLiteral("Warenzeichen"),
            QStringLiteral("Copyright"),
            QStringLiteral("Hersteller"),
            QStringLiteral("Designer"),
            QStringLiteral("Beschreibung"),
            QStringLiteral("URL Verkäufer"),
            QStringLiteral("URL Designer"),
            QStringLiteral("URL Lizenz"),
            QStringLiteral("Lizenz"),
            QStringLiteral("Schrift der Sammlung"),
            QStringLiteral("Glyphen"),
            QStringLiteral("Variabel"),
            QStringLiteral("Achsen"),
            QStringLiteral("Benannte Instanzen"),
            QStringLiteral("OpenType-Features"),
            QStringLiteral("Farbtabellen"),
            QStringLiteral("Einbettung")};
}

QStringList InfoRowValues(const TFontFileItem& f, const QLocale& locale,
                          const TFontDetails* given) {
    TFontDetails read;
    const bool sfnt = f.FFontType != ftType1;
    if (!given && sfnt && !f.FFullFileName.isEmpty())
        FaceDetails(f.FFullFileName, f.FFaceIndex, &read, nullptr); // what is readable
    const TFontDetails& d = given ? *given : read;
    const TFontFacts& facts = f.FFacts;
    QStringList axes, instances;
    for (const TFontAxis& a : d.axes)
        axes << AxisText(a);
    for (const TFontInstance& i : d.instances)
        instances << InstanceText(i, d.axes);
    QString features = FeaturesText(d);
    if (d.scripts.size() > 1)
        features += QStringLiteral("\n") + ScriptFeaturesText(d);
    const QString none = sfnt ? QStringLiteral("keine") : QString();
    return {f.FInstalled ? QStringLiteral("Ja") : QStringLiteral("Nein"),
            f.FFileName,
            f.FFilePath,
            f.FFullFileName,
            FileSizeText(f.FFileSize, locale),
            fromNarrow(f.FFontName),
            fromNarrow(f.FFamily),
            fromNarrow(f.FSubFamily),
            fromNarrow(f.FPSname),
            fromNarrow(f.FIdentifier),
            fromNarrow(f.FVersion),
            fromNarrow(f.FTrademark),
            fromNarrow(f.FCopyright),
            fromNarrow(f.FManufacturerName),
            fromNarrow(f.FDesigner),
            fromNarrow(f.FDescription),
            fromNarrow(f.FURLVendor),
            fromNarrow(f.FURLDesigner),
            fromNarrow(f.FLicenseInfoURL),
            fromNarrow(f.FLicenseDescription),
            FaceIndexText(f.FFaceIndex, f.FFaceCount),
            facts.glyphCount ? locale.toString(facts.glyphCount) : QString(),
            !sfnt            ? QString()
            : facts.variable ? QStringLiteral("Ja (%1 Achsen)").arg(d.axes.size())
                             : QStringLiteral("Nein"),
            axes.join(QLatin1Char('\n')),
            instances.join(QLatin1Char('\n')),
            features.isEmpty() ? none : features,
            facts.colourTables ? ColourTablesText(facts.colourTables) : none,
            facts.hasOs2 ? EmbeddingText(facts.fsType) : QString()};
}

TInfoPage::TInfoPage(TPreviewState* state, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InfoPage"));
    if (state) {
        connect(state, &TPreviewState::itemChanged, this, [this](const TFontFileItem* item) {
            if (item)
                Fill(*item);
        });
        // "Installiert" follows an install or uninstall of the font shown at once.
        connect(state, &TPreviewState::itemStateChanged, this,
                [this](const TFontFileItem* item) { Fill(*item); });
    }
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);

    m_grid = new QTableWidget(kInfoRowCount, 2, this);
    m_grid->setObjectName(QStringLiteral("AdvStringGrid1"));
    // Tab moves on to the next control (the arrow keys move between the rows), so the grid
    // does not keep the focus for 40 presses.
    m_grid->setTabKeyNavigation(false);
    m_grid->horizontalHeader()->hide(); // no fixed row
    m_grid->verticalHeader()->hide();
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown: a scroll bar that comes and goes with the values (a licence text of some
    // kilobytes needs one, the next font's values do not) changes the width the rows are wrapped
    // to, and every change of the selection would measure and paint them twice.
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setItemDelegate(new TInfoCellDelegate(m_grid));
    m_grid->setWordWrap(true);
    m_grid->setTextElideMode(Qt::ElideNone);
    // The value column fills the rest of the viewport. Its width is set here (fitRows) rather
    // than by the header's stretch, which a hidden header applies only in a later turn: rows
    // measured before that would be fitted to the narrow default width and stay far too tall.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The caption column looks like a fixed column: bold text on the button face. It is 120
    // pixels wide, or wider when a bold caption would not fit in the window's font.
    QFont bold = m_grid->font();
    bold.setBold(true);
    const QStringList captions = InfoRowCaptions();
    {
        const QFontMetrics fm(bold);
        int widest = 0;
        for (const QString& c : captions)
            widest = std::max(widest, fm.horizontalAdvance(c));
        m_grid->setColumnWidth(0, std::max(120, widest + 14));
    }
    m_grid->verticalHeader()->setMinimumSectionSize(21);
    m_grid->verticalHeader()->setDefaultSectionSize(21);
    lay->addWidget(m_grid);

    for (int row = 0; row < kInfoRowCount; ++row) {
        auto* cap = new QTableWidgetItem(captions[row]);
        cap->setFont(bold);
        cap->setBackground(palette().button());
        cap->setForeground(palette().buttonText());
        cap->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_grid->setItem(row, 0, cap);
        auto* val = new QTableWidgetItem;
        val->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_grid->setItem(row, 1, val);
    }

    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_popup)
            m_popup->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    m_grid->viewport()->installEventFilter(this);
}

bool TInfoPage::eventFilter(QObject* watched, QEvent* event) {
    // A new viewport width (window resized, splitter moved, scroll bar shown or hidden, the
    // layout settling after the first show) changes how the values wrap.
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize)
        fitRows();
    return QWidget::eventFilter(watched, event);
}

void TInfoPage::SetCopyAction(QAction* acCopyFontInfo, QMenu* popup) {
    if (m_acCopyFontInfo)
        disconnect(m_acCopyFontInfo, nullptr, this, nullptr);
    m_acCopyFontInfo = acCopyFontInfo;
    m_popup = popup;
    if (!acCopyFontInfo)
        return;
    connect(acCopyFontInfo, &QAction::triggered, this, &TInfoPage::acCopyFontInfoExecute);
    if (!m_popup) {
        m_popup = new QMenu(this);
        m_popup->addAction(acCopyFontInfo);
    }
    // Ctrl+C reaches the action while the grid has the focus, also when it is in no menu.
    if (!m_grid->actions().contains(acCopyFontInfo))
        m_grid->addAction(acCopyFontInfo);
}

void TInfoPage::AddInfo(int& row, const QString& value) {
    if (row < kInfoRowCount)
        m_grid->item(row, 1)->setText(value);
    ++row;
}

void TInfoPage::Fill(const TFontFileItem& item) {
    int row = 0;
    for (const QString& v : InfoRowValues(item))
        AddInfo(row, v);
    fitRows();
}

void TInfoPage::fitRows() {
    // Measuring wrapped text is the costly part of a refresh; a hidden grid is fitted when it is
    // shown.
    if (!m_grid->isVisible()) {
        m_rowsToFit = true;
        return;
    }
    m_rowsToFit = false;
    if (m_fitting) {
        // Setting the widths below can show or hide the scroll bar, which resizes the viewport
        // again: fit once more with the new width when the current pass is done.
        m_fitAgain = true;
        return;
    }
    m_fitting = true;
    // Narrower values wrap into more lines, so the scroll bar can only appear when the width
    // shrinks and vanish when it grows: the passes settle after at most a few rounds.
    for (int pass = 0; pass < 4; ++pass) {
        m_fitAgain = false;
        const int valueWidth = std::max(m_grid->horizontalHeader()->minimumSectionSize(),
                                        m_grid->viewport()->width() - m_grid->columnWidth(0));
        if (m_grid->columnWidth(1) != valueWidth)
            m_grid->setColumnWidth(1, valueWidth);
        m_grid->resizeRowsToContents();
        if (!m_fitAgain)
            break;
    }
    m_fitting = false;
}

void TInfoPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_rowsToFit)
        fitRows();
}

QString TInfoPage::Value(int row) const {
    const QTableWidgetItem* it = m_grid->item(row, 1);
    return it ? it->text() : QString();
}

QString TInfoPage::Caption(int row) const {
    const QTableWidgetItem* it = m_grid->item(row, 0);
    return it ? it->text() : QString();
}

QString TInfoPage::SelectedRowsText() const {
    QList<int> rows;
    for (const QModelIndex& idx : m_grid->selectionModel()->selectedRows())
        rows.append(idx.row());
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (int row : rows) {
        QString value = Value(row);
        value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        value.replace(QLatin1Char('\r'), QLatin1Char(' '));
        lines.append(Caption(row) + QLatin1Char('\t') + value);
    }
    return lines.join(QLatin1Char('\n'));
}

void TInfoPage::acCopyFontInfoExecute() {
    const QString text = SelectedRowsText();
    if (text.isEmpty())
        return;
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setText(text);
}

void TInfoPage::ActiveChanged(bool active) {
    if (m_acCopyFontInfo)
        m_acCopyFontInfo->setEnabled(active);
}
