// Content of the size ladder and the style list, and when the dirty flags rebuild them.
#include "ViewsTestSupport.h"
#include "views/FontViews.h"
#include "views/SinglePage.h"
#include "views/SizeListPage.h"
#include "views/StylesListPage.h"

#include <QCheckBox>
#include <QWidget>
#include <gtest/gtest.h>

using namespace viewstest;

namespace {
// Declaration order matters: views is constructed with a reference to host, so host must come
// first and is destroyed last. show() sets host.page before calling pcMainChange(), so
// activePage() already names the new tab while the change is handled.
struct Views {
    TRecordingHost host;
    TFontViews views{host};
    void show(const char* page) {
        host.page = QLatin1String(page);
        views.pcMainChange();
    }
};
} // namespace

TEST(SizeList, LadderOfNineSizesWithTwoLineText) {
    TSizeListPage page;
    page.SizeListTextChange(QStringLiteral("Zeile eins\nZeile zwei"));
    const QList<TTextParagraph> paras = page.Paragraphs();
    const int sizes[] = {8, 12, 18, 24, 36, 48, 60, 72, 84};
    // Per size: label + first line, second line, empty paragraph.
    ASSERT_EQ(paras.size(), 9 * 3);
    for (int i = 0; i < 9; ++i) {
        const TTextParagraph& first = paras[i * 3];
        // The label and the sample share one paragraph as two runs, so run 1 must exist before it
        // is read below.
        ASSERT_EQ(first.size(), 2);
        EXPECT_EQ(first[0].Text, QString::number(sizes[i]) + QLatin1Char('\t'));
        EXPECT_EQ(first[0].StyleName, QStringLiteral("FontSize"));
        EXPECT_EQ(first[0].FontName, QStringLiteral("Arial"));
        EXPECT_EQ(first[1].Text, QStringLiteral("Zeile eins"));
        EXPECT_EQ(first[1].StyleName, QStringLiteral("FS%1").arg(sizes[i]));
        EXPECT_EQ(first[1].Size, sizes[i]);
        const TTextParagraph& second = paras[i * 3 + 1];
        ASSERT_EQ(second.size(), 1);
        EXPECT_EQ(second[0].Text, QStringLiteral("Zeile zwei"));
        EXPECT_EQ(second[0].Size, sizes[i]);
        const TTextParagraph& empty = paras[i * 3 + 2];
        EXPECT_TRUE(empty[0].Text.isEmpty());
        EXPECT_EQ(empty[0].StyleName, QStringLiteral("Normal text"));
    }
}

TEST(SizeList, FormatChangesFaceAndStyleOfSamplesOnly) {
    TSizeListPage page;
    page.SizeListTextChange(QStringLiteral("Probe"));
    page.SizeListFormat(QStringLiteral("DejaVu Serif"), fsBold | fsStrikeOut);
    EXPECT_EQ(page.BuildCount(), 1) << "a new face re-formats, it does not rebuild";
    for (const TTextParagraph& p : page.Paragraphs()) {
        for (const TTextRun& r : p) {
            // Sample runs are named "FS8" to "FS84". The match is case-sensitive, so the label
            // style "FontSize" falls into the other branch together with "Normal text", and both
            // must keep Arial without flags.
            if (r.StyleName.startsWith(QLatin1String("FS"))) {
                EXPECT_EQ(r.FontName, QStringLiteral("DejaVu Serif"));
                EXPECT_EQ(r.Style, fsBold | fsStrikeOut);
            } else {
                EXPECT_EQ(r.FontName, QStringLiteral("Arial")) << r.StyleName.toStdString();
                EXPECT_EQ(r.Style, 0);
            }
        }
    }
    // Bold and strike-out are still set from the first call. Passing 0 must clear them, which
    // shows that the flags replace the old ones and are not merged in.
    page.SizeListFormat(QStringLiteral("DejaVu Sans"), 0);
    EXPECT_EQ(page.Paragraphs()[0][1].Style, 0) << "exactly the given flags";
}

TEST(StylesList, EightStylesWithTheirNames) {
    TStylesListPage page;
    // Set before the text so that the check for 20 points below proves something: the rebuild has
    // to override this 36.
    page.StylesListSizeChange(36);
    page.StylesListTextChange(QStringLiteral("Probe"));
    const QList<TTextParagraph> paras = page.Paragraphs();
    ASSERT_EQ(paras.size(), 8 * 3);
    // Rows stand in the order of the list, three paragraphs each: the sample, its description and
    // an empty one. Row 4, "FK", is therefore checked against paragraphs 12, 13 and 14.
    const struct {
        const char* style;
        TFontStyles flags;
        const char* words;
    } rows[] = {{"N", 0, "Normal"},
                {"F", fsBold, "Fett"},
                {"K", fsItalic, "Kursiv"},
                {"U", fsUnderline, "Unterstrichen"},
                {"FK", fsBold | fsItalic, "Fett, Kursiv"},
                {"FU", fsBold | fsUnderline, "Fett, Unterstrichen"},
                {"KU", fsItalic | fsUnderline, "Kursiv, Unterstrichen"},
                {"FKU", fsBold | fsItalic | fsUnderline, "Fett, Kursiv, Unterstrichen"}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(paras[i * 3][0].Text, QStringLiteral("Probe"));
        EXPECT_EQ(paras[i * 3][0].StyleName, QString::fromLatin1(rows[i].style));
        EXPECT_EQ(paras[i * 3][0].Style, rows[i].flags);
        EXPECT_EQ(paras[i * 3][0].Size, 20) << "a rebuild puts the samples to 20 points";
        EXPECT_EQ(paras[i * 3 + 1][0].Text, QString::fromLatin1(rows[i].words));
        EXPECT_EQ(paras[i * 3 + 1][0].StyleName, QStringLiteral("Info"));
        EXPECT_TRUE(paras[i * 3 + 2][0].Text.isEmpty());
    }
    // Only a face is passed here, so each sample has to keep the flags of its own row, and the
    // "Info" descriptions stay in Arial.
    page.StylesListFormat(QStringLiteral("DejaVu Sans Mono"));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(page.Paragraphs()[i * 3][0].FontName, QStringLiteral("DejaVu Sans Mono"));
        EXPECT_EQ(page.Paragraphs()[i * 3][0].Style, rows[i].flags) << "flags stay";
        EXPECT_EQ(page.Paragraphs()[i * 3 + 1][0].FontName, QStringLiteral("Arial"));
    }
}

// Typing does not rebuild; choosing a sample text does, at the next visit of the tab.
TEST(SizeStyleTabs, DirtyFlagsDecideRebuilds) {
    Views v;
    TSinglePage& p = *v.views.Single();
    // Choosing a sample text marks the size list as pending. The first visit below builds it once
    // and clears the mark.
    p.SetTextIndex(5);
    v.show("tsSizeList");
    EXPECT_EQ(v.views.SizeList()->BuildCount(), 1);
    EXPECT_FALSE(v.views.SizeList()->TextPending());
    EXPECT_EQ(v.views.SizeList()->Paragraphs()[0][1].Text, QStringLiteral("0123456789"));

    // Changes the memo without choosing a sample, so no rebuild becomes due. The return visit only
    // formats: the format count reaches 2, one for each visit, while the build count stays at 1.
    p.SetMemoText(QStringLiteral("getippt")); // as typing does
    v.show("tsSingle");
    v.show("tsSizeList");
    EXPECT_EQ(v.views.SizeList()->BuildCount(), 1);
    EXPECT_EQ(v.views.SizeList()->Paragraphs()[0][1].Text, QStringLiteral("0123456789"))
        << "the previous sample text stays until a text is chosen";
    EXPECT_EQ(v.views.SizeList()->FormatCount(), 2);

    // A selection while the tab is active re-formats with the new face and style.
    TFontFileItem bold = makeItem(QStringLiteral("DejaVu Serif"), QStringLiteral("x"), fsBold);
    v.views.UpdateFont(&bold, true);
    EXPECT_EQ(v.views.SizeList()->BuildCount(), 1);
    EXPECT_EQ(v.views.SizeList()->Paragraphs()[0][1].FontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(v.views.SizeList()->Paragraphs()[0][1].Style, fsBold);

    // The size tab follows the style boxes of the single tab; the style tab does not.
    v.show("tsSingle");
    // click() acts like a user and emits clicked(), which setChecked() would not do. Italic joins
    // the bold that came with the selected item, hence both flags on the size tab.
    p.findChild<QCheckBox*>(QStringLiteral("cbItalic"))->click();
    v.show("tsSizeList");
    EXPECT_EQ(v.views.SizeList()->Paragraphs()[0][1].Style, fsBold | fsItalic);
    v.show("tsStylesList");
    // Paragraph 0 is the "N" row, whose flags are 0. It stays plain although bold and italic are
    // active, but it does take over the selected face.
    EXPECT_EQ(v.views.StylesList()->Paragraphs()[0][0].Style, 0);
    EXPECT_EQ(v.views.StylesList()->Paragraphs()[0][0].FontName, QStringLiteral("DejaVu Serif"));
}

TEST(SizeStyleTabs, StyleTabSizeAfterRebuild) {
    Views v;
    // Both marks are set before the first visit: a new size and a new text. The rebuild wins on
    // that visit and leaves 20 points. The second visit has no text pending, so it applies the 36,
    // and the unchanged build count shows that the size came from formatting alone.
    v.views.ChangeFontSize(36);
    v.views.Single()->SetTextIndex(1);
    v.show("tsStylesList");
    EXPECT_EQ(v.views.StylesList()->Paragraphs()[0][0].Size, 20) << "first visit after a rebuild";
    v.show("tsSingle");
    v.show("tsStylesList");
    EXPECT_EQ(v.views.StylesList()->Paragraphs()[0][0].Size, 36) << "next visit: preview size";
    EXPECT_EQ(v.views.StylesList()->BuildCount(), 1);
    EXPECT_TRUE(v.views.StylesList()->SizePending()) << "the size mark stays set";
}
