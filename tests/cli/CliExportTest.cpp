// "glyphmoor --html" and "glyphmoor --pdf" run as their own processes (offscreen, no display).
#include "common/SmallDisk.h"
#include "output/OutputTestSupport.h"

#include <QFile>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace outputtest;

namespace {

TRun cli(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(glyphmoor(), args);
    TRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

TEST(CliExport, HtmlPageOfFilesAndFolders) {
    const QString fonts = gmtest::makeTempDir(QStringLiteral("clifonts"));
    for (const char* f :
         {"GlyphmoorSerif-Regular.otf", "GlyphmoorType1-Bold.pfm", "GlyphmoorType1-Bold.pfb"})
        ASSERT_TRUE(QFile::copy(fixture(QLatin1String(f)), QDir(fonts).filePath(QLatin1String(f))));
    const QString out =
        QDir(gmtest::makeTempDir(QStringLiteral("cliout"))).filePath(QStringLiteral("web"));
    const TRun r =
        cli({QStringLiteral("--html"), out, QStringLiteral("--datei"), QStringLiteral("liste"),
             QStringLiteral("--groesse"), QStringLiteral("20"), QStringLiteral("--name"),
             QStringLiteral("--zip"), fonts, fixture(QStringLiteral("GlyphmoorSans-Bold.ttf"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile page(QDir(out).filePath(QStringLiteral("liste.htm")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray bytes = page.readAll();
    // Sorted by display name as the font list sorts.
    const qsizetype sans = bytes.indexOf("alt=\"Glyphmoor Sans Bold\"");
    const qsizetype serif = bytes.indexOf("alt=\"Glyphmoor Serif Regular\"");
    const qsizetype type1 = bytes.indexOf("alt=\"Glyphmoor Type1 Fett\"");
    EXPECT_GE(sans, 0);
    EXPECT_LT(sans, serif);
    EXPECT_LT(serif, type1);
    EXPECT_TRUE(bytes.endsWith("</html>\r\n"));
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("zip/font3.zip"))));
    const TRun t = run(QStringLiteral("unzip"),
                       {QStringLiteral("-l"), QDir(out).filePath(QStringLiteral("zip/font3.zip"))});
    EXPECT_TRUE(t.out.contains("GlyphmoorType1-Bold.pfb")) << t.out.toStdString();
    EXPECT_TRUE(t.out.contains("GlyphmoorType1-Bold.pfm"));
}

TEST(CliExport, PdfReport) {
    const QString pdf =
        QDir(gmtest::makeTempDir(QStringLiteral("clipdf"))).filePath(QStringLiteral("r.pdf"));
    const TRun r = cli({QStringLiteral("--pdf"), pdf, QStringLiteral("--titel"),
                        QStringLiteral("Kommandozeile"), QStringLiteral("--dateiname"),
                        fixture(QStringLiteral("LodzSans-Regular.ttf")),
                        fixture(QStringLiteral("GlyphmoorSans-Regular.ttf"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const TRun t = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    const QString text = QString::fromUtf8(t.out);
    EXPECT_TRUE(text.contains(QStringLiteral("Kommandozeile")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ausgewählte Schriften: 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Drucker: PDF-Datei")));
    EXPECT_TRUE(text.contains(fixture(QStringLiteral("LodzSans-Regular.ttf"))));
    EXPECT_LT(text.indexOf(QStringLiteral("Glyphmoor Sans Regular")),
              text.indexOf(QStringLiteral("Łódź Sans Regular")));
}

TEST(CliExport, Failures) {
    const QString dir = gmtest::makeTempDir(QStringLiteral("clibad"));
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--html")}, 2, "Zielordner"},
        {{QStringLiteral("--html"), dir, QStringLiteral("--groesse"), QStringLiteral("0"),
          fixture(QStringLiteral("GlyphmoorSans-Regular.ttf"))},
         2,
         "1 bis 999"},
        {{QStringLiteral("--html"), dir, QStringLiteral("--name"), QStringLiteral("--text"),
          QStringLiteral("x"), fixture(QStringLiteral("GlyphmoorSans-Regular.ttf"))},
         2,
         "schließen einander aus"},
        {{QStringLiteral("--html"), dir, QStringLiteral("/nirgends.ttf")}, 1, "nicht gefunden"},
        {{QStringLiteral("--html"), dir, QStringLiteral("--text"), QString(),
          fixture(QStringLiteral("GlyphmoorSans-Regular.ttf"))},
         1,
         "Beispieltext"},
        {{QStringLiteral("--pdf"), QStringLiteral("/nirgends/x.pdf"),
          fixture(QStringLiteral("GlyphmoorSans-Regular.ttf"))},
         1,
         "kann nicht geschrieben werden"},
        {{QStringLiteral("--pdf"), dir + QStringLiteral("/y.pdf"),
          fixture(QStringLiteral("GlyphmoorNoName.ttf"))},
         1,
         "kann nicht gelesen werden"},
    };
    for (const auto& c : cases) {
        const TRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message)))
            << r.err.toStdString();
    }
}

TEST(CliExport, PdfOntoAFullDiskExitsWithAMessageAndKeepsTheOlderFile) {
    const QByteArray older = "%PDF-1.4\n% the older report\n%%EOF\n";
    for (const bool withOlder : {true, false}) {
        SCOPED_TRACE(withOlder ? "older file" : "new file");
        gmtest::TSmallDisk disk(256 * 1024);
        if (!disk.available())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString pdf = QDir(disk.path()).filePath(QStringLiteral("r.pdf"));
        if (withOlder) {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(older);
        }
        disk.fill();
        const TRun r =
            cli({QStringLiteral("--pdf"), pdf, fixture(QStringLiteral("GlyphmoorSans-Regular.ttf")),
                 fixture(QStringLiteral("LodzSans-Regular.ttf"))});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("Der Datenträger ist voll")))
            << r.err.toStdString();
        QFile f(pdf);
        if (withOlder) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), older);
        } else {
            EXPECT_FALSE(f.exists());
        }
        QStringList left =
            QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral(".filler"));
        EXPECT_EQ(left, withOlder ? QStringList{QStringLiteral("r.pdf")} : QStringList());
    }
}
