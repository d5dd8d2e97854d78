// Names opened by the user sorted out before any scan: what is a font file or a folder to list,
// and why the rest is not, in German, once per name.
#include "catalogue/OpenedFiles.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

TEST(OpenedNames, FilesFoldersAndTheRestWithTheirReason) {
    const QString dir = gmtest::makeTempDir("opened-names");
    const QByteArray d = QFile::encodeName(dir);
    {
        QFile f(dir + "/Schrift.ttf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(dir + "/Ordner");
    ASSERT_EQ(::mkfifo((d + "/Rohr.ttf").constData(), 0600), 0);
    ASSERT_EQ(::symlink("Schleife.ttf", (d + "/Schleife.ttf").constData()), 0);
    ASSERT_EQ(::symlink("Schrift.ttf", (d + "/Verweis.ttf").constData()), 0);
    ASSERT_EQ(::symlink("weg.ttf", (d + "/Tot.ttf").constData()), 0);

    const TOpenedNames names = classifyOpenedNames({
        d + "/Schrift.ttf",
        d + "/Ordner/", // a trailing "/" is not part of the folder's name
        d + "/Schrift.ttf", // named twice: listed once
        d + "/Verweis.ttf", // a link to a file is a file (its own name is kept)
        d + "/Rohr.ttf",
        d + "/Schleife.ttf",
        d + "/Tot.ttf",
        d + "/Fehlt.ttf",
        d + "/Schrift.ttf/innen.ttf",
        d + "/caf\xe9.ttf",
        QByteArray(),
    });
    EXPECT_EQ(names.files, QStringList({dir + "/Schrift.ttf", dir + "/Verweis.ttf"}));
    EXPECT_EQ(names.folders, QStringList({dir + "/Ordner"}));
    const QString dash = QString::fromUtf8(" – ");
    EXPECT_EQ(names.unreadable,
              QStringList({
                  dir + "/Rohr.ttf" + dash + "Das ist eine benannte Pipe (FIFO), keine Schriftdatei.",
                  dir + "/Schleife.ttf" + dash +
                      QString::fromUtf8("Der Name ist eine Verknüpfung, die (über andere) auf sich "
                                        "selbst zeigt."),
                  dir + "/Tot.ttf" + dash + "Die Datei gibt es nicht.",
                  dir + "/Fehlt.ttf" + dash + "Die Datei gibt es nicht.",
                  dir + "/Schrift.ttf/innen.ttf" + dash + "Ein Teil des Pfades ist kein Ordner.",
                  dir + "/caf\\xE9.ttf" + dash + QString::fromUtf8("Der Dateiname ist kein gültiges UTF-8."),
              }));
}

TEST(OpenedNames, DevicesAreNoFontFiles) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a device node of its own needs root";
    const QString dir = gmtest::makeTempDir("opened-device");
    const QByteArray node = QFile::encodeName(dir) + "/Gerät.ttf";
    // A node of our own standing in for /dev/zero (same numbers), inside the test's folder.
    ASSERT_EQ(::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 5)), 0);
    const TOpenedNames names = classifyOpenedNames({node});
    EXPECT_TRUE(names.files.isEmpty());
    ASSERT_EQ(names.unreadable.size(), 1);
    EXPECT_TRUE(names.unreadable.first().endsWith(
        QString::fromUtf8("Das ist eine Gerätedatei, keine Schriftdatei.")));
}

} // namespace
