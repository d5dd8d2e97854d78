// "Einzelansicht" with a variable font and OpenType features: one slider and number field per
// axis, the named instances, the feature list with German names; the sample is drawn by the
// shaping renderer while the settings differ from the face's defaults, and the settings stay
// with each font.
#include "views/FaceSettingsPanel.h"
#include "ViewsTestSupport.h"
#include "common/TestEnv.h"
#include "preview/PreviewState.h"
#include "views/ComparePage.h"
#include "views/FontViews.h"
#include "views/InfoCellDelegate.h"
#include "views/ListPage.h"
#include "views/ShapedPreview.h"
#include "views/SinglePage.h"
#include "views/SizeListPage.h"
#include "views/StylesListPage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace viewstest;

namespace {

// Drives the font views through their controls and checks what reaches the shared state and the
// screen. Views puts the single page into a shown window; a test hands a loaded font to
// UpdateFont(), changes a slider, combo box or check box, then reads State().FaceSettings() and
// whether the shaped preview has replaced the plain text field. Pictures come from grab() and are
// compared as images. The last test sets up its own window with the pages of the other tabs and a
// host that also reports a selection. Tests that need installed Debian fonts skip themselves when
// these are missing.
struct Views {
    TRecordingHost host;
    // Built from host, so host has to stay declared before it: members are initialised in the
    // order of their declaration.
    TFontViews views{host};
    QWidget window;
    // The page goes into a window that is really shown because isVisible() is true only when the
    // parents are visible too; the tests rely on it for the panel's groups. The tab's name is set
    // before pcMainChange() runs.
    Views() {
        host.watch(views.State());
        host.page = QStringLiteral("Einzelansicht");
        page().setParent(&window);
        window.resize(800, 600);
        page().resize(800, 600);
        window.show();
        views.pcMainChange();
    }
    TSinglePage& page() { return *views.Single(); }
    TFaceSettingsPanel& panel() { return *page().FaceSettingsPanel(); }
};

// Renders the shaped preview into an image, so that two states of the settings can be compared
// pixel by pixel.
QImage grabShaped(TSinglePage& page) {
    return page.ShapedPreview()->grab().toImage();
}

// Counts the pixels darker than middle grey, a rough measure of stroke weight. Light antialiased
// edges fall above 128 and are left out.
int ink(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ++n;
    return n;
}

} // namespace

TEST(FaceSettingsPanel, AxesOfAVariableFontDriveTheSample) {
    const QString inter = debianFont(QStringLiteral("truetype/inter-vf/Inter.var.ttf"));
    if (inter.isEmpty())
        GTEST_SKIP() << "fonts-inter-variable fehlt";
    Views v;
    TFontFileItem item(inter);
    ASSERT_EQ(item.LoadFromFile(), 0);
    v.views.UpdateFont(&item, true);
    v.views.State().SetText(QStringLiteral("Hamburg"));

    TFaceSettingsPanel& panel = v.panel();
    EXPECT_TRUE(panel.AxesGroup()->isVisible());
    QSlider* wght = panel.AxisSlider(QStringLiteral("wght"));
    QDoubleSpinBox* field = panel.AxisField(QStringLiteral("wght"));
    ASSERT_TRUE(wght && field);
    EXPECT_DOUBLE_EQ(field->minimum(), 100);
    EXPECT_DOUBLE_EQ(field->maximum(), 900);
    EXPECT_GT(panel.InstanceCombo()->count(), 5) << "Standard and Inter's named instances";
    EXPECT_EQ(panel.InstanceCombo()->currentText(), QStringLiteral("Standard"));
    EXPECT_FALSE(v.page().ShapedPreviewShown()) << "defaults: Qt's own text field";

    // Keyboard only: an arrow key moves the slider by one unit.
    wght->setFocus();
    // The slider counts in tenths of an axis unit (900 is 9000 below), so one key press moves it
    // ten steps, here from 400 to 401 in the field.
    QTest::keyClick(wght, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(field->value(), 401);
    field->setValue(900);
    EXPECT_TRUE(v.page().ShapedPreviewShown());
    EXPECT_EQ(wght->value(), 9000) << "slider follows the number field";
    const QImage black = grabShaped(v.page());
    // The opposite direction: the slider is set and the number field has to follow, 1000 tenths
    // giving 100.
    wght->setValue(1000);
    EXPECT_DOUBLE_EQ(field->value(), 100);
    const QImage thin = grabShaped(v.page());
    // Comparing the two ends of the axis shows that the value reaches the renderer and not just
    // the controls; the factor 2 leaves room for differences in rasterising.
    EXPECT_GT(ink(black), ink(thin) * 2);
    EXPECT_EQ(v.views.State().FaceSettings().summary(), QStringLiteral("wght 100"));

    // A named instance sets every axis; "Standard" goes back to the plain text field.
    const int bold = panel.InstanceCombo()->findText(QStringLiteral("Bold"));
    // findText() gives -1 for a missing name and entry 0 is "Standard", so only a value above 0 is
    // a named instance.
    ASSERT_GT(bold, 0);
    panel.InstanceCombo()->setCurrentIndex(bold);
    // QComboBox emits activated() for a user's choice only, not for setCurrentIndex(), so the test
    // sends the signal itself.
    Q_EMIT panel.InstanceCombo()->activated(bold);
    EXPECT_DOUBLE_EQ(field->value(), 700);
    EXPECT_EQ(panel.InstanceCombo()->currentText(), QStringLiteral("Bold"));
    panel.InstanceCombo()->setCurrentIndex(0);
    Q_EMIT panel.InstanceCombo()->activated(0);
    EXPECT_TRUE(v.views.State().FaceSettings().isDefault());
    EXPECT_FALSE(v.page().ShapedPreviewShown());

    // Typing on the shaped sample edits the text.
    field->setValue(600);
    ASSERT_TRUE(v.page().ShapedPreviewShown());
    v.page().ShapedPreview()->setFocus();
    QTest::keyClicks(v.page().ShapedPreview(), QStringLiteral("er"));
    EXPECT_TRUE(v.page().PreviewText().endsWith(QStringLiteral("er")))
        << v.page().PreviewText().toStdString();
}

TEST(FaceSettingsPanel, FeaturesWithGermanNamesAndKeptPerFont) {
    const QString libertine =
        debianFont(QStringLiteral("opentype/linux-libertine/LinLibertine_R.otf"));
    const QString inter = debianFont(QStringLiteral("truetype/inter-vf/Inter.var.ttf"));
    if (libertine.isEmpty() || inter.isEmpty())
        GTEST_SKIP() << "fonts-linuxlibertine oder fonts-inter-variable fehlt";
    Views v;
    TFontFileItem lib(libertine), vf(inter);
    ASSERT_EQ(lib.LoadFromFile(), 0);
    ASSERT_EQ(vf.LoadFromFile(), 0);
    v.views.UpdateFont(&lib, true);
    v.views.State().SetText(QStringLiteral("ffi 0123"));

    TFaceSettingsPanel& panel = v.panel();
    EXPECT_FALSE(panel.AxesGroup()->isVisible()) << "not a variable font";
    ASSERT_TRUE(panel.FeaturesGroup()->isVisible());
    QListWidget* list = panel.FeatureList();
    // Looks an item up by the tag kept in Qt::UserRole, as the visible text also carries the
    // German name. Gives null when the font lacks the feature. It is called anew after a change of
    // font, because a list with other features replaces its items and old pointers would dangle.
    auto find = [&](const char* tag) -> QListWidgetItem* {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == QLatin1String(tag))
                return list->item(i);
        return nullptr;
    };
    // The states before anything is switched: liga is on by default, the other features listed
    // here are off.
    const struct {
        const char* tag;
        const char* text;
        bool on;
    } expected[] = {
        {"liga", "liga – Standardligaturen", true}, {"smcp", "smcp – Kapitälchen", false},
        {"onum", "onum – Mediävalziffern", false},  {"tnum", "tnum – Tabellenziffern", false},
        {"frac", "frac – Brüche", false},           {"zero", "zero – Null mit Schrägstrich", false},
        {"ss01", "ss01 – Stilsatz 1", false}};
    for (const auto& e : expected) {
        QListWidgetItem* it = find(e.tag);
        ASSERT_TRUE(it) << e.tag;
        EXPECT_EQ(it->text(), QString::fromUtf8(e.text));
        EXPECT_EQ(it->checkState() == Qt::Checked, e.on) << e.tag;
    }

    find("liga")->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(v.page().ShapedPreviewShown());
    const QImage noLiga = grabShaped(v.page());
    // "ffi 0123" has 8 characters, and without the ligature each gets its own glyph; with it "ffi"
    // would be one glyph and the line would have 6.
    EXPECT_EQ(v.page().ShapedPreview()->LastLayout().lines[0].glyphCount, 8);
    find("onum")->setCheckState(Qt::Checked);
    EXPECT_NE(grabShaped(v.page()), noLiga);
    EXPECT_EQ(v.views.State().FaceSettings().summary(), QStringLiteral("liga aus, onum an"));
    // Keyboard only: the space bar switches the current feature.
    list->setFocus();
    list->setCurrentItem(find("smcp"));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(v.views.State().FaceSettings().summary(),
              QStringLiteral("liga aus, onum an, smcp an"));
    // The second press has to remove smcp from the summary altogether: a feature back at its
    // default is no longer named, not shown as "aus".
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(v.views.State().FaceSettings().summary(), QStringLiteral("liga aus, onum an"));

    // Another font starts at its defaults; coming back shows the settings as left.
    v.views.UpdateFont(&vf, true);
    EXPECT_TRUE(v.views.State().FaceSettings().isDefault());
    EXPECT_FALSE(v.page().ShapedPreviewShown());
    v.views.UpdateFont(&lib, true);
    EXPECT_TRUE(v.page().ShapedPreviewShown());
    EXPECT_EQ(find("liga")->checkState(), Qt::Unchecked);
    EXPECT_EQ(find("onum")->checkState(), Qt::Checked);
}

// A face with the same features as the one before keeps the list's items: they show the new
// face's settings, nothing selected and scrolled to the start, as a list built anew; a face with
// other features gets its own list at once.
TEST(FaceSettingsPanel, SameFeaturesKeepTheListWithTheNewFacesSettings) {
    const QString libertine =
        debianFont(QStringLiteral("opentype/linux-libertine/LinLibertine_R.otf"));
    const QString inter = debianFont(QStringLiteral("truetype/inter-vf/Inter.var.ttf"));
    if (libertine.isEmpty() || inter.isEmpty())
        GTEST_SKIP() << "fonts-linuxlibertine oder fonts-inter-variable fehlt";
    // A copy under another path has the same features but counts as a font of its own, with its
    // own settings.
    const QString copy = gmtest::makeTempDir("same-features") + QStringLiteral("/Copy.otf");
    ASSERT_TRUE(QFile::copy(libertine, copy));
    Views v;
    TFontFileItem lib(libertine), twin(copy), vf(inter);
    ASSERT_EQ(lib.LoadFromFile(), 0);
    ASSERT_EQ(twin.LoadFromFile(), 0);
    ASSERT_EQ(vf.LoadFromFile(), 0);
    QListWidget* list = v.panel().FeatureList();
    // Takes down the whole list as text, with + or - for the check state, so that one comparison
    // covers order, names and states.
    auto texts = [&] {
        QStringList t;
        for (int i = 0; i < list->count(); ++i)
            t << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
        return t;
    };
    auto item = [&](const char* tag) -> QListWidgetItem* {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == QLatin1String(tag))
                return list->item(i);
        return nullptr;
    };

    v.views.UpdateFont(&vf, true);
    const QStringList interTexts = texts();
    v.views.UpdateFont(&twin, true);
    const QStringList fresh = texts(); // built for the Libertine features at their defaults
    v.views.UpdateFont(&lib, true);
    ASSERT_EQ(texts(), fresh);
    ASSERT_TRUE(item("onum"));
    item("onum")->setCheckState(Qt::Checked);
    item("liga")->setCheckState(Qt::Unchecked);
    // Leaves a current item, a selection and a scrolled view behind, so that the checks after the
    // next UpdateFont() can tell a reset from a list that was never touched.
    list->setCurrentItem(item("onum"));
    list->scrollToItem(list->item(list->count() - 1));

    v.views.UpdateFont(&twin, true); // same features, settings at their defaults
    EXPECT_EQ(texts(), fresh);
    EXPECT_TRUE(v.views.State().FaceSettings().isDefault());
    EXPECT_EQ(list->currentItem(), nullptr);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);

    v.views.UpdateFont(&lib, true); // its own settings again
    EXPECT_EQ(item("onum")->checkState(), Qt::Checked);
    EXPECT_EQ(item("liga")->checkState(), Qt::Unchecked);
    v.views.UpdateFont(&vf, true); // other features
    EXPECT_EQ(texts(), interTexts);

    // The items' sizes are kept per name and their names drawn from kept layouts: the list is
    // laid out and looks as with the style's sizes and drawing, checked, selected and current.
    auto* own = dynamic_cast<TInfoCellDelegate*>(list->itemDelegate());
    ASSERT_TRUE(own);
    for (TFontFileItem* face : {&twin, &vf, &lib}) {
        v.views.UpdateFont(face, true);
        QCoreApplication::processEvents();
        for (int round = 0; round < 2; ++round) {
            const char* when = round ? "checked, selected, current" : "as shown";
            if (round) {
                list->item(0)->setCheckState(Qt::Checked);
                list->item(1)->setSelected(true);
                list->setFocus();
                // NoUpdate moves the current item to row 2 without touching the selection on row
                // 1, so checked, selected and current fall on three different rows and are drawn
                // separately.
                list->setCurrentItem(list->item(2), QItemSelectionModel::NoUpdate);
            }
            std::vector<QRect> kept;
            for (int i = 0; i < list->count(); ++i)
                kept.push_back(list->visualItemRect(list->item(i)));
            // The counter has to rise during the grab; otherwise the picture did not come from the
            // kept layouts and the comparison would prove nothing.
            const int before = own->LayoutPaints();
            const QImage keptImage = list->viewport()->grab().toImage();
            EXPECT_GT(own->LayoutPaints(), before) << when;
            QStyledItemDelegate style;
            // The view does not take ownership of a delegate: own lives on while it is replaced,
            // and style, a local of this round, must be replaced again before the round ends.
            list->setItemDelegate(&style);
            // Lays the items out at once, so that the rectangles read next come from the plain
            // delegate's sizes.
            list->doItemsLayout();
            for (int i = 0; i < list->count(); ++i)
                EXPECT_EQ(list->visualItemRect(list->item(i)), kept[size_t(i)])
                    << when << ": " << list->item(i)->text().toStdString();
            const QImage styleImage = list->viewport()->grab().toImage();
            list->setItemDelegate(own);
            list->doItemsLayout();
            // Stops here on different sizes, since the loop below reads both images within the
            // bounds of the first.
            ASSERT_EQ(keptImage.size(), styleImage.size());
            // Ends both loops at the first differing pixel, so a mismatch gives one message with
            // its place and item instead of one for every pixel.
            bool same = true;
            for (int y = 0; same && y < keptImage.height(); ++y)
                for (int x = 0; same && x < keptImage.width(); ++x)
                    if (keptImage.pixel(x, y) != styleImage.pixel(x, y)) {
                        ADD_FAILURE()
                            << when << ": pixel " << x << "," << y << " of "
                            << list->indexAt(QPoint(x, y)).data().toString().toStdString();
                        same = false;
                    }
        }
        // The next face's first round is to be drawn without focus again.
        list->clearFocus();
    }
}

TEST(FaceSettingsPanel, DamagedVariationTablesGiveUsableControls) {
    // For each fixture, whether the axes group is to be shown. One Views serves them in turn, so
    // the panel also has to change over from one to the next.
    const struct {
        const char* file;
        bool axes;
    } cases[] = {{"tables/HostileFvarNoAxes.ttf", false},
                 {"tables/HostileFvarMinMax.ttf", true},
                 {"tables/HostileFvar1000.ttf", true}};
    Views v;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TFontFileItem item(gmtest::fixturesDir() + QLatin1Char('/') + QLatin1String(c.file));
        ASSERT_EQ(item.LoadFromFile(), 0);
        v.views.UpdateFont(&item, true);
        EXPECT_EQ(v.panel().AxesGroup()->isVisible(), c.axes);
        if (!c.axes)
            continue;
        QDoubleSpinBox* field = v.panel().AxisField(v.panel().Details().axes[0].tag);
        ASSERT_TRUE(field);
        EXPECT_LE(field->minimum(), field->maximum());
        field->setValue(field->maximum());
        field->setValue(field->minimum());
        // A limit may coincide with the axis default; then the settings count as defaults and the
        // plain text field is right.
        EXPECT_TRUE(v.page().ShapedPreviewShown() || v.views.State().FaceSettings().isDefault());
        // Nothing is compared here: the grab makes the preview paint with the value at its limit,
        // and again below with the last instance.
        v.page().ShapedPreview()->grab();
        const int last = v.panel().InstanceCombo()->count() - 1;
        Q_EMIT v.panel().InstanceCombo()->activated(last);
        v.page().ShapedPreview()->grab();
        v.views.State().SetFaceSettings({});
    }
}

namespace {
// Lets a test decide which fonts the host reports as selected. The pointers are not owned, so the
// items must live as long as they are in use.
class TSelectionHost : public TRecordingHost {
public:
    std::vector<const TFontFileItem*> selection;
    std::vector<const TFontFileItem*> selectedFonts() const override { return selection; }
};
} // namespace

// Größe, Stil, Vergleich and Liste draw the font with its settings through the renderer, and
// with Qt again once the settings are the defaults.
TEST(FaceSettingsPanel, OtherTabsFollowTheSettings) {
    const QString libertine =
        debianFont(QStringLiteral("opentype/linux-libertine/LinLibertine_R.otf"));
    if (libertine.isEmpty())
        GTEST_SKIP() << "fonts-linuxlibertine fehlt";
    // Qt can draw the face by name only once it is loaded for this process; the defaults part of
    // the test needs that. It is unloaded at the end.
    ASSERT_TRUE(loadFont(libertine));
    TSelectionHost host;
    TFontViews views(host);
    QWidget window;
    window.resize(800, 600);
    // Page() gives null after the last page, which ends the loop.
    for (int i = 0; views.Page(i); ++i) {
        views.Page(i)->Widget()->setParent(&window);
        views.Page(i)->Widget()->resize(800, 600);
    }
    window.show();
    TFontFileItem lib(libertine);
    ASSERT_EQ(lib.LoadFromFile(), 0);
    host.selection = {&lib};
    views.State().SetText(QStringLiteral("ffi"));
    views.UpdateFont(&lib, true);
    TFaceSettings noLiga;
    noLiga.setFeature(QStringLiteral("liga"), false);

    // The tabs show in different ways that the renderer is at work, so each brings its own test: a
    // flag, a picture in slot 1, or a shaped layout in the first list entry.
    struct TTab {
        const char* id;
        std::function<bool()> shaped;
    };
    const TTab tabs[] = {
        {"tsSizeList", [&] { return views.SizeList()->ShapedShown(); }},
        {"tsStylesList", [&] { return views.StylesList()->ShapedShown(); }},
        {"tsCompare", [&] { return !views.Compare()->Fv(1)->pixmap().isNull(); }},
        {"tsListe",
         [&] {
             const auto& e = views.List()->Entries();
             return !e.empty() && e.front().shaped != nullptr;
         }},
    };
    for (const TTab& tab : tabs) {
        SCOPED_TRACE(tab.id);
        host.page = QLatin1String(tab.id);
        // Back to the defaults first, because the previous tab's round left liga switched off.
        views.State().SetFaceSettings({});
        views.pcMainChange();
        QCoreApplication::processEvents();
        EXPECT_FALSE(tab.shaped()) << "defaults: drawn by Qt";
        views.State().SetFaceSettings(noLiga);
        views.pcMainChange(); // the list lays out when shown; the others follow at once
        QCoreApplication::processEvents();
        EXPECT_TRUE(tab.shaped());
    }
    // The last round left noLiga in force, so the caption still ends with the settings' summary.
    EXPECT_TRUE(views.Compare()->SlotCaption(1).endsWith(QStringLiteral(" – liga aus")))
        << views.Compare()->SlotCaption(1);
    // The ladder's 72-point line is the renderer's picture of "ffi" without the ligature: three
    // glyphs where Qt's own drawing shows one.
    const QImage ladder = views.SizeList()->ShapedView()->grab().toImage();
    EXPECT_FALSE(ladder.isNull());
    views.State().SetFaceSettings({});
    views.pcMainChange();
    unloadFont(libertine);
}
