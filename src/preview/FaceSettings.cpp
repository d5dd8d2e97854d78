/*
 * Keeps a face's settings as a list of differences: the setters store an axis or feature only
 * while it departs from its default and drop the entry when it returns, so two empty lists mean an
 * untouched face. Readers search the same lists and fall back to the default where no entry
 * exists. For axes the caller supplies that default; for features FeatureOnByDefault decides it
 * for reading and switching alike, so both sides agree on what a missing entry means. The texts
 * for captions and feature names are German.
 */
#include "preview/FaceSettings.h"

#include <QHash>

#include <algorithm>

// setAxis keeps at most one entry per tag, so the first match settles the answer.
double TFaceSettings::axisValue(const QString& tag, double fallback) const {
    for (const TAxisValue& v : variations)
        if (v.tag == tag)
            return v.value;
    // No defaults are stored in the settings, so the caller passes the axis default here, the same
    // value it gives setAxis.
    return fallback;
}

void TFaceSettings::setAxis(const QString& tag, double value, double defaultValue) {
    auto it = std::find_if(variations.begin(), variations.end(),
                           [&](const TAxisValue& v) { return v.tag == tag; });
    // The comparison is exact, with no tolerance. With a default of 400, setting "wght" to 700
    // adds an entry, 400.5 keeps one, and 400 erases it, after which isDefault() can be true
    // again.
    if (value == defaultValue) {
        if (it != variations.end())
            variations.erase(it);
        return;
    }
    // Updating in place keeps one entry per tag and leaves its position alone; operator== and
    // summary() both depend on the order of the entries.
    if (it != variations.end())
        it->value = value;
    else
        variations.push_back({tag, value});
}

bool TFaceSettings::featureOn(const QString& tag) const {
    for (const TFeatureValue& f : features)
        if (f.tag == tag)
            return f.on;
    // A missing entry doesn't mean off: without one "liga" reads as on and "smcp" as off.
    return FeatureOnByDefault(tag);
}

void TFaceSettings::setFeature(const QString& tag, bool on) {
    auto it = std::find_if(features.begin(), features.end(),
                           [&](const TFeatureValue& f) { return f.tag == tag; });
    // What gets stored depends on the feature. For "liga", on by default, false is recorded and
    // true erases the entry; for "smcp" it is the other way round.
    if (on == FeatureOnByDefault(tag)) {
        if (it != features.end())
            features.erase(it);
        return;
    }
    if (it != features.end())
        it->on = on;
    else
        features.push_back({tag, on});
}

QString TFaceSettings::summary() const {
    QStringList parts;
    // Six significant digits without trailing zeros: 700 gives "700", 87.5 gives "87.5", and
    // 1234567 would turn into "1.23457e+06". QString::number ignores the locale, so the decimal
    // sign stays a point. Axes come before features, each in stored order.
    for (const TAxisValue& v : variations)
        parts << QStringLiteral("%1 %2").arg(v.tag, QString::number(v.value, 'g', 6));
    for (const TFeatureValue& f : features)
        parts << QStringLiteral("%1 %2").arg(f.tag,
                                             f.on ? QStringLiteral("an") : QStringLiteral("aus"));
    return parts.join(QStringLiteral(", "));
}

// A change to this list also changes the meaning of settings already held, because setFeature
// records only departures from it.
bool FeatureOnByDefault(const QString& tag) {
    // What HarfBuzz applies by itself for horizontal text in every script, and the forms the
    // complex scripts require.
    static const QStringList on = {
        QStringLiteral("abvf"), QStringLiteral("abvm"), QStringLiteral("abvs"),
        QStringLiteral("akhn"), QStringLiteral("blwf"), QStringLiteral("blwm"),
        QStringLiteral("blws"), QStringLiteral("calt"), QStringLiteral("ccmp"),
        QStringLiteral("cfar"), QStringLiteral("cjct"), QStringLiteral("clig"),
        QStringLiteral("cswh"), QStringLiteral("curs"), QStringLiteral("dist"),
        QStringLiteral("fin2"), QStringLiteral("fin3"), QStringLiteral("fina"),
        QStringLiteral("half"), QStringLiteral("haln"), QStringLiteral("init"),
        QStringLiteral("isol"), QStringLiteral("kern"), QStringLiteral("liga"),
        QStringLiteral("ljmo"), QStringLiteral("locl"), QStringLiteral("mark"),
        QStringLiteral("med2"), QStringLiteral("medi"), QStringLiteral("mkmk"),
        QStringLiteral("mset"), QStringLiteral("nukt"), QStringLiteral("pref"),
        QStringLiteral("pres"), QStringLiteral("pstf"), QStringLiteral("psts"),
        QStringLiteral("rclt"), QStringLiteral("rkrf"), QStringLiteral("rlig"),
        QStringLiteral("rphf"), QStringLiteral("rvrn"), QStringLiteral("tjmo"),
        QStringLiteral("vjmo")};
    // The match is case-sensitive, and a tag not listed counts as off.
    return on.contains(tag);
}

// Numbered sets are settled before the table is consulted, since their meaning differs from font
// to font. For a tag in the table the German name wins over the font's own.
QString FeatureGermanName(const QString& tag, const QString& fontsName) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("aalt"), QStringLiteral("Alle Varianten")},
        {QStringLiteral("afrc"), QStringLiteral("Waagerechte Brüche")},
        {QStringLiteral("c2pc"), QStringLiteral("Versalien zu Kapitälchen (proportional)")},
        {QStringLiteral("c2sc"), QStringLiteral("Versalien zu Kapitälchen")},
        {QStringLiteral("calt"), QStringLiteral("Kontextbedingte Varianten")},
        {QStringLiteral("case"), QStringLiteral("Versalformen")},
        {QStringLiteral("ccmp"), QStringLiteral("Zeichen zusammensetzen")},
        {QStringLiteral("clig"), QStringLiteral("Kontextbedingte Ligaturen")},
        {QStringLiteral("cpsp"), QStringLiteral("Versalausgleich")},
        {QStringLiteral("cswh"), QStringLiteral("Kontextbedingte Zierbuchstaben")},
        {QStringLiteral("dlig"), QStringLiteral("Bedingte Ligaturen")},
        {QStringLiteral("dnom"), QStringLiteral("Nenner")},
        {QStringLiteral("frac"), QStringLiteral("Brüche")},
        {QStringLiteral("fina"), QStringLiteral("Endformen")},
        {QStringLiteral("fwid"), QStringLiteral("Volle Breite")},
        {QStringLiteral("hist"), QStringLiteral("Historische Formen")},
        {QStringLiteral("hlig"), QStringLiteral("Historische Ligaturen")},
        {QStringLiteral("hwid"), QStringLiteral("Halbe Breite")},
        {QStringLiteral("init"), QStringLiteral("Anfangsformen")},
        {QStringLiteral("isol"), QStringLiteral("Alleinstehende Formen")},
        {QStringLiteral("kern"), QStringLiteral("Unterschneidung")},
        {QStringLiteral("lfbd"), QStringLiteral("Randausgleich links")},
        {QStringLiteral("liga"), QStringLiteral("Standardligaturen")},
        {QStringLiteral("lnum"), QStringLiteral("Versalziffern")},
        {QStringLiteral("locl"), QStringLiteral("Lokale Formen")},
        {QStringLiteral("mark"), QStringLiteral("Akzentpositionierung")},
        {QStringLiteral("medi"), QStringLiteral("Mittelformen")},
        {QStringLiteral("mkmk"), QStringLiteral("Akzent-auf-Akzent-Positionierung")},
        {QStringLiteral("nalt"), QStringLiteral("Alternative Schreibweisen")},
        {QStringLiteral("numr"), QStringLiteral("Zähler")},
        {QStringLiteral("onum"), QStringLiteral("Mediävalziffern")},
        {QStringLiteral("opbd"), QStringLiteral("Optischer Randausgleich")},
        {QStringLiteral("ordn"), QStringLiteral("Ordinalzeichen")},
        {QStringLiteral("ornm"), QStringLiteral("Ornamente")},
        {QStringLiteral("pcap"), QStringLiteral("Kapitälchen (proportional)")},
        {QStringLiteral("pnum"), QStringLiteral("Proportionalziffern")},
        {QStringLiteral("pwid"), QStringLiteral("Proportionale Breite")},
        {QStringLiteral("rlig"), QStringLiteral("Erforderliche Ligaturen")},
        {QStringLiteral("rtbd"), QStringLiteral("Randausgleich rechts")},
        {QStringLiteral("rvrn"), QStringLiteral("Variationsbedingte Formen")},
        {QStringLiteral("salt"), QStringLiteral("Stilvarianten")},
        {QStringLiteral("sinf"), QStringLiteral("Wissenschaftliche Tiefstellung")},
        {QStringLiteral("smcp"), QStringLiteral("Kapitälchen")},
        {QStringLiteral("subs"), QStringLiteral("Tiefgestellt")},
        {QStringLiteral("sups"), QStringLiteral("Hochgestellt")},
        {QStringLiteral("swsh"), QStringLiteral("Zierbuchstaben")},
        {QStringLiteral("titl"), QStringLiteral("Titelformen")},
        {QStringLiteral("tnum"), QStringLiteral("Tabellenziffern")},
        {QStringLiteral("unic"), QStringLiteral("Unicase")},
        {QStringLiteral("zero"), QStringLiteral("Null mit Schrägstrich")},
    };
    // The length test comes first so that tag[2] and tag[3] exist when they are read. "ss01"
    // passes; "salt" fails on its prefix and goes on to the table.
    const bool stylisticSet = tag.size() == 4 && tag.startsWith(QLatin1String("ss")) &&
                              tag[2].isDigit() && tag[3].isDigit();
    const bool charVariant = tag.size() == 4 && tag.startsWith(QLatin1String("cv")) &&
                             tag[2].isDigit() && tag[3].isDigit();
    if ((stylisticSet || charVariant) && !fontsName.isEmpty())
        return fontsName;
    // toInt reads base 10 and drops the leading zero: "ss03" becomes "Stilsatz 3", "ss08" becomes
    // "Stilsatz 8".
    if (stylisticSet)
        return QStringLiteral("Stilsatz %1").arg(tag.mid(2).toInt());
    if (charVariant)
        return QStringLiteral("Zeichenvariante %1").arg(tag.mid(2).toInt());
    // One find both tests for the tag and fetches its name, so an unknown tag can be told apart
    // and handled below.
    const auto it = names.find(tag);
    if (it != names.end())
        return *it;
    // With the default argument this is empty, which tells the caller that there is no name to
    // show.
    return fontsName;
}
