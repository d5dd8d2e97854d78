// The Info grid: rows, captions, values, size text, row heights and the copied text.
#include "ViewsTestSupport.h"
#include "views/FontViews.h"
#include "views/InfoCellDelegate.h"
#include "views/InfoPage.h"
#include "views/SinglePage.h"

#include "common/TestEnv.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace viewstest;

TEST(InfoGrid, FileSizeText) {
    const QLocale de(QLocale::German, QLocale::Germany);
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {64908, "63,4 KB (64.908 Bytes)"},
        {512, "512 Bytes (512 Bytes)"},
        {0, "0 Bytes (0 Bytes)"},
        {1023, "1.023 Bytes (1.023 Bytes)"},
        {1024, "1 KB (1.024 Bytes)"},
        {1048575, "1.024 KB (1.048.575 Bytes)"}, // 1023,999 rounds up
        {1048576, "1 MB (1.048.576 Bytes)"},
        {5ll * 1024 * 1024 * 1024 + 512ll * 1024 * 1024, "5,5 GB (5.905.580.032 Bytes)"},
        {qint64(1) << 50, "1 PB (1.125.899.906.842.624 Bytes)"},
        {qint64(1) << 61, "2 EB (2.305.843.009.213.693.952 Bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSizeText(c.bytes, de), QString::fromUtf8(c.text)) << c.bytes;
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(FileSizeText(64908, en), QStringLiteral("63.4 KB (64,908 Bytes)"));
}

TEST(InfoGrid, RowsCaptionsAndValues) {
    TInfoPage page;
    const QStringList caps = InfoRowCaptions();
    ASSERT_EQ(caps.size(), kInfoRowCount);
    EXPECT_EQ(page.Grid()->rowCount(), kInfoRowCount);
    EXPECT_EQ(page.Grid()->columnCount(), 2);
    QFont bold = page.Grid()->item(0, 0)->font();
    EXPECT_GE(page.Grid()->columnWidth(0), 120);
    EXPECT_GT(page.Grid()->columnWidth(0),
              QFontMetrics(bold).horizontalAdvance(QStringLiteral("Dateiname & -pfad")))
        << "captions are not clipped";
    EXPECT_TRUE(page.Grid()->item(0, 0)->font().bold());
    EXPECT_EQ(page.Caption(3), QStringLiteral("Dateiname & -pfad"));
    EXPECT_EQ(page.Caption(16), QStringLiteral("URL Verkäufer"));

    TFontFileItem item = makeItem(QStringLiteral("Fam"), QStringLiteral("Fam Bold"), fsBold,
                                  QStringLiteral("fam.ttf"));
    item.FSubFamily = "Bold";
    item.FPSname = "Fam-Bold";
    item.FIdentifier = "id";
    item.FVersion = "Version 1.0";
    item.FTrademark = "tm";
    item.FCopyright = "(c) ÄÖÜ";
    item.FManufacturerName = "maker";
    item.FDesigner = "designer";
    item.FDescription = "desc";
    item.FURLVendor = "https://v";
    item.FURLDesigner = "https://d";
    item.FLicenseInfoURL = "https://l";
    item.FLicenseDescription = "license";
    item.FFileSize = 512;
    page.Fill(item);
    const QStringList expected = {
        "Nein",        "fam.ttf",   "/fonts/",   "/fonts/fam.ttf", "512 Bytes (512 Bytes)",
        "Fam Bold",    "Fam",       "Bold",      "Fam-Bold",       "id",
        "Version 1.0", "tm",        "(c) ÄÖÜ",   "maker",          "designer",
        "desc",        "https://v", "https://d", "https://l",      "license"};
    for (int row = 0; row < 20; ++row)
        EXPECT_EQ(page.Value(row), expected[row]) << row;
}

TEST(InfoGrid, MultiLineValueGrowsItsRow) {
    TInfoPage page;
    page.resize(500, 600);
    page.show();
    TFontFileItem item = makeItem(QStringLiteral("Fam"), QStringLiteral("Fam"));
    page.Fill(item);
    const int plain = page.Grid()->rowHeight(15);
    EXPECT_GE(plain, 21);
    item.FDescription = "line one\nline two\nline three";
    page.Fill(item);
    EXPECT_GT(page.Grid()->rowHeight(15), plain);

    // Filled while hidden: the rows are fitted when the grid is shown again.
    page.hide();
    item.FDescription = "one\ntwo\nthree\nfour\nfive\nsix";
    page.Fill(item);
    page.show();
    EXPECT_GT(page.Grid()->rowHeight(15), 3 * plain);
    item.FDescription = "";
    page.Fill(item);
    EXPECT_EQ(page.Value(15), QString()) << "an absent field shows an empty cell";
}

// Every row is as high as its wrapped text at the value column's current width (never less
// than 21 pixels), and the value column fills the rest of the grid.
namespace {
void expectRowsFitted(const QTableWidget* grid, const char* when) {
    // The view's own measure of a row at the current column widths.
    const QAbstractItemView* view = grid;
    EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width()) << when;
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_EQ(grid->rowHeight(row), std::max(21, view->sizeHintForRow(row)))
            << when << ", row " << row;
}
} // namespace

TEST(InfoGrid, RowsFitWrappedValuesAtTheCurrentWidth) {
    // As in the main window: the page sits in a placeholder of a tab that is not shown at
    // first, and is filled before it is shown for the first time.
    QTabWidget tabs;
    auto* first = new QWidget;
    auto* holder = new QWidget;
    tabs.addTab(first, QStringLiteral("Einzelansicht"));
    tabs.addTab(holder, QStringLiteral("Info"));
    TRecordingHost host;
    TFontViews views(host);
    PlacePage(first, views.Single());
    PlacePage(holder, views.Info());
    TInfoPage* page = views.Info();
    tabs.resize(800, 400); // the rows need a scroll bar
    tabs.show();
    QCoreApplication::processEvents();

    TFontFileItem item = makeItem(QStringLiteral("Fam"), QStringLiteral("Fam Regular"));
    item.FTrademark = "Fam is a trademark of Some Foundry, Inc. registered in U.S. Patent and "
                      "Trademark Office and certain other jurisdictions.";
    item.FDescription = "first paragraph\nsecond paragraph";
    item.FCopyright = "Copyright (c) 2010 Some Foundry. Copyright (c) 2012 Another Foundry, Inc.";
    item.FLicenseDescription = "This font is licensed under a licence with a rather long name.";
    item.FFilePath = QStringLiteral("/a/rather/long/folder/name/");
    views.UpdateFont(&item, true);
    tabs.setCurrentIndex(1);
    QCoreApplication::processEvents();
    QTableWidget* grid = page->Grid();
    expectRowsFitted(grid, "first shown");
    EXPECT_EQ(grid->rowHeight(2), 21) << "a one-line path takes one line";

    tabs.resize(420, 400); // narrower: the trademark wraps into more lines
    QCoreApplication::processEvents();
    expectRowsFitted(grid, "narrower");
    const int narrowTrademark = grid->rowHeight(11);
    tabs.resize(1200, 400);
    QCoreApplication::processEvents();
    expectRowsFitted(grid, "wider");
    EXPECT_LT(grid->rowHeight(11), narrowTrademark);

    // Filled on another tab, then shown again.
    tabs.setCurrentIndex(0);
    item.FTrademark = "tm";
    item.FFilePath = QStringLiteral("/a/rather/long/folder/name/that/still/fits/on/one/line/");
    page->Fill(item);
    tabs.setCurrentIndex(1);
    QCoreApplication::processEvents();
    expectRowsFitted(grid, "shown again");
    EXPECT_EQ(grid->rowHeight(11), 21);
}

TEST(InfoGrid, CopySelectedRowsOnlyOnInfoTab) {
    TRecordingHost host;
    TFontViews views(host);
    QAction copy(QStringLiteral("Markierte Info-Zeilen kopieren"));
    QMenu popup;
    popup.addAction(&copy);
    views.Info()->SetCopyAction(&copy, &popup);

    TFontFileItem item = makeItem(QStringLiteral("Fam"), QStringLiteral("Fam Bold"));
    item.FDescription = "two\nlines";
    views.UpdateFont(&item, true);

    for (const char* page : {"tsSingle", "tsSizeList", "tsInfo", "tsCompare", "tsListe"}) {
        host.page = QLatin1String(page);
        views.pcMainChange();
        EXPECT_EQ(copy.isEnabled(), host.page == "tsInfo") << page;
        EXPECT_EQ(host.dragEnabled, host.page == "tsCompare") << page;
    }
    host.page = QStringLiteral("tsInfo");
    views.pcMainChange();

    QTableWidget* grid = views.Info()->Grid();
    grid->selectRow(6);
    grid->selectionModel()->select(grid->model()->index(5, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->index(15, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString expected =
        QStringLiteral("Voller Name\tFam Bold\nSchriftfamilie\tFam\nBeschreibung\ttwo lines");
    EXPECT_EQ(views.Info()->SelectedRowsText(), expected);
    QGuiApplication::clipboard()->clear();
    copy.trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
}

TEST(InfoGrid, FacesAxesInstancesFeaturesColourAndEmbedding) {
    const QString tables = gmtest::fixturesDir() + QStringLiteral("/tables/");
    if (!QFileInfo::exists(tables + "GlyphmoorVar.ttf"))
        GTEST_SKIP() << "fixture fonts not built";
    const QStringList caps = InfoRowCaptions();
    auto row = [&](const char* caption) { return int(caps.indexOf(QString::fromUtf8(caption))); };
    TInfoPage page;
    {
        TFontFileItem item(tables + "GlyphmoorVar.ttf");
        ASSERT_EQ(item.LoadFromFile(), 0);
        page.Fill(item);
        EXPECT_EQ(page.Value(row("Schrift der Sammlung")), QString());
        EXPECT_EQ(page.Value(row("Glyphen")), QLocale().toString(item.FFacts.glyphCount));
        EXPECT_EQ(page.Value(row("Variabel")), QStringLiteral("Ja (2 Achsen)"));
        EXPECT_EQ(page.Value(row("Achsen")),
                  QStringLiteral("wght „Weight“: 100 bis 900, Standard 400\n"
                                 "wdth „Width“: 75 bis 125, Standard 100"));
        EXPECT_EQ(page.Value(row("Benannte Instanzen")),
                  QStringLiteral("Thin (wght 100, wdth 100)\nRegular (wght 400, wdth 100)\n"
                                 "Bold (wght 700, wdth 100)\nCondensed Bold (wght 700, wdth 75)"));
        EXPECT_TRUE(page.Value(row("OpenType-Features"))
                        .startsWith(QStringLiteral("kern, liga, locl, smcp, ss01 „Einstöckiges a“\n"
                                                   "DFLT: kern, liga, smcp, ss01\n")));
        EXPECT_EQ(page.Value(row("Farbtabellen")), QStringLiteral("keine"));
        EXPECT_EQ(page.Value(row("Einbettung")), QStringLiteral("Bearbeitbar"));
        // Looked at by eye: the grid with the new rows at a small and a large size.
        for (const QSize size : {QSize(800, 600), QSize(1600, 1200)}) {
            page.resize(size);
            page.show();
            page.Grid()->scrollToBottom();
            QCoreApplication::processEvents();
            page.grab().save(QStringLiteral(GM_BINARY_DIR "/info-variable-%1x%2.png")
                                 .arg(size.width())
                                 .arg(size.height()));
        }
        page.hide();
    }
    {
        TFontFileItem item(tables + "GlyphmoorQuad.ttc");
        item.FFaceIndex = 2;
        ASSERT_EQ(item.LoadFromFile(), 0);
        page.Fill(item);
        EXPECT_EQ(page.Value(row("Voller Name")), QStringLiteral("Glyphmoor Quad Italic"));
        EXPECT_EQ(page.Value(row("Schrift der Sammlung")),
                  QStringLiteral("Index 2 (3. von 4 Schriften)"));
        EXPECT_EQ(page.Value(row("Variabel")), QStringLiteral("Nein"));
        EXPECT_EQ(page.Value(row("Achsen")), QString());
    }
    {
        TFontFileItem item(tables + "GlyphmoorColour.ttf");
        ASSERT_EQ(item.LoadFromFile(), 0);
        page.Fill(item);
        EXPECT_EQ(page.Value(row("Farbtabellen")), QStringLiteral("COLR/CPAL"));
        EXPECT_EQ(page.Value(row("Einbettung")), QStringLiteral("Eingeschränkt"));
        EXPECT_EQ(page.Value(row("OpenType-Features")), QStringLiteral("keine"));
    }
}

// The value cells are measured and drawn from a kept layout of their text instead of letting the
// style lay it out for every size and paint: the rows must be as high and the grid must look
// exactly as with the style's sizes and drawing, for every kind of value, in every state of a
// row, after the values or the width change, and where the style shortens a text (a word wider
// than the cell, a row too low for its text).
namespace {
class TStylePaintedDelegate : public TInfoCellDelegate {
public:
    using TInfoCellDelegate::TInfoCellDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 4); // the style's size
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index); // the style's own drawing
    }
};

std::vector<int> rowHeights(const QTableWidget* grid) {
    std::vector<int> heights;
    for (int row = 0; row < grid->rowCount(); ++row)
        heights.push_back(grid->rowHeight(row));
    return heights;
}

// The grid measured and drawn by its delegate and by the style only: the row heights, and the
// first pixel that differs. fitted: the rows are as the grid fitted them (not set by hand).
void expectSameAsStyle(QTableWidget* grid, const char* when, bool fitted = true) {
    auto* own = static_cast<TInfoCellDelegate*>(grid->itemDelegate());
    const int before = own->LayoutPaints();
    const QImage kept = grid->viewport()->grab().toImage();
    EXPECT_GT(own->LayoutPaints(), before) << when << ": no cell drew a kept layout";
    const std::vector<int> ownHeights = rowHeights(grid);
    TStylePaintedDelegate style;
    grid->setItemDelegate(&style);
    if (fitted) {
        grid->resizeRowsToContents();
        const std::vector<int> styleHeights = rowHeights(grid);
        for (int row = 0; row < grid->rowCount(); ++row)
            EXPECT_EQ(ownHeights[size_t(row)], styleHeights[size_t(row)])
                << when << ": height of row " << row;
    }
    const QImage drawn = grid->viewport()->grab().toImage();
    grid->setItemDelegate(own);
    for (int row = 0; row < grid->rowCount(); ++row)
        grid->setRowHeight(row, ownHeights[size_t(row)]);
    ASSERT_EQ(kept.size(), drawn.size()) << when;
    for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x)
            if (kept.pixel(x, y) != drawn.pixel(x, y)) {
                const QModelIndex at = grid->indexAt(QPoint(x, y));
                ADD_FAILURE() << when << ": pixel " << x << "," << y << " (row " << at.row()
                              << ", column " << at.column() << ") differs";
                return;
            }
}
} // namespace

TEST(InfoGrid, KeptLayoutsDrawAsTheStyleDoes) {
    TInfoPage page;
    page.resize(640, 900);
    page.show();
    QCoreApplication::processEvents();
    QTableWidget* grid = page.Grid();
    ASSERT_NE(dynamic_cast<TInfoCellDelegate*>(grid->itemDelegate()), nullptr);

    QString licence;
    for (int i = 0; i < 40; ++i)
        licence += QStringLiteral("Permission is hereby granted, free of charge, to any person "
                                  "obtaining a copy of the font software. ");
    licence += QStringLiteral("\n\nTHE FONT SOFTWARE IS PROVIDED \"AS IS\".");
    TFontFileItem item = makeItem(QStringLiteral("Fam"), QStringLiteral("Fam Regular"));
    item.FLicenseDescription = licence.toStdString();
    item.FDescription = "line one\nline two\n\nline four after an empty line";
    item.FCopyright = "Copyright © 2024 Ünïcödé Föundry — «quoted» ﬁ ligature, Ελληνικά, Кириллица";
    item.FTrademark = "עברית and العربية mixed with Latin text that wraps at the end of the cell "
                      "because it goes on for a while";
    item.FDesigner = "漢字かな交じり文と한국어 text";
    item.FManufacturerName = "a\ttab and combining marks: a\u0301 e\u0308 o\u0327";
    // A word wider than the cell: the style shortens it.
    item.FURLVendor = "https://example.org/" + std::string(300, 'x');
    page.Fill(item);
    QCoreApplication::processEvents();
    expectSameAsStyle(grid, "first values");

    // Other values at the same width: nothing of the last font's layouts shows.
    TFontFileItem other = item;
    other.FLicenseDescription = "short licence";
    other.FCopyright = "Copyright © 2025 Another Foundry";
    other.FDescription = "line one\nline two";
    page.Fill(other);
    QCoreApplication::processEvents();
    expectSameAsStyle(grid, "other values");
    EXPECT_EQ(page.Value(19), QStringLiteral("short licence"));

    page.Fill(item);
    page.resize(420, 900); // the texts wrap at a new width
    QCoreApplication::processEvents();
    expectSameAsStyle(grid, "narrower");

    grid->selectRow(12);
    grid->selectionModel()->select(grid->model()->index(19, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->setFocus();
    QCoreApplication::processEvents();
    expectSameAsStyle(grid, "rows selected");
    grid->clearSelection();
    grid->clearFocus();

    // A row lower than its text: the style cuts the text at the last line that shows whole.
    grid->setRowHeight(15, 30);
    grid->setRowHeight(19, 47);
    expectSameAsStyle(grid, "rows too low", false);

    // The grid in another font.
    QFont big = grid->font();
    big.setPointSize(big.pointSize() + 5);
    grid->setFont(big);
    page.Fill(item);
    QCoreApplication::processEvents();
    expectSameAsStyle(grid, "larger font");
}
