#include "fontfiles/FontRegistry.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

QString copyFont(const QString& source, const QString& target) {
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target)) << target.toStdString();
    return QFileInfo(target).canonicalFilePath();
}

// What fontconfig lists for another program (a separate process).
QStringList fcList() {
    QProcess p;
    p.start(QStringLiteral("fc-list"), {QStringLiteral("--format"), QStringLiteral("%{file}\n")});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(FontRegistry, FoldersFollowTheEnvironment) {
    EXPECT_EQ(FontRegistry::fontsDir(), gmtest::dataHome() + "/fonts");
    EXPECT_EQ(FontRegistry::rejectConfFile(),
              gmtest::configHome() + "/fontconfig/conf.d/90-glyphmoor-uninstalled.conf");
}

TEST(FontRegistry, RejectionTextIsEscaped) {
    const QString text = FontRegistry::rejectConfText({"/f/a&b<c>\"d'.ttf"});
    EXPECT_TRUE(text.contains("<selectfont><rejectfont><pattern><patelt name=\"file\"><string>"
                              "/f/a&amp;b&lt;c&gt;&quot;d&apos;.ttf</string></patelt></pattern>"
                              "</rejectfont></selectfont>"));
    EXPECT_FALSE(text.contains("<glob>"));
}

TEST(FontRegistry, InstalledDeregisterRegisterRoundTrip) {
    const QString fonts = gmtest::userFontsDir();
    // Names that need escaping, and a sub-folder.
    const QString plain = copyFont(dejaVu + "DejaVuSans.ttf", fonts + "/Sans.ttf");
    const QString odd = copyFont(dejaVu + "DejaVuSans-Bold.ttf", fonts + "/sub/B&<o>'ld\".ttf");
    const QString t1 =
        copyFont("/usr/share/fonts/type1/urw-base35/P052-Roman.t1", fonts + "/t1/P052.pfb");
    QFile pfm(fonts + "/t1/P052.PFM");
    ASSERT_TRUE(pfm.open(QIODevice::WriteOnly));
    pfm.write("metrics");
    pfm.close();
    const QString pfmPath = QFileInfo(pfm).canonicalFilePath();
    // A link in the fonts folder is listed under the path of its target.
    QFile::remove(fonts + "/link.ttf");
    ASSERT_TRUE(QFile::link(dejaVu + "DejaVuSansMono.ttf", fonts + "/link.ttf"));
    FontRegistry::refreshFontCache();

    bool ok = false;
    FontRegistry::InstalledFonts inst = FontRegistry::installedFonts(&ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(inst.trueType.contains(plain));
    EXPECT_TRUE(inst.trueType.contains(odd));
    EXPECT_TRUE(inst.type1.contains(t1));
    EXPECT_TRUE(inst.type1.contains(pfmPath)); // partner found whatever the case
    EXPECT_TRUE(inst.contains(dejaVu + "DejaVuSans.ttf"));
    EXPECT_TRUE(inst.contains(dejaVu + "DejaVuSansMono.ttf"));
    EXPECT_FALSE(inst.contains(fonts + "/link.ttf"));
    EXPECT_EQ(inst.all.size(), size_t(inst.trueType.size() + inst.type1.size()));

    for (const QString& path : {plain, odd, t1}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(FontRegistry::deregisterFont(path));
        ASSERT_TRUE(FontRegistry::deregisterFont(path)); // twice: one entry
        EXPECT_EQ(FontRegistry::rejectedFonts().count(path), 1);
        EXPECT_FALSE(FontRegistry::installedFonts().contains(path));
        EXPECT_FALSE(fcList().contains(path));
    }
    // The others stay.
    EXPECT_TRUE(fcList().contains(dejaVu + "DejaVuSans.ttf"));

    for (const QString& path : {plain, odd, t1}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(FontRegistry::registerFont(path));
        EXPECT_FALSE(FontRegistry::rejectedFonts().contains(path));
        EXPECT_TRUE(FontRegistry::installedFonts().contains(path));
        EXPECT_TRUE(fcList().contains(path));
    }
    QFile::remove(fonts + "/link.ttf");
    // With nothing rejected the file is gone.
    EXPECT_FALSE(QFile::exists(FontRegistry::rejectConfFile()));
}

TEST(FontRegistry, RefusesUnsafeOrRelativePathsAndKeepsOtherConfigFiles) {
    const QString confDir = QFileInfo(FontRegistry::rejectConfFile()).absolutePath();
    QDir().mkpath(confDir);
    QFile other(confDir + "/10-user.conf");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("<fontconfig/>\n");
    other.close();

    EXPECT_FALSE(FontRegistry::deregisterFont("relative/x.ttf"));
    EXPECT_FALSE(FontRegistry::deregisterFont(QString("/f/a\x01.ttf")));
    EXPECT_FALSE(FontRegistry::deregisterFont(""));
    EXPECT_TRUE(FontRegistry::rejectedFonts().isEmpty());

    ASSERT_TRUE(FontRegistry::deregisterFont("/nowhere/x.ttf"));
    ASSERT_TRUE(FontRegistry::registerFont("/nowhere/x.ttf"));
    QFile again(confDir + "/10-user.conf");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("<fontconfig/>\n"));
    QFile::remove(confDir + "/10-user.conf");
}

} // namespace
