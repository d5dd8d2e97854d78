// The shaping renderer: features and axis values change the drawn pixels, a missing character
// draws the face's own .notdef, damaged variation tables neither hang nor crash it; the settings
// kept per face in the preview state.
#include "preview/FaceRenderer.h"
#include "catalogue/FontDirItem.h"
#include "preview/FaceSettings.h"
#include "preview/PreviewState.h"

#include "common/TestEnv.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <cmath>

#include <gtest/gtest.h>

namespace {

const QString kGaramond =
    QStringLiteral("/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf");
const QString kLibertine =
    QStringLiteral("/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf");
const QString kInter = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");

// A failure is recorded here but null is still returned, so callers assert the result again before
// using it.
std::shared_ptr<TFaceRenderer> open(const QString& path) {
    QString error;
    auto r = TFaceRenderer::ForFile(path, 0, &error);
    EXPECT_TRUE(r) << error.toStdString();
    return r;
}

// Starts from a white canvas with the text at a fixed place, so two results of the same size can
// be compared pixel for pixel. Text beyond the canvas is cut off, which matters when ink is
// counted.
QImage render(const TFaceRenderer& r, const QString& text, const TFaceSettings& s, qreal px = 48,
              QSize size = QSize(400, 100)) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    r.DrawText(p, QPointF(4, 4), text, px, s, Qt::black);
    return img;
}

// Dark pixels (the ink of the text).
int ink(const QImage& img) {
    // For black on white, a gray value below 128 means an edge pixel is about half covered or
    // more; fainter antialiasing is not counted.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ++n;
    return n;
}

// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in a test body;
// in a helper it would leave only the helper. The argument is evaluated twice.
#define REQUIRE_FONT(path)                                                                         \
    if (!QFile::exists(path))                                                                      \
    GTEST_SKIP() << "Schrift fehlt: " << (path).toStdString()

} // namespace

TEST(FaceRenderer, LigaturesFollowTheFeatureSetting) {
    // Linux Libertine has one "f_f_i" glyph; EB Garamond joins the letters with contextual
    // pieces ("f._f f._i i.dotless"), still three glyphs but other ones.
    const struct {
        QString path;
        int ligatureGlyphs;
    } cases[] = {{kLibertine, 1}, {kGaramond, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Skips just this font, where REQUIRE_FONT would end the test and leave the other one out.
        if (!QFile::exists(c.path))
            continue;
        auto r = open(c.path);
        ASSERT_TRUE(r);
        TFaceSettings defaults;
        TFaceSettings noLiga;
        // Standard ligatures are on by default, so only switching them off makes a stored setting.
        noLiga.setFeature(QStringLiteral("liga"), false);
        ASSERT_FALSE(noLiga.isDefault());

        const TShapedText with = r->Layout(QStringLiteral("ffi"), 48, defaults);
        const TShapedText without = r->Layout(QStringLiteral("ffi"), 48, noLiga);
        ASSERT_EQ(with.lines.size(), 1u);
        // For Libertine the count falls from 3 to 1. For Garamond it is 3 either way, so there
        // only the picture comparison below shows that the feature took effect.
        EXPECT_EQ(with.lines[0].glyphCount, c.ligatureGlyphs);
        EXPECT_EQ(without.lines[0].glyphCount, 3);
        EXPECT_EQ(with.notdefCount() + without.notdefCount(), 0);

        const QImage a = render(*r, QStringLiteral("ffi"), defaults);
        const QImage b = render(*r, QStringLiteral("ffi"), noLiga);
        EXPECT_GT(ink(a), 100);
        EXPECT_GT(ink(b), 100);
        EXPECT_NE(a, b) << "the ligature is drawn with other glyphs than the three letters";
    }
}

TEST(FaceRenderer, WeightAxisThickensTheStrokes) {
    REQUIRE_FONT(kInter);
    auto r = open(kInter);
    ASSERT_TRUE(r);
    TFaceSettings thin, black;
    // The third argument is the axis default; a value equal to it would not be stored.
    thin.setAxis(QStringLiteral("wght"), 100, 400);
    black.setAxis(QStringLiteral("wght"), 900, 400);
    // One renderer draws thin, then black, then thin again. Outlines left over from weight 900
    // would show in the last comparison.
    const QImage a = render(*r, QStringLiteral("Hamburg"), thin);
    const QImage b = render(*r, QStringLiteral("Hamburg"), black);
    EXPECT_GT(ink(a), 200);
    EXPECT_GT(ink(b), ink(a) * 2) << "Black has far more ink than Thin";
    // The same value again draws the same pixels (the outline cache follows the axes).
    EXPECT_EQ(render(*r, QStringLiteral("Hamburg"), thin), a);
    // Wider glyphs at 900: the advance grows too.
    EXPECT_GT(r->Layout(QStringLiteral("Hamburg"), 48, black).lines[0].width,
              r->Layout(QStringLiteral("Hamburg"), 48, thin).lines[0].width);
}

TEST(FaceRenderer, MissingCharacterDrawsTheFacesNotdef) {
    REQUIRE_FONT(kGaramond);
    auto r = open(kGaramond);
    ASSERT_TRUE(r);
    TFaceSettings s;
    // Makes the settings differ from the defaults, so the missing character is checked with a
    // feature switched on.
    s.setFeature(QStringLiteral("smcp"), true);
    // Two CJK ideographs the face lacks: both draw glyph 0 (the same picture); a fallback face
    // would draw two different characters.
    const TShapedText t = r->Layout(QStringLiteral("\u4E00"), 48, s);
    EXPECT_EQ(t.notdefCount(), 1);
    const QImage a = render(*r, QStringLiteral("\u4E00"), s);
    const QImage b = render(*r, QStringLiteral("\u9F8D"), s);
    EXPECT_EQ(a, b);
    // Two blank pictures would be equal too; ink proves that something was drawn.
    EXPECT_GT(ink(a), 0) << "EB Garamond's .notdef has an outline";
}

TEST(FaceRenderer, LinesBreakAtLineBreaksAndWrapAtSpaces) {
    REQUIRE_FONT(kInter);
    auto r = open(kInter);
    ASSERT_TRUE(r);
    const TFaceSettings s;
    // "\r\n" counts as one break; taken as two it would give four lines here.
    EXPECT_EQ(r->Layout(QStringLiteral("eins\nzwei\r\ndrei"), 20, s).lines.size(), 3u);
    const qreal word = r->Layout(QStringLiteral("Hamburg"), 20, s).lines[0].width;
    // The limit fits one word but not two: with a word 80 wide it is 120, while two words need
    // more than 160. The three words therefore take three lines.
    const TShapedText wrapped =
        r->Layout(QStringLiteral("Hamburg Hamburg Hamburg"), 20, s, word * 1.5);
    ASSERT_EQ(wrapped.lines.size(), 3u);
    for (const TShapedLine& l : wrapped.lines)
        EXPECT_NEAR(l.width, word, 0.5); // trailing spaces do not count
    // y grows downwards, so a later line has the larger baseline.
    EXPECT_GT(wrapped.lines[1].baseline, wrapped.lines[0].baseline);
}

TEST(FaceRenderer, DamagedVariationTablesDrawWithoutHangOrCrash) {
    const struct {
        const char* file;
    } cases[] = {{"tables/HostileFvarNoAxes.ttf"},
                 {"tables/HostileFvarMinMax.ttf"},
                 {"tables/HostileFvar1000.ttf"},
                 {"tables/GlyphmoorVar.ttf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = gmtest::fixturesDir() + QLatin1Char('/') + QLatin1String(c.file);
        ASSERT_TRUE(QFile::exists(path));
        QString error;
        auto r = TFaceRenderer::ForFile(path, 0, &error);
        ASSERT_TRUE(r) << error.toStdString();
        // Values far below and far above a usual weight range, some inside it, and NaN, which
        // fails ordinary range comparisons because it is neither smaller nor larger than a limit.
        for (double v : {-1e9, 100.0, 500.0, 900.0, 1e9, std::nan("")}) {
            TFaceSettings s;
            // Assigned directly, not through setAxis, so the raw numbers reach the renderer
            // together with a tag that is not a usual axis.
            s.variations = {{QStringLiteral("wght"), v}, {QStringLiteral("zzzz"), v}};
            s.setFeature(QStringLiteral("liga"), false);
            const QImage img = render(*r, QStringLiteral("Hamburg"), s, 30);
            EXPECT_GT(ink(img), 0);
        }
    }
}

TEST(FaceRenderer, UnreadableFilesGiveAGermanError) {
    const QString dir = gmtest::makeTempDir(QStringLiteral("renderer"));
    const QString notFont = dir + QStringLiteral("/kaputt.ttf");
    {
        // The inner block closes the file, and so writes its buffered text out, before it is
        // opened as a font.
        QFile f(notFont);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keine Schrift");
    }
    // Covers a path that does not exist, content that is no font, and a readable font with a face
    // index above and below its range.
    const struct {
        QString path;
        int face;
    } cases[] = {{dir + QStringLiteral("/fehlt.ttf"), 0},
                 {notFont, 0},
                 {gmtest::fixturesDir() + QStringLiteral("/GlyphmoorSans-Regular.ttf"), 5},
                 {gmtest::fixturesDir() + QStringLiteral("/GlyphmoorSans-Regular.ttf"), -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Declared inside the loop, so a message from the case before cannot satisfy the check.
        QString error;
        EXPECT_FALSE(TFaceRenderer::ForFile(c.path, c.face, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    // A face index other than 0 is accepted where the collection has that face, so the refusals
    // above concern the range and not the index as such.
    EXPECT_TRUE(TFaceRenderer::ForFile(gmtest::fixturesDir() + QStringLiteral("/GlyphmoorDuo.ttc"),
                                       1, &error))
        << error.toStdString();
}

TEST(FaceSettings, DefaultsAreNotStored) {
    TFaceSettings s;
    s.setAxis(QStringLiteral("wght"), 700, 400);
    s.setFeature(QStringLiteral("liga"), false);
    s.setFeature(QStringLiteral("smcp"), true);
    // Axes are listed before features, and features name their state, "an" or "aus".
    EXPECT_EQ(s.summary(), QStringLiteral("wght 700, liga aus, smcp an"));
    EXPECT_TRUE(s.featureOn(QStringLiteral("smcp")));
    EXPECT_FALSE(s.featureOn(QStringLiteral("liga")));
    // kern and onum were never set, so these answers are the built-in defaults: on for kern, off
    // for onum.
    EXPECT_TRUE(s.featureOn(QStringLiteral("kern")));
    EXPECT_FALSE(s.featureOn(QStringLiteral("onum")));
    // Going back to a default removes the entry instead of storing it. For liga that means true
    // and for smcp false, since their defaults differ; one entry left behind would make isDefault
    // fail.
    s.setAxis(QStringLiteral("wght"), 400, 400);
    s.setFeature(QStringLiteral("liga"), true);
    s.setFeature(QStringLiteral("smcp"), false);
    EXPECT_TRUE(s.isDefault());
}

TEST(FaceSettings, GermanFeatureNames) {
    // A known tag keeps its German name even if the font brings one, as with liga and "Something".
    // A stylistic set prefers the font's own name and otherwise takes its number from the tag
    // without the leading zero, so ss01 gives "Stilsatz 1". An unknown tag without a name gives an
    // empty string.
    const struct {
        const char* tag;
        const char* fontsName;
        const char* german;
    } cases[] = {
        {"liga", "", "Standardligaturen"},
        {"smcp", "", "Kapitälchen"},
        {"onum", "", "Mediävalziffern"},
        {"tnum", "", "Tabellenziffern"},
        {"frac", "", "Brüche"},
        {"zero", "", "Null mit Schrägstrich"},
        {"ss01", "", "Stilsatz 1"},
        {"ss12", "", "Stilsatz 12"},
        {"ss01", "Einstöckiges a", "Einstöckiges a"},
        {"cv05", "", "Zeichenvariante 5"},
        {"xyzw", "", ""},
        {"liga", "Something", "Standardligaturen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeatureGermanName(QLatin1String(c.tag), QString::fromUtf8(c.fontsName)),
                  QString::fromUtf8(c.german))
            << c.tag;
}

TEST(PreviewStateFaceSettings, KeptPerFaceWhileSwitching) {
    // b and b1 share a path and differ only in the face index, so settings kept by path alone
    // would leak from one to the other.
    TFontFileItem a(QStringLiteral("/x/a.ttf")), b(QStringLiteral("/x/b.ttc")),
        b1(QStringLiteral("/x/b.ttc"));
    b1.FFaceIndex = 1;
    TPreviewState state;
    QSignalSpy spy(&state, &TPreviewState::faceSettingsChanged);
    state.SetAxis(QStringLiteral("wght"), 700, 400); // no item: nothing to keep it for
    EXPECT_EQ(spy.count(), 0);

    state.ShowItem(&a, QStringLiteral("A"), 0);
    state.SetAxis(QStringLiteral("wght"), 700, 400);
    state.SetFeature(QStringLiteral("liga"), false);
    // Two real changes, one signal each; the earlier call without an item added none.
    EXPECT_EQ(spy.count(), 2);
    state.SetFeature(QStringLiteral("liga"), false); // unchanged: no signal
    EXPECT_EQ(spy.count(), 2);

    state.ShowItem(&b, QStringLiteral("B"), 0);
    EXPECT_TRUE(state.FaceSettings().isDefault());
    state.SetFeature(QStringLiteral("smcp"), true);
    state.ShowItem(&b1, QStringLiteral("B1"), 0);
    EXPECT_TRUE(state.FaceSettings().isDefault()) << "another face of the same file";

    state.ShowItem(&a, QStringLiteral("A"), 0);
    EXPECT_EQ(state.FaceSettings().summary(), QStringLiteral("wght 700, liga aus"));
    // Reads the settings of an item that is not the one shown, without switching to it.
    EXPECT_EQ(state.SettingsOf(&b).summary(), QStringLiteral("smcp an"));
    // Clears the axis values only; the feature setting of the same face stays.
    state.SetVariations({});
    EXPECT_EQ(state.FaceSettings().summary(), QStringLiteral("liga aus"));
}

namespace {
// Edges are inclusive pixel positions; -1 means that no ink was found.
struct TInkBox {
    int top = -1, bottom = -1, left = -1, right = -1, ink = 0;
};
TInkBox inkBox(const QImage& img) {
    TInkBox b;
    // Rows are scanned from top to bottom, so the first dark pixel fixes the top and the latest
    // one the bottom. Left and right can move with any row and need the minimum and maximum. The
    // limit of 160 also takes in lighter edge pixels that ink() leaves out.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) {
                ++b.ink;
                if (b.top < 0)
                    b.top = y;
                b.bottom = y;
                b.left = b.left < 0 ? x : std::min(b.left, x);
                b.right = std::max(b.right, x);
            }
    return b;
}
} // namespace

// At the face's defaults the renderer draws what Qt draws for the same face and size: the same
// rows of ink (both hint vertically only, fontconfig's "hintslight"), about the same ink.
TEST(FaceRenderer, DrawsLikeQtAtTheDefaults) {
    REQUIRE_FONT(kLibertine);
    // Qt needs the file registered to find it by family name, while the renderer opens the path
    // itself. The registration holds for the whole process and is undone after the last size.
    const int id = QFontDatabase::addApplicationFont(kLibertine);
    ASSERT_GE(id, 0);
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    auto r = open(kLibertine);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->hinted());
    for (int px : {11, 13, 16, 24, 40}) {
        SCOPED_TRACE(px);
        const QString text = QStringLiteral("Hamburgefonts");
        QImage ours(400, 80, QImage::Format_ARGB32_Premultiplied);
        ours.fill(Qt::white);
        // A copy of the blank canvas; it gets its own pixels as soon as one of the two is painted
        // on.
        QImage qt = ours;
        const TShapedText shaped = r->Layout(text, px, {});
        {
            QPainter p(&ours);
            TFaceRenderer::Draw(p, QPointF(4, 10), shaped, Qt::black);
        }
        {
            QPainter p(&qt);
            QFont f(family);
            f.setPixelSize(px);
            // Keeps Qt from taking glyphs out of other fonts, which would make the comparison
            // meaningless.
            f.setStyleStrategy(QFont::NoFontMerging);
            p.setFont(f);
            p.setPen(Qt::black);
            // Draw takes the top of the text, drawText the baseline, so the ascent is added,
            // rounded up to a whole pixel: an ascent of 14.3 puts the baseline at 10 + 15 = 25.
            p.drawText(QPointF(4, 10 + std::ceil(shaped.ascent)), text);
        }
        const TInkBox a = inkBox(ours), b = inkBox(qt);
        EXPECT_NEAR(a.top, b.top, 1);
        EXPECT_NEAR(a.bottom, b.bottom, 1);
        EXPECT_NEAR(a.left, b.left, 1);
        // The right edge gets more room than the left, as small differences in the advances add up
        // along the word.
        EXPECT_NEAR(a.right, b.right, 2);
        // Qt's glyph images and the filled outlines differ in their edge pixels.
        EXPECT_NEAR(double(a.ink), double(b.ink), 0.2 * b.ink);
    }
    QFontDatabase::removeApplicationFont(id);
}
