// A further face of a collection that is not installed (loaded for this program only, as the
// font list loads it): the preview's face resolution names the face fontconfig names for that
// index, and what the views draw with the resolved face is that face's picture (drawn from a
// QRawFont of that face alone), not the one of the collection's first face.
#include "catalogue/FontDirItem.h"
#include "catalogue/TemporaryFontLoader.h"
#include "platform/TemporaryFonts.h"
#include "preview/FontFace.h"

#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

const QString kNotoSansCjk =
    QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
// Ideographs whose forms differ between the Japanese (face 0) and the traditional Chinese
// (face 3) faces.
const QString kSample = QStringLiteral("骨直角述");
constexpr int kPixels = 64;

// Face `index` of a collection as a font file of its own: its table directory with the tables
// copied behind it (the checksums stay as they were; no reader checks them).
QByteArray faceAsFile(const QByteArray& ttc, int index) {
    auto u32 = [&](qsizetype at) {
        return at + 4 <= ttc.size() ? qFromBigEndian<quint32>(ttc.constData() + at) : 0u;
    };
    auto u16 = [&](qsizetype at) {
        return at + 2 <= ttc.size() ? qFromBigEndian<quint16>(ttc.constData() + at) : quint16(0);
    };
    if (!ttc.startsWith("ttcf") || index < 0 || quint32(index) >= u32(8))
        return {};
    const quint32 dir = u32(12 + 4 * index);
    const int tables = u16(dir + 4);
    QByteArray out = ttc.mid(dir, 12 + 16 * tables);
    if (out.size() != 12 + 16 * tables)
        return {};
    for (int t = 0; t < tables; ++t) {
        const qsizetype record = dir + 12 + 16 * t;
        const quint32 offset = u32(record + 8), length = u32(record + 12);
        if (qint64(offset) + length > ttc.size())
            return {};
        while (out.size() % 4)
            out.append('\0');
        qToBigEndian<quint32>(quint32(out.size()), out.data() + 12 + 16 * t + 8);
        out.append(ttc.mid(offset, length));
    }
    return out;
}

QImage blank() {
    QImage image(kPixels * (kSample.size() + 2), kPixels * 2, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    return image;
}

QImage drawRaw(const QRawFont& raw) {
    QImage image = blank();
    QPainter p(&image);
    QGlyphRun run;
    run.setRawFont(raw);
    const QList<quint32> glyphs = raw.glyphIndexesForString(kSample);
    QList<QPointF> positions;
    qreal x = 0;
    for (const QPointF& advance : raw.advancesForGlyphIndexes(glyphs)) {
        positions << QPointF(x, 0);
        x += advance.x();
    }
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.setPen(Qt::black);
    p.drawGlyphRun(QPointF(kPixels / 2, kPixels * 1.4), run);
    return image;
}

QImage drawText(const QFont& font) {
    QImage image = blank();
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(kPixels / 2, kPixels * 1.4), kSample);
    return image;
}

// Pixels that are ink in one picture and paper in the other.
int differingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128);
    return n;
}

QString fcQueryFamily(const QString& file, int index) {
    QProcess p;
    p.start(QStringLiteral("fc-query"),
            {QStringLiteral("-i"), QString::number(index), QStringLiteral("-f"),
             QStringLiteral("%{family[0]}"), file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(CollectionFace, FaceThreeOfNotoSansCjkIsDrawnWithFaceThree) {
    QFile file(kNotoSansCjk);
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "fonts-noto-cjk missing";
    const QByteArray ttc = file.readAll();
    const QString fcName = fcQueryFamily(kNotoSansCjk, 3);
    ASSERT_FALSE(fcName.isEmpty()) << "fc-query failed";

    TFontFileItem item(kNotoSansCjk);
    item.FFaceIndex = 3;
    ASSERT_EQ(item.LoadFromFile(), 0);
    EXPECT_EQ(item.family(), fcName);
    EXPECT_EQ(item.FFaceCount, 10);

    // Not installed here (the tests' fontconfig reads only their own folder): loaded for this
    // program as the list loads a font it shows.
    const QString resource = TTemporaryFontLoader::resourceOf(item);
    ASSERT_TRUE(TemporaryFonts::addFont(resource));
    // The loaded file's families come face by face (the resolution's last resort takes the
    // entry of the item's face).
    const QStringList loaded = TemporaryFonts::families(resource);
    EXPECT_EQ(loaded.size(), 10);
    EXPECT_EQ(loaded.value(3), fcName);
    QString face;
    EXPECT_TRUE(GetFontName(item, face));
    EXPECT_EQ(face, fcName);
    QFont font = OwnFaceFont(face, 0, item.FFontStyle);
    font.setPixelSize(kPixels);
    const QImage drawn = drawText(font);

    QRawFont three, first;
    three.loadFromData(faceAsFile(ttc, 3), kPixels, font.hintingPreference());
    first.loadFromData(faceAsFile(ttc, 0), kPixels, font.hintingPreference());
    ASSERT_TRUE(three.isValid());
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(three.familyName(), fcName);
    const QImage ofThree = drawRaw(three);
    const QImage ofFirst = drawRaw(first);
    // The sample tells the two faces apart.
    const int facesApart = differingPixels(ofThree, ofFirst);
    ASSERT_GT(facesApart, 200);
    // The drawn picture is face 3's (antialiasing and positioning may move a few edge pixels).
    const int fromThree = differingPixels(drawn, ofThree);
    EXPECT_LT(fromThree, facesApart / 4) << "from face 0: " << differingPixels(drawn, ofFirst);
    TemporaryFonts::removeFont(resource);
}
