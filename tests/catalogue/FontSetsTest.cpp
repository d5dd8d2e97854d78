// The sets file: written atomically and read back, names checked, damaged, oversized and
// overfull files reported and kept as ".defekt", never written through a link.
#include "catalogue/FontSets.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Empty also when the file cannot be opened; the tests compare with non-empty contents, so a
// missing file fails them too.
QByteArray readAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, and the calling test goes on.
void writeAll(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(FontSets, WrittenAndReadBack) {
    // The folder "neu" does not exist yet: loading a missing file has to succeed with no sets, and
    // saving has to create the folder.
    const QString file = gmtest::makeTempDir("sets-roundtrip") + "/neu/Sammlungen.json";
    TFontSetList sets;
    ASSERT_TRUE(sets.load(file));
    ASSERT_TRUE(sets.create("Kunde X", {}, nullptr));
    ASSERT_TRUE(sets.create("Griechisch", "sprache:el", nullptr));
    ASSERT_TRUE(sets.create("sprache:hu", {}, nullptr)); // like a query term: just a name
    // Three entries are given, but the repeated /a/Eins.ttf with face 0 is not added again, so the
    // count is 2.
    EXPECT_EQ(
        sets.addFaces("Kunde X", {{"/a/Eins.ttf", 0}, {"/a/Zwei.ttc", 2}, {"/a/Eins.ttf", 0}}), 2);
    EXPECT_EQ(sets.addFaces("sprache:hu", {{"/a/Eins.ttf", 0}}), 1); // a face in two sets
    // -1 and not 0: a set defined by a query takes no faces of its own.
    EXPECT_EQ(sets.addFaces("Griechisch", {{"/a/Eins.ttf", 0}}), -1);
    ASSERT_TRUE(sets.save());

    TFontSetList back;
    QString problem;
    ASSERT_TRUE(back.load(file, &problem)) << problem.toStdString();
    ASSERT_EQ(back.count(), 3);
    const TFontSet* k = back.find("kunde x");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->entries, (std::vector<TFontSetEntry>{{"/a/Eins.ttf", 0}, {"/a/Zwei.ttc", 2}}));
    EXPECT_TRUE(k->contains("/a/Zwei.ttc", 2));
    // An entry is a file together with a face index, so another face of the same collection is not
    // in the set.
    EXPECT_FALSE(k->contains("/a/Zwei.ttc", 0));
    EXPECT_EQ(back.find("Griechisch")->query, "sprache:el");
    EXPECT_TRUE(back.find("sprache:hu")->contains("/a/Eins.ttf", 0));

    ASSERT_TRUE(back.rename("Kunde X", "Kunde Y", nullptr));
    EXPECT_EQ(back.removeFaces("Kunde Y", {{"/a/Eins.ttf", 0}}), 1);
    EXPECT_TRUE(back.remove("Griechisch"));
    // Files come in the order of the sets: "Kunde Y" still holds Zwei.ttc, "Griechisch" is gone,
    // and Eins.ttf remains through "sprache:hu", although it was taken out of "Kunde Y".
    EXPECT_EQ(back.allFiles(), QStringList({"/a/Zwei.ttc", "/a/Eins.ttf"}));
}

TEST(FontSets, NamesAreChecked) {
    TFontSetList sets;
    ASSERT_TRUE(sets.create("Kunde X", {}, nullptr));
    struct Case {
        QString name;
        const char* message;
    };
    // The name of 201 characters is one over the limit, and U+202E, which reverses the writing
    // direction, counts as a control character. The last message quotes the stored spelling, not
    // the one typed.
    const Case cases[] = {
        {"", "Bitte geben Sie einen Namen für die Sammlung ein."},
        {"Zeile\nzwei", "Der Name einer Sammlung darf keine Steuerzeichen enthalten."},
        {QString::fromUtf8("Rück\u202Ewärts"),
         "Der Name einer Sammlung darf keine Steuerzeichen enthalten."},
        {QString(201, 'x'), "Der Name einer Sammlung darf höchstens 200 Zeichen lang sein."},
        {" Kunde", "Der Name einer Sammlung darf nicht mit Leerzeichen beginnen oder enden."},
        {"KUNDE X", "Eine Sammlung \"Kunde X\" gibt es schon."},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(sets.create(c.name, {}, &error)) << c.name.toStdString();
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.name.toStdString();
    }
    EXPECT_TRUE(sets.rename("Kunde X", "kunde x", nullptr)); // its own name in another case
    // The character \x01 and the tab together become one space, U+2028 becomes another, and the
    // outer spaces go.
    EXPECT_EQ(CleanSetName(QString::fromUtf8("  A\x01\tB\u2028C  ")), "A B C");
}

TEST(FontSets, BadFilesAreReportedAndKept) {
    const QString dir = gmtest::makeTempDir("sets-bad");
    struct Case {
        const char* what;
        QByteArray bytes;
        int setsRead;
        const char* firstName;
    };
    // One million entries (about 60 MB of JSON): the first 250,000 are read.
    QByteArray million = "{\"Sammlungen\":[{\"Name\":\"Viele\",\"Schriften\":[";
    million.reserve(64 << 20);
    for (int i = 0; i < 1000000; ++i) {
        if (i)
            million += ',';
        million += "{\"Datei\":\"/f/" + QByteArray::number(i) + ".ttf\"}";
    }
    million += "]}]}";
    const Case cases[] = {
        {"damaged", "{\"Sammlungen\":[{\"Name\":\"A\"", 0, ""},
        {"not an object", "[1,2,3]", 0, ""},
        {"names with control characters and repeats",
         "{\"Sammlungen\":[{\"Name\":\"A\\u0007B\"},{\"Name\":\"a b\"},{\"Name\":\"\"}]}", 1,
         "A B"},
        {"one million entries", million, 1, "Viele"},
        {"100 MB", QByteArray(100 << 20, ' '), 0, ""},
    };
    for (const Case& c : cases) {
        const QString file = dir + "/Sammlungen.json";
        writeAll(file, c.bytes);
        TFontSetList sets;
        QString problem;
        // False means that the file was not taken whole, not that nothing was read: two of the
        // rows still yield a set.
        EXPECT_FALSE(sets.load(file, &problem)) << c.what;
        EXPECT_TRUE(problem.contains(".defekt")) << c.what << ": " << problem.toStdString();
        EXPECT_EQ(sets.count(), c.setsRead) << c.what;
        EXPECT_FALSE(QFileInfo::exists(file)) << c.what;
        EXPECT_EQ(QFileInfo(file + ".defekt").size(), c.bytes.size()) << c.what; // kept whole
        if (c.setsRead)
            EXPECT_EQ(sets.sets()[0].name, c.firstName) << c.what;
        if (c.bytes == million)
            EXPECT_EQ(sets.sets()[0].entries.size(), size_t(TFontSetList::kMaxEntries));
        // The next save writes a new file beside the kept one.
        EXPECT_TRUE(sets.save()) << c.what;
        EXPECT_TRUE(QFileInfo::exists(file)) << c.what;
        QFile::remove(file);
        // The kept copy has to go before the next round; otherwise that round's file would be kept
        // under another name and the size check would see the old copy.
        QFile::remove(file + ".defekt");
    }
    // A kept copy is never replaced by the next one.
    writeAll(dir + "/Sammlungen.json.defekt", "alt");
    writeAll(dir + "/Sammlungen.json", "neu{");
    TFontSetList sets;
    EXPECT_FALSE(sets.load(dir + "/Sammlungen.json"));
    EXPECT_EQ(readAll(dir + "/Sammlungen.json.defekt"), "alt");
    EXPECT_EQ(readAll(dir + "/Sammlungen.json.defekt-2"), "neu{");
}

TEST(FontSets, NeverWrittenThroughALink) {
    const QString dir = gmtest::makeTempDir("sets-link");
    const QByteArray target = "{\"Sammlungen\":[]}";
    writeAll(dir + "/ziel.txt", target);
    ASSERT_EQ(::symlink("ziel.txt", QFile::encodeName(dir + "/Sammlungen.json").constData()), 0);
    TFontSetList sets;
    QString problem;
    EXPECT_TRUE(sets.load(dir + "/Sammlungen.json", &problem)); // followed for reading only
    // Without a change, a save through the link could leave the same bytes and go unnoticed below.
    ASSERT_TRUE(sets.create("A", {}, nullptr));
    QString error;
    EXPECT_FALSE(sets.save(&error));
    EXPECT_TRUE(error.contains("symbolische")) << error.toStdString();
    EXPECT_EQ(readAll(dir + "/ziel.txt"), target);
}

} // namespace
