/*
 * Prints what can be read from font files, as blocks of "Key: value" lines or as JSON objects.
 * runInfoCommand takes the files one by one to printInfo, which reads the faces of a file and
 * hands them to printFace; that joins the names from fieldsOf with the facts from
 * addFacesAndTables. One flag, first, travels by reference through these calls, so that blank
 * lines fall between text blocks across files as well as faces. Results go to standard output and
 * reasons for failure to standard error; a failed file sets status 1 without stopping the rest.
 */
#include "cli/CliInfo.h"

#include "cli/CliOutput.h"
#include "fontfiles/ZVFontInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One row of the output. The name serves both as the key of a text line and as the JSON key, so
// changing it changes what readers of either form must look for.
struct Field {
    const char* name;
    QString text;
};

// The order here is the order of the text lines. It has no effect on the JSON form, because
// QJsonObject keeps its keys sorted.
std::vector<Field> fieldsOf(const TZVFontInfo& fi) {
    return {
        {"FFontName", fromNarrow(fi.FFontName)},
        {"FFamily", fromNarrow(fi.FFamily)},
        {"FSubFamily", fromNarrow(fi.FSubFamily)},
        {"FIdentifier", fromNarrow(fi.FIdentifier)},
        {"FPSname", fromNarrow(fi.FPSname)},
        {"FVersion", fromNarrow(fi.FVersion)},
        {"FTrademark", fromNarrow(fi.FTrademark)},
        {"FCopyright", fromNarrow(fi.FCopyright)},
        {"FManufacturerName", fromNarrow(fi.FManufacturerName)},
        {"FDesigner", fromNarrow(fi.FDesigner)},
        {"FDescription", fromNarrow(fi.FDescription)},
        {"FURLVendor", fromNarrow(fi.FURLVendor)},
        {"FURLDesigner", fromNarrow(fi.FURLDesigner)},
        {"FLicenseDescription", fromNarrow(fi.FLicenseDescription)},
        {"FLicenseInfoURL", fromNarrow(fi.FLicenseInfoURL)},
        {"FPreferredFamily", fromNarrow(fi.FPreferredFamily)},
        {"FPreferredSubfamily", fromNarrow(fi.FPreferredSubfamily)},
        {"FSampleText", fromNarrow(fi.FSampleText)},
        {"FFontStyle", FontStyleText(fi.FFontStyle)},
        {"FFontType", FontTypeText(fi.FFontType)},
        {"FNiceName", fi.FNiceName},
    };
}

// For text lines only: the same words JSON uses for its booleans. The JSON branch stores real bool
// values instead.
QString yesNo(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// The face's facts and details, after the names: as "Key: value" lines (one line per axis and
// per named instance) or into the JSON object.
void addFacesAndTables(const TZVFontInfo& fi, const TFontDetails& d, QString* text,
                       QJsonObject* o) {
    // Exactly one of text and o is set by the caller: a non-null o selects JSON and ends in a
    // return, otherwise text is written through without a null test. The two branches list their
    // facts separately, so a new fact has to be added to both if both are to show it. FsSelection,
    // FsType, FeaturesPerScript and FeatureNames have keys of their own in JSON only.
    const TFontFacts& f = fi.FFacts;
    // Type 1 faces stop after Index and FaceCount in both forms; the facts that follow are written
    // for the other font types.
    const bool sfnt = fi.FFontType != ftType1;
    const QString colour = ColourTablesText(f.colourTables);
    // Without an OS/2 table there is no fsType to put into words. The Embedding key still appears,
    // with an empty value.
    const QString embedding = f.hasOs2 ? EmbeddingText(f.fsType) : QString();
    // The coverage is held by pointer and may be absent; the count is then 0.
    const quint32 codePoints = f.coverage ? CoverageSize(*f.coverage) : 0;
    if (o) {
        o->insert(QStringLiteral("Index"), fi.FFaceIndex);
        o->insert(QStringLiteral("FaceCount"), fi.FFaceCount);
        if (!sfnt)
            return;
        o->insert(QStringLiteral("Glyphs"), qint64(f.glyphCount));
        // QJsonValue has no constructor for quint32, and the choice among its numeric ones would
        // be ambiguous; the cast settles on the 64-bit integer one.
        o->insert(QStringLiteral("CodePoints"), qint64(codePoints));
        o->insert(QStringLiteral("WeightClass"), f.weightClass);
        o->insert(QStringLiteral("WidthClass"), f.widthClass);
        o->insert(QStringLiteral("FsSelection"), f.fsSelection);
        o->insert(QStringLiteral("FsType"), f.fsType);
        o->insert(QStringLiteral("Embedding"), embedding);
        o->insert(QStringLiteral("FixedPitch"), f.fixedPitch);
        o->insert(QStringLiteral("Variable"), f.variable);
        // The text is split back into an array at ", ". The test for empty is needed because
        // splitting an empty string gives one empty element, which would show as [""] instead of
        // [].
        o->insert(QStringLiteral("ColourTables"),
                  QJsonArray::fromStringList(
                      colour.isEmpty() ? QStringList() : colour.split(QStringLiteral(", "))));
        QJsonArray axes;
        for (const TFontAxis& a : d.axes)
            axes.append(QJsonObject{{QStringLiteral("Tag"), a.tag},
                                    {QStringLiteral("Name"), a.name},
                                    {QStringLiteral("Min"), a.minValue},
                                    {QStringLiteral("Default"), a.defaultValue},
                                    {QStringLiteral("Max"), a.maxValue},
                                    {QStringLiteral("Hidden"), a.hidden}});
        o->insert(QStringLiteral("Axes"), axes);
        QJsonArray instances;
        for (const TFontInstance& i : d.instances) {
            QJsonObject coords;
            // Coordinates belong to axes by position. With the axes wght and wdth, the values 700
            // and 100 become {"wght":700,"wdth":100}. The double bound keeps the index inside both
            // lists when their lengths differ; what has no partner is left out.
            for (std::size_t n = 0; n < i.coordinates.size() && n < d.axes.size(); ++n)
                coords.insert(d.axes[n].tag, i.coordinates[n]);
            instances.append(QJsonObject{{QStringLiteral("Name"), i.name},
                                         {QStringLiteral("PostScriptName"), i.psName},
                                         {QStringLiteral("Coordinates"), coords}});
        }
        o->insert(QStringLiteral("Instances"), instances);
        QJsonObject scripts;
        // The script is the key, so a script listed twice would keep the later list.
        for (const TFontScriptFeatures& sf : d.scripts)
            scripts.insert(sf.script, QJsonArray::fromStringList(sf.features));
        o->insert(QStringLiteral("Features"), QJsonArray::fromStringList(d.allFeatures()));
        o->insert(QStringLiteral("FeaturesPerScript"), scripts);
        QJsonObject names;
        for (const TFontFeatureName& n : d.featureNames)
            names.insert(n.feature, n.name);
        o->insert(QStringLiteral("FeatureNames"), names);
        return;
    }
    // Only values are escaped, since the keys are literals from this code. A line break within a
    // value becomes a visible "\n", which keeps one fact on one line.
    auto line = [text](const QString& key, const QString& value) {
        *text += key + QLatin1String(": ") + Cli::escapeLine(value) + QLatin1Char('\n');
    };
    line(QStringLiteral("Index"), QString::number(fi.FFaceIndex));
    line(QStringLiteral("FaceCount"), QString::number(fi.FFaceCount));
    if (!sfnt)
        return;
    line(QStringLiteral("Glyphs"), QString::number(f.glyphCount));
    line(QStringLiteral("CodePoints"), QString::number(codePoints));
    line(QStringLiteral("WeightClass"), QString::number(f.weightClass));
    line(QStringLiteral("WidthClass"), QString::number(f.widthClass));
    line(QStringLiteral("Embedding"), embedding);
    line(QStringLiteral("FixedPitch"), yesNo(f.fixedPitch));
    line(QStringLiteral("Variable"), yesNo(f.variable));
    line(QStringLiteral("ColourTables"), colour);
    line(QStringLiteral("Features"), FeaturesText(d));
    for (const TFontAxis& a : d.axes)
        line(QStringLiteral("Axis"), AxisText(a));
    for (const TFontInstance& i : d.instances)
        line(QStringLiteral("Instance"), InstanceText(i, d.axes));
}

// Prints one face.
void printFace(const QString& path, const TZVFontInfo& fi, int code, bool json, bool& first) {
    // Starts empty and stays so for Type 1. The result of ReadFontDetails is not tested: whatever
    // it could fill in is printed, and a face with unreadable details still gets its names and
    // facts.
    TFontDetails details;
    if (fi.FFontType != ftType1)
        ReadFontDetails(path, fi.FFaceIndex, &details, nullptr); // what is readable
    const bool systemFont = fi.SystemFont();
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("File"), path);
        o.insert(QStringLiteral("Result"), code);
        for (const Field& f : fieldsOf(fi))
            o.insert(QLatin1String(f.name), f.text);
        o.insert(QStringLiteral("FFileSize"), qint64(fi.FFileSize));
        o.insert(QStringLiteral("SystemFont"), systemFont);
        addFacesAndTables(fi, details, nullptr, &o);
        // The compact form has no line breaks, so each face is one line holding a complete object.
        // Several faces give several such lines, not one JSON array, and a reader can parse them
        // line by line.
        Cli::writeOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
                      QLatin1Char('\n'));
    } else {
        // The separator is put before a block, not after it, so the output has no blank line at
        // its end.
        QString text = first ? QString() : QStringLiteral("\n");
        text += QStringLiteral("File: %1\nResult: %2\n").arg(Cli::escapeLine(path)).arg(code);
        for (const Field& f : fieldsOf(fi))
            text += QLatin1String(f.name) + QLatin1String(": ") + Cli::escapeLine(f.text) +
                    QLatin1Char('\n');
        text += QStringLiteral("FFileSize: %1\n").arg(fi.FFileSize);
        text += QStringLiteral("SystemFont: %1\n").arg(yesNo(systemFont));
        addFacesAndTables(fi, details, &text, nullptr);
        Cli::writeOut(text);
    }
    first = false;
}

// Reads one file and prints it, every face of a collection; returns false (and prints the
// reason on standard error) when the file could not be read.
bool printInfo(const QString& path, bool json, bool& first) {
    std::vector<TZVFontInfo> faces;
    QStringList damaged;
    // damaged collects messages about faces that failed while others of the same file could be
    // read; a failure of the whole file is in the returned status.
    const TFontReadResult read = TZVFontInfo::ReadFaces(path, faces, &damaged);
    if (read.status == TFontReadResult::Status::Damaged) {
        // The text names the file itself.
        Cli::writeErr(Cli::escapeLine(read.error) + QLatin1Char('\n'));
        return false;
    }
    if (!read.ok()) {
        Cli::writeErr(QStringLiteral("%1: %2\n").arg(Cli::escapeLine(path), read.error));
        return false;
    }
    // The readable faces are printed before the messages about the damaged ones. A file with
    // entries in both lists therefore gives output and still counts as failed, which makes the
    // exit status 1.
    for (const TZVFontInfo& fi : faces)
        printFace(path, fi, read.code(), json, first);
    for (const QString& d : damaged)
        Cli::writeErr(Cli::escapeLine(d) + QLatin1Char('\n'));
    return damaged.isEmpty();
}

} // namespace

int runInfoCommand(const QStringList& args) {
    Cli::TArgs a;
    bool json = false;
    int status = 0;
    // On failure status already holds the usage error's 2. On success it is untouched and keeps
    // its 0.
    if (!Cli::parseJsonCommand(args,
                               QStringLiteral("Die Option --info braucht mindestens eine Datei."),
                               a, json, &status))
        return status;

    bool first = true;
    for (const QString& file : a.operands)
        if (!printInfo(file, json, first))
            status = 1;
    std::fflush(stdout);
    return status;
}
