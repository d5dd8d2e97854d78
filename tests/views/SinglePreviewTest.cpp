// The refresh after a selection change and the controls of "Einzelansicht".
#include "ViewsTestSupport.h"
#include "preview/FontFace.h"
#include "views/FontViews.h"
#include "views/InfoPage.h"
#include "views/SinglePage.h"
#include "views/SizeListPage.h"
#include "views/StylesListPage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace viewstest;

namespace {

// Gives each test its own TFontViews and a host that records what the views ask of it. Tests put
// fonts in through UpdateFont or SelectionChanged, or work the controls of the page, and then
// compare the page, the Info grid and the host's counters. The counters add up over a test, so an
// expected number includes the calls of all earlier steps. Text and size changes leave pending
// marks on the size and styles tabs, which the tests read to see who was told.
struct Views {
    TRecordingHost host;
    // Must stay below host: members are constructed in the order of their declaration, and the
    // views receive the host in their constructor.
    TFontViews views{host};
    Views() { host.watch(views.State()); }
    // The page name is set before pcMainChange runs, because the handler's effect depends on the
    // page the host reports.
    void show(const char* page) {
        host.page = QLatin1String(page);
        views.pcMainChange();
    }
    TSinglePage& page() { return *views.Single(); }
    // Looks the box up by its object name. An unknown name gives null, and the callers use the
    // result at once, so names here must match those set in the page.
    QCheckBox* box(const char* name) {
        return page().findChild<QCheckBox*>(QString::fromLatin1(name));
    }
    QPlainTextEdit* memo() {
        return page().findChild<QPlainTextEdit*>(QStringLiteral("mPrevSingle"));
    }
};

// The result can be empty when the font is not found, so a caller asserts on it before loading.
QString dejaVu(const char* file) {
    return debianFont(QStringLiteral("truetype/dejavu/") + QString::fromLatin1(file));
}

} // namespace

// Uses a real font file, so that the names, the style and the resolved face all come from the same
// data.
TEST(SinglePreview, RefreshShowsFaceStyleStatusAndInfo) {
    Views v;
    const QString file = dejaVu("DejaVuSerif-Bold.ttf");
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(loadFont(file));
    TFontFileItem item(file);
    ASSERT_EQ(item.LoadFromFile(), 0);
    // Set by hand after loading; it is what row 0 of the Info grid shows as "Ja" below.
    item.FInstalled = true;
    v.views.UpdateFont(&item, true);

    EXPECT_TRUE(v.views.FontWasSelected);
    EXPECT_EQ(v.views.ActivePath, item.FFilePath);
    EXPECT_EQ(v.host.statusName, item.fontName());
    EXPECT_TRUE(v.host.errorLine.isEmpty());
    EXPECT_EQ(v.host.layoutCalls, 0) << "error line stayed hidden: no layout step";
    EXPECT_EQ(v.views.PreviewFace(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(v.page().PreviewFont().bold());
    EXPECT_TRUE(v.box("cbBold")->isChecked());
    // "(X)" marks a style that belongs to the font itself. This face is bold but not italic, so
    // only the first of the two boxes carries it.
    EXPECT_EQ(v.box("cbBold")->text(), QStringLiteral("&Fett (X)"));
    EXPECT_EQ(v.box("cbItalic")->text(), QStringLiteral("&Kursiv"));
    EXPECT_FALSE(v.box("cbItalic")->isChecked());
    EXPECT_TRUE(v.page().AllowCbFontStyle);
    EXPECT_EQ(v.host.charMapRefreshes, 1);
    EXPECT_EQ(v.host.compareChanges, 1) << "style boxes set by the refresh run no click action";
    EXPECT_EQ(v.host.fontCountUpdates, 1);
    EXPECT_EQ(v.views.Info()->Value(0), QStringLiteral("Ja"));
    EXPECT_EQ(v.views.Info()->Value(6), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(v.views.Info()->Value(3), file);
    // The preview is drawn in that face.
    EXPECT_EQ(QFontInfo(v.memo()->font()).family(), QStringLiteral("DejaVu Serif"));
    // QFontInfo reports the font Qt really matched, whereas QFont would merely repeat the
    // requested attributes.
    EXPECT_TRUE(QFontInfo(v.memo()->font()).bold());
    // Masked, so that other strategy flags may be set as well. NoFontMerging keeps Qt from
    // borrowing missing glyphs from other fonts.
    EXPECT_EQ(v.memo()->font().styleStrategy() & QFont::NoFontMerging, QFont::NoFontMerging)
        << "only the face's own glyphs are shown";
    unloadFont(file);
}

// The layout step runs when the error line appears or disappears, not on each refresh: the count
// goes to 1 when it is shown, stays 1 for the same font again and becomes 2 when it is hidden.
TEST(SinglePreview, ErrorLineForUnresolvedFaceAndBack) {
    Views v;
    TFontFileItem broken =
        makeItem(QStringLiteral("No Such Family"), QStringLiteral("No Such Font"));
    v.views.UpdateFont(&broken, true);
    EXPECT_EQ(v.host.errorLine, TFontViews::CannotDisplayText(QStringLiteral("/fonts/test.ttf")));
    EXPECT_TRUE(v.host.errorLine.startsWith(
        QStringLiteral("Die Schriftdatei \"/fonts/test.ttf\" konnte nicht dargestellt werden.")));
    EXPECT_EQ(v.host.layoutCalls, 1);
    // The preview keeps the requested family name even though no such family could be resolved.
    EXPECT_EQ(v.views.PreviewFace(), QStringLiteral("No Such Family"));

    v.views.UpdateFont(&broken, true);
    EXPECT_EQ(v.host.layoutCalls, 1) << "visibility unchanged: no new layout step";

    // Both items are made without a file argument, so it is the family name that decides whether
    // the error line shows.
    TFontFileItem good = makeItem(QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans"));
    v.views.UpdateFont(&good, true);
    EXPECT_TRUE(v.host.errorLine.isEmpty());
    EXPECT_EQ(v.host.layoutCalls, 2);
}

// The styles of the preview are the font's own styles together with the checked default boxes,
// worked out afresh for each font.
TEST(SinglePreview, DefaultStylesAndOwnStyleMarks) {
    Views v;
    v.box("cbItalicDef")->setChecked(true);
    TFontFileItem regular = makeItem(QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans"));
    v.views.UpdateFont(&regular, true);
    EXPECT_TRUE(v.box("cbItalic")->isChecked());
    // The box is checked because of the default alone, so it gets no "(X)"; the oblique font below
    // has the style itself and does.
    EXPECT_EQ(v.box("cbItalic")->text(), QStringLiteral("&Kursiv"));
    EXPECT_TRUE(v.page().PreviewFont().italic());

    TFontFileItem italic =
        makeItem(QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Oblique"), fsItalic);
    v.views.UpdateFont(&italic, true);
    EXPECT_EQ(v.box("cbItalic")->text(), QStringLiteral("&Kursiv (X)"));

    // Own style beats an unchecked default; every mark goes with the next font.
    v.box("cbItalicDef")->setChecked(false);
    // With the italic default now off, the three own styles are the whole result, and italic must
    // not linger from the font before.
    TFontFileItem all = makeItem(QStringLiteral("DejaVu Sans"), QStringLiteral("x"),
                                 fsBold | fsUnderline | fsStrikeOut);
    v.views.UpdateFont(&all, true);
    EXPECT_EQ(v.page().CurrentStyles(), fsBold | fsUnderline | fsStrikeOut);
    EXPECT_EQ(v.box("cbStrikeout")->text(), QStringLiteral("Du&rchgestrichen (X)"));
    EXPECT_EQ(v.box("cbItalic")->text(), QStringLiteral("&Kursiv"));
    v.views.UpdateFont(&regular, true);
    EXPECT_EQ(v.box("cbBold")->text(), QStringLiteral("&Fett"));
    // Nothing is left of the three styles of the previous font: the regular one has none, and no
    // default is checked.
    EXPECT_EQ(v.page().PreviewStyle(), 0);
    EXPECT_EQ(v.views.GetDefStyleString(), QStringLiteral("Normal"));
}

TEST(SinglePreview, StyleBoxClickChangesPreviewAndFollowers) {
    Views v;
    EXPECT_FALSE(v.page().AllowCbFontStyle) << "boxes inactive before the first font";
    // Before the first font the box changes its own state but has no effect on the preview.
    v.box("cbUnderline")->setChecked(true);
    EXPECT_FALSE(v.page().PreviewFont().underline());

    TFontFileItem regular = makeItem(QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans"));
    v.views.UpdateFont(&regular, true);
    // The refresh has already raised this counter, so the click is measured against its present
    // value.
    const int compare = v.host.compareChanges;
    // click() toggles. The refresh has cleared the box that was checked above, so this click
    // switches underline on.
    v.box("cbUnderline")->click();
    EXPECT_TRUE(v.page().PreviewFont().underline());
    EXPECT_EQ(v.host.compareChanges, compare + 1);
    EXPECT_EQ(v.host.charMapStyleRepaints, 1);
    v.box("cbBold")->click();
    // Clicks add up: bold joins the underline set before.
    EXPECT_EQ(v.page().PreviewStyle(), fsBold | fsUnderline);
}

TEST(SinglePreview, NothingWhileTerminatingAndNoItemKeepsValues) {
    Views v;
    TFontFileItem a = makeItem(QStringLiteral("DejaVu Sans"), QStringLiteral("Alpha"));
    v.views.UpdateFont(&a, true);
    // A null item still counts as a refresh and updates the font count, but the Info grid is left
    // as it was.
    v.views.UpdateFont(nullptr, false);
    EXPECT_EQ(v.views.Info()->Value(5), QStringLiteral("Alpha")) << "deselecting keeps the grid";
    EXPECT_EQ(v.host.fontCountUpdates, 2);

    // From here UpdateFont must do nothing: the status name stays "Alpha" and the count stays 2.
    v.host.closing = true;
    TFontFileItem b = makeItem(QStringLiteral("DejaVu Serif"), QStringLiteral("Beta"));
    v.views.UpdateFont(&b, true);
    EXPECT_EQ(v.host.statusName, QStringLiteral("Alpha"));
    EXPECT_EQ(v.host.fontCountUpdates, 2);
}

// The current item is shown when the flag is true; otherwise the first item is taken, even if that
// is null. The items are compared by address, so their contents do not matter.
TEST(SinglePreview, ShownItemOfASelectionChange) {
    TFontFileItem cur, first;
    EXPECT_EQ(TFontViews::ShownItem(&cur, true, &first), &cur);
    EXPECT_EQ(TFontViews::ShownItem(&cur, false, &first), &first);
    EXPECT_EQ(TFontViews::ShownItem(nullptr, false, &first), &first);
    EXPECT_EQ(TFontViews::ShownItem(&cur, false, nullptr), nullptr);

    Views v;
    TFontFileItem a = makeItem(QStringLiteral("DejaVu Sans"), QStringLiteral("Alpha"));
    // The current item is given, but the flag is false and there is no first item, so no font is
    // shown.
    v.views.SelectionChanged(&a, false, nullptr);
    EXPECT_FALSE(v.views.FontWasSelected) << "nothing selected: no font shown";
    v.views.SelectionChanged(nullptr, false, &a);
    EXPECT_EQ(v.host.statusName, QStringLiteral("Alpha"));
}

// The user's text changes by typing only. Choosing a fixed text replaces what is shown, and index
// 0 brings the typed text back.
TEST(SinglePreview, SampleTextGuards) {
    Views v;
    TSinglePage& p = v.page();
    p.SetTextIndex(5);
    EXPECT_EQ(p.PreviewText(), QStringLiteral("0123456789"));
    EXPECT_TRUE(v.views.SizeList()->TextPending());
    EXPECT_TRUE(v.views.StylesList()->TextPending());
    EXPECT_EQ(p.UserText, QStringLiteral("Beispieltext")) << "a fixed text never overwrites it";

    // Both tabs shown once: they took the text.
    v.show("tsSizeList");
    v.show("tsStylesList");
    v.show("tsSingle");
    ASSERT_FALSE(v.views.SizeList()->TextPending());
    ASSERT_FALSE(v.views.StylesList()->TextPending());
    v.memo()->setFocus();
    // With the cursor at the end, the typed letters follow the ten digits and give "0123456789xy".
    v.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(v.memo(), QStringLiteral("xy"));
    EXPECT_EQ(p.TextIndex(), 0) << "typing switches to \"Benutzerdefiniert\"";
    EXPECT_EQ(p.UserText, QStringLiteral("0123456789xy"));
    EXPECT_EQ(p.PreviewText(), QStringLiteral("0123456789xy"));
    EXPECT_FALSE(v.views.SizeList()->TextPending()) << "typing does not mark the size tab";

    // Leaves index 0 so that the return to it has a fixed text to replace.
    p.SetTextIndex(1);
    EXPECT_EQ(p.PreviewText(), QStringLiteral("abcdefghijklmnopqrstuvwxyz äöüß"));
    EXPECT_EQ(p.UserText, QStringLiteral("0123456789xy"));
    p.SetTextIndex(0);
    EXPECT_EQ(p.PreviewText(), QStringLiteral("0123456789xy"));
    p.SetTextIndex(3);
    EXPECT_EQ(p.PreviewText(),
              QStringLiteral("AaBbCcDdEeFfGgHhJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz ÄäÖöÜüß"));
    p.SetTextIndex(2);
    EXPECT_EQ(p.PreviewText(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ ÄÖÜ"));
}

// The text runs from code 0x21 to 0xFF without gaps, which makes 255 - 33 + 1 = 223 characters. A
// code is therefore found at index code - 0x21; 0x80, the euro sign, is at 95.
TEST(SinglePreview, AllCharactersOfTheCodePage) {
    const QString s = SampleText(4, QString());
    ASSERT_EQ(s.size(), 223);
    EXPECT_EQ(s.front(), QChar(u'!'));
    EXPECT_EQ(s.back(), QChar(u'ÿ'));
    // The codes from 0x80 to 0x9F are where Windows-1252 departs from Latin-1. Those it leaves
    // unassigned, such as 0x81 and 0x8D, must keep their own number and not be dropped, or all
    // later characters would move.
    const struct {
        int code;
        char16_t unicode;
    } cases[] = {{0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},
                 {0x90, 0x0090}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0x8A, 0x0160}};
    for (const auto& c : cases)
        EXPECT_EQ(s[c.code - 0x21].unicode(), c.unicode) << std::hex << c.code;
}

// Checks the filter by itself and then in the real field. Digits, editing keys and five Ctrl
// shortcuts pass; the same letter can be refused alone and allowed with Ctrl, as Key_A shows.
TEST(SinglePreview, SizeKeyFilter) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        bool allowed;
    } cases[] = {
        {Qt::Key_5, Qt::NoModifier, "5", true},
        {Qt::Key_0, Qt::NoModifier, "0", true},
        {Qt::Key_A, Qt::NoModifier, "a", false},
        {Qt::Key_Minus, Qt::NoModifier, "-", false},
        {Qt::Key_Space, Qt::NoModifier, " ", false},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", true},
        {Qt::Key_C, Qt::ControlModifier, "\x03", true},
        {Qt::Key_V, Qt::ControlModifier, "\x16", true},
        {Qt::Key_X, Qt::ControlModifier, "\x18", true},
        {Qt::Key_Z, Qt::ControlModifier, "\x1a", true},
        {Qt::Key_A, Qt::ControlModifier, "\x01", true}, // select all, then type a size
        {Qt::Key_B, Qt::ControlModifier, "\x02", false},
        {Qt::Key_Left, Qt::NoModifier, "", true},
        {Qt::Key_Return, Qt::NoModifier, "\r", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeKeyAllowed(c.key, c.mods, QString::fromLatin1(c.text)), c.allowed)
            << c.key << " " << c.text;

    Views v;
    QLineEdit* edit = v.page().GroesseEdit();
    edit->clear();
    // The "x" is swallowed by the filter, so 4 and 2 join to 42.
    QTest::keyClicks(edit, QStringLiteral("4x2"));
    EXPECT_EQ(edit->text(), QStringLiteral("42"));
    EXPECT_EQ(v.views.PreviewSize(), 42);
    EXPECT_TRUE(v.views.StylesList()->SizePending());
    // Selects the 42 so that the next digits replace it; if the shortcut were filtered out, they
    // would be added to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("36"));
    EXPECT_EQ(edit->text(), QStringLiteral("36"));
    EXPECT_EQ(v.views.PreviewSize(), 36);
}

// setText bypasses the key filter, so the field can hold anything. Numbers are clamped to 1 to
// 999, text that is no number leaves the size alone, and an empty field counts as 1.
TEST(SinglePreview, SizeTextIsClampedOrIgnored) {
    Views v;
    QLineEdit* edit = v.page().GroesseEdit();
    // The order of the rows matters, as they share one field: "abc" and "1 2" expect 999 because
    // the row before them set it.
    const struct {
        const char* text;
        int size;
    } cases[] = {
        {"36", 36}, {"0", 1}, {"999", 999}, {"abc", 999}, {"1 2", 999},
        {"-5", 1},  {"", 1},  {"+7", 7},    {"12", 12},
    };
    for (const auto& c : cases) {
        edit->setText(QString::fromLatin1(c.text)); // as a paste would
        EXPECT_EQ(v.views.PreviewSize(), c.size) << c.text;
    }
    edit->setText(QStringLiteral("0"));
    // Emitted by hand, since setText does not send it. Until then the field may still show "0"
    // while the size in use is 1.
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(edit->text(), QStringLiteral("1")) << "the field shows the size in use";

    // The up-down starts from what the field shows.
    edit->setText(QStringLiteral("998"));
    v.page().udSize()->step(1);
    // The first step reaches 999; the second has to stop at that limit.
    v.page().udSize()->step(1);
    EXPECT_EQ(edit->text(), QStringLiteral("999"));
    EXPECT_EQ(v.views.PreviewSize(), 999);
}

TEST(SinglePreview, ColourButton) {
    Views v;
    QColor offered;
    // Stands in for the colour dialog, so that the test does not wait for a user, and keeps the
    // colour it was offered.
    v.page().SetColorChooser([&](const QColor& initial, QWidget*) {
        offered = initial;
        return QColor(Qt::red);
    });
    v.page().Button1Click();
    EXPECT_EQ(offered, QColor(Qt::black));
    EXPECT_EQ(v.page().PreviewColor(), QColor(Qt::red));
    EXPECT_EQ(v.memo()->palette().color(QPalette::Text), QColor(Qt::red));
    // An invalid colour means the choice was cancelled, and the red chosen before must remain.
    v.page().SetColorChooser([](const QColor&, QWidget*) { return QColor(); }); // cancel
    v.page().Button1Click();
    EXPECT_EQ(v.page().PreviewColor(), QColor(Qt::red));
}
