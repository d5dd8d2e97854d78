#include "cli/CliInfo.h"

#include "cli/CliOutput.h"
#include "fontfiles/ZVFontInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Field {
    const char* name;
    QString text;
};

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

// Reads one file and prints it; returns false (and prints the reason on standard error) when
// the file could not be read.
bool printInfo(const QString& path, bool json, bool& first) {
    TZVFontInfo fi;
    const TFontReadResult read = fi.Read(path);
    if (read.status == TFontReadResult::Status::Damaged) {
        // The text names the file itself.
        Cli::writeErr(Cli::escapeLine(read.error) + QLatin1Char('\n'));
        return false;
    }
    if (!read.ok()) {
        Cli::writeErr(QStringLiteral("%1: %2\n").arg(Cli::escapeLine(path), read.error));
        return false;
    }
    const int code = read.code();
    const bool systemFont = fi.SystemFont();
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("File"), path);
        o.insert(QStringLiteral("Result"), code);
        for (const Field& f : fieldsOf(fi))
            o.insert(QLatin1String(f.name), f.text);
        o.insert(QStringLiteral("FFileSize"), qint64(fi.FFileSize));
        o.insert(QStringLiteral("SystemFont"), systemFont);
        Cli::writeOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) +
                      QLatin1Char('\n'));
    } else {
        QString text = first ? QString() : QStringLiteral("\n");
        text += QStringLiteral("File: %1\nResult: %2\n").arg(Cli::escapeLine(path)).arg(code);
        for (const Field& f : fieldsOf(fi))
            text += QLatin1String(f.name) + QLatin1String(": ") + Cli::escapeLine(f.text) +
                    QLatin1Char('\n');
        text += QStringLiteral("FFileSize: %1\n").arg(fi.FFileSize);
        text += QStringLiteral("SystemFont: %1\n")
                    .arg(systemFont ? QLatin1String("true") : QLatin1String("false"));
        Cli::writeOut(text);
    }
    first = false;
    return true;
}

} // namespace

int runInfoCommand(const QStringList& args) {
    Cli::TArgs a;
    bool json = false;
    int status = 0;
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
