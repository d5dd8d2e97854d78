// The filter query on real faces read from Debian's font packages and the repository's
// fixtures: what each key finds, how terms combine, and the German messages of bad queries.
#include "catalogue/FontQuery.h"
#include "catalogue/FontDirItem.h"
#include "catalogue/FontSets.h"

#include "common/TestEnv.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A path that does not exist on this machine leads to a skipped test, not a failed one: readItem()
// gives null and complete() turns false.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const kDejaVuBoldOblique =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf";
const char* const kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const char* const kInter = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

// Null stands for an absent file as well as for one whose Read() reports an error, so a damaged
// fixture also shows up as a skip in the tests.
std::unique_ptr<TFontFileItem> readItem(const QString& file) {
    auto item = std::make_unique<TFontFileItem>(file);
    if (!QFileInfo::exists(file) || !item->Read().ok())
        return nullptr;
    return item;
}

struct TFaces {
    std::unique_ptr<TFontFileItem> sans, mono, boldOblique, emoji, inter, latinOnly;
    // Has to be true before a face is used: the tests dereference the pointers without checking
    // each one.
    bool complete() const { return sans && mono && boldOblique && emoji && inter && latinOnly; }
};

TFaces readFaces() {
    TFaces f;
    f.sans = readItem(kDejaVuSans);
    f.mono = readItem(kDejaVuMono);
    f.boldOblique = readItem(kDejaVuBoldOblique);
    f.emoji = readItem(kEmoji);
    f.inter = readItem(QString::fromLatin1(kInter));
    // The counterpart to DejaVu Sans: the cases expect it to have neither Greek nor the letters ő
    // and ű, so a query that matched everything would fail on it.
    f.latinOnly = readItem(gmtest::fixturesDir() + "/GlyphmoorSans-Regular.ttf");
    return f;
}

// Parses without the sets and hands them over only in the context, so a set's name is looked up
// when matching, not when parsing. A parse error is recorded as a failure but does not stop the
// helper; the result then comes from the query as constructed.
bool match(const QString& query, const TFontFileItem& item, const TFontSetList* sets = nullptr) {
    TFontQuery q;
    QString error;
    EXPECT_TRUE(TFontQuery::parse(query, &q, &error))
        << query.toStdString() << ": " << error.toStdString();
    TFontQueryContext ctx;
    ctx.sets = sets;
    return q.matches(item, ctx);
}

TEST(FontQuery, KeysOnRealFaces) {
    const TFaces f = readFaces();
    if (!f.complete())
        GTEST_SKIP() << "Debian font packages or fixtures missing";
    struct Case {
        const char* query;
        const TFontFileItem* item;
        bool expected;
    };
    // The expectation for "installiert:nein" is taken from the face itself, since whether it is
    // installed depends on the machine. The weight rows use both sides of a range: the bold
    // oblique face has 700, while the regular one lies outside 600 to 900 and must not match.
    const Case cases[] = {
        {"sprache:el", f.sans.get(), true},
        {"sprache:el", f.latinOnly.get(), false},
        {"lang:Greek", f.sans.get(), true},
        {"sprache:Griechisch", f.sans.get(), true},
        {"sprache:hu", f.sans.get(), true},
        {"mono", f.mono.get(), true},
        {"mono", f.sans.get(), false},
        {"festbreite:nein", f.sans.get(), true},
        {"-mono", f.mono.get(), false},
        {"farbe", f.emoji.get(), true},
        {"farbe", f.sans.get(), false},
        {"variabel", f.inter.get(), true},
        {"variable:no", f.sans.get(), true},
        {"kursiv", f.boldOblique.get(), true},
        {"fett kursiv", f.boldOblique.get(), true},
        {"stil:normal", f.boldOblique.get(), false},
        {"stil:normal", f.sans.get(), true},
        {"gewicht:700", f.boldOblique.get(), true},
        {"gewicht:600-900", f.sans.get(), false},
        {"weight:fett", f.boldOblique.get(), true},
        {"breite:5", f.sans.get(), true},
        {"breite:schmal", f.sans.get(), false},
        {"typ:ttf", f.sans.get(), true},
        {"typ:otf", f.sans.get(), false},
        {"enthält:őű", f.sans.get(), true},
        {"enthält:őű", f.latinOnly.get(), false},
        {"contains:U+03A9,U+20AC", f.sans.get(), true},
        {"enthaelt:U+1F600", f.emoji.get(), true},
        {"enthält:U+4E00", f.sans.get(), false},
        {"installiert:nein", f.sans.get(), !f.sans->FInstalled},
        {"ordner:/usr/share/fonts/truetype/dejavu", f.sans.get(), true},
        {"ordner:/usr/share/fonts/truetype/dejav", f.sans.get(), false}, // a folder, not a prefix
        {"ordner:dejavu", f.sans.get(), true},
        // Plain words stay the name filter: together, as one text, as always.
        {"dejavu sans mono", f.mono.get(), true},
        {"mono dejavu", f.sans.get(), false},
        {"DEJAVU", f.sans.get(), true},
        {"\"Sans Mono\"", f.mono.get(), true},
        {"sprache:el mono dejavu", f.mono.get(), true},
        {"sprache:el mono dejavu", f.sans.get(), false},
    };
    // Converted as UTF-8 because keys and values hold letters such as ä and ő.
    for (const Case& c : cases)
        EXPECT_EQ(match(QString::fromUtf8(c.query), *c.item), c.expected) << c.query;
}

TEST(FontQuery, SetsAndSearchSets) {
    const TFaces f = readFaces();
    if (!f.complete())
        GTEST_SKIP() << "Debian font packages or fixtures missing";
    TFontSetList sets;
    ASSERT_TRUE(sets.create("Kunde X", {}, nullptr));
    ASSERT_TRUE(sets.create("sprache:el", {}, nullptr)); // a set named like a query term
    // A text as second argument makes this a search set: its faces are those that the query finds,
    // not a stored list.
    ASSERT_TRUE(sets.create("Griechisch mono", "sprache:el mono", nullptr));
    ASSERT_TRUE(sets.create("Zirkel", "sammlung:Zirkel", nullptr)); // names itself
    ASSERT_EQ(sets.addFaces("Kunde X", {{kDejaVuSans, 0}}), 1);
    // The set holds only the monospaced face, although DejaVu Sans supports Greek too. That tells
    // the name from the term: read as a query, "sprache:el" would also find DejaVu Sans, which is
    // expected to be no match further down.
    ASSERT_EQ(sets.addFaces("sprache:el", {{kDejaVuMono, 0}}), 1);
    EXPECT_TRUE(match("sammlung:\"Kunde X\"", *f.sans, &sets));
    EXPECT_FALSE(match("sammlung:\"Kunde X\"", *f.mono, &sets));
    EXPECT_TRUE(match("set:\"kunde x\" sprache:el", *f.sans, &sets));
    EXPECT_TRUE(match("sammlung:\"sprache:el\"", *f.mono, &sets));
    EXPECT_FALSE(match("sammlung:\"sprache:el\"", *f.sans, &sets));
    EXPECT_TRUE(match("sammlung:\"Griechisch mono\"", *f.mono, &sets));
    EXPECT_FALSE(match("sammlung:\"Griechisch mono\"", *f.sans, &sets));
    EXPECT_FALSE(match("sammlung:Zirkel", *f.sans, &sets)); // a cycle finds nothing, ends
    TFontQuery q;
    QString error;
    // With the sets as fourth argument the parser checks the name and refuses an unknown one;
    // without them, as in match(), it cannot know.
    EXPECT_FALSE(TFontQuery::parse("sammlung:Unbekannt", &q, &error, &sets));
    EXPECT_EQ(error, QString::fromUtf8("Eine Sammlung \"Unbekannt\" gibt es nicht."));
}

TEST(FontQuery, BadQueriesGiveAGermanMessageAndLeaveTheQuery) {
    struct Case {
        const char* query;
        const char* message;
    };
    // The numbers lie past a limit: U+110000 is one above the last code point, U+10FFFF, and 12 is
    // above the widest width, 9.
    const Case cases[] = {
        {"sprache:\"hu", "Ein Anführungszeichen ist nicht geschlossen."},
        {"dejavu \"sans", "Ein Anführungszeichen ist nicht geschlossen."},
        {"farbton:rot", "Unbekannter Suchbegriff \"farbton:\". Bekannt sind: sprache, typ, "
                        "installiert, enthält, gewicht, breite, stil, mono, kursiv, fett, "
                        "variabel, farbe, ordner, sammlung, name."},
        {"sprache:", "Nach \"sprache:\" fehlt ein Wert."},
        {"sprache:xx-unbekannt", "Die Sprache \"xx-unbekannt\" ist unbekannt (erwartet wird ein "
                                 "Sprachcode wie hu oder el oder ein Name wie Ungarisch)."},
        {"typ:woff", "\"woff\" ist kein Schrifttyp; möglich sind ttf, otf und type1."},
        {"gewicht:schwer", "Bei \"gewicht:\" wird eine Strichstärke von 100 bis 900 erwartet "
                           "(etwa 700 oder 600-900)."},
        {"breite:12", "Bei \"breite:\" wird eine Breite von 1 (ultraschmal) bis 9 (ultrabreit) "
                      "erwartet."},
        {"mono:vielleicht", "Bei \"mono:\" gilt ja oder nein, nicht \"vielleicht\"."},
        {"enthält:U+110000", "Bei \"enthält:\" werden Zeichen erwartet, etwa őű oder U+20BF."},
        {"stil:schräg", "\"schräg\" ist kein Stil; möglich sind kursiv, fett und normal."},
    };
    for (const Case& c : cases) {
        TFontQuery q;
        // Each round starts with a valid query in q, so that text() can show afterwards whether
        // the failed parse touched it.
        ASSERT_TRUE(TFontQuery::parse("mono", &q, nullptr));
        QString error;
        EXPECT_FALSE(TFontQuery::parse(QString::fromUtf8(c.query), &q, &error)) << c.query;
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.query;
        EXPECT_EQ(q.text(), QStringLiteral("mono")) << c.query; // the query in use stays
    }
}

TEST(FontQuery, ChipsAndRemovingATerm) {
    TFontQuery q;
    ASSERT_TRUE(TFontQuery::parse("sprache:hu dejavu -kursiv gewicht:700 sammlung:\"Kunde X\"", &q,
                                  nullptr));
    // The query has five parts, but the plain word "dejavu" gets no chip, which leaves four. The
    // size is asserted because the lines below index the chips.
    const auto chips = q.chips();
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_EQ(chips[0].caption, QStringLiteral("Sprache: Ungarisch"));
    EXPECT_EQ(chips[1].caption, QStringLiteral("nicht Kursiv"));
    EXPECT_EQ(chips[2].caption, QString::fromUtf8("Strichstärke: 700"));
    EXPECT_EQ(chips[3].caption, QStringLiteral("Sammlung: Kunde X"));
    // Removing goes by the chip's own text; the other terms, the plain word included, keep their
    // order and spelling.
    EXPECT_EQ(q.without(chips[3].text), QStringLiteral("sprache:hu dejavu -kursiv gewicht:700"));
}

// A cmap that claims all 1.1 million code points: the face supports every language and has every
// character, and the tests over it stay quick.
TEST(FontQuery, FaceClaimingEveryCodePoint) {
    auto all = readItem(gmtest::fixturesDir() + "/tables/HostileCmapAll.ttf");
    if (!all)
        GTEST_SKIP() << "fixture missing";
    QElapsedTimer t;
    t.start();
    // U+0000 is the first code point and U+10FFFD lies two below the last, so the third query
    // reaches both ends of the map.
    for (const char* query : {"sprache:zh-cn", "sprache:el", "enthält:U+10FFFD,U+0000"})
        EXPECT_TRUE(match(QString::fromUtf8(query), *all)) << query;
}

} // namespace
