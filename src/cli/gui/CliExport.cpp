/*
 * Makes an HTML sample page or a PDF report from fonts named on the command line. Both commands
 * take the same path: parse splits the arguments, the first operand is removed as the target,
 * collectFonts reads the rest into owned items, and view hands plain pointers to them to the
 * output code after the fonts were loaded temporarily. Wrong usage is answered before any font is
 * read. Fonts that cannot be read are reported and left out; the output is still made from the
 * others, but the exit status is then 1.
 */
#include "cli/gui/CliExport.h"

#include "catalogue/FontDirItem.h"
#include "cli/CliOutput.h"
#include "output/HtmlExport.h"
#include "output/HtmlPage.h"
#include "output/OutputFonts.h"
#include "output/PrintReport.h"
#include "preview/FontSettings.h"
#include "preview/SampleText.h"
#include "settings/PBPathList.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"
#include "util/ZVUtil.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

using TItems = std::vector<std::unique_ptr<TFontFileItem>>;

// Goes by the part after the last dot, in any case: "A.TTF" passes, "a.ttf.bak" does not. It
// filters only what a folder walk finds; a file named as an operand is tried whatever its suffix.
bool isFontFile(const QString& name) {
    static const QStringList exts = {QStringLiteral("ttf"), QStringLiteral("ttc"),
                                     QStringLiteral("otf"), QStringLiteral("pfm")};
    return exts.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive);
}

// Reads the fonts named by the operands (files, or folders with their sub-folders), sorted by
// display name as the font list sorts its "Name" column. Unreadable files are reported.
TItems collectFonts(const QStringList& operands, bool& allRead) {
    allRead = true;
    QStringList files;
    for (const QString& operand : operands) {
        const QFileInfo info(operand);
        if (info.isDir()) {
            QStringList found;
            QDirIterator it(operand, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (isFontFile(path))
                    found << QFileInfo(path).absoluteFilePath();
            }
            // The iterator promises no order. Sorting here gives fonts with equal display names
            // the same order in each run, since the later sort by name is stable.
            found.sort();
            files << found;
        } else if (info.isFile()) {
            files << info.absoluteFilePath();
        } else {
            // The reason is compared word for word to pick the shorter message. If its wording
            // changes in only one place, a file that does not exist gets the general message
            // instead.
            const QString why = Cli::notAFontFileReason(info.absoluteFilePath());
            Cli::writeErr(why == QLatin1String("Die Datei wurde nicht gefunden.")
                              ? QStringLiteral("Die Datei \"%1\" wurde nicht gefunden.\n")
                                    .arg(Cli::escapeLine(operand))
                              : QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2\n")
                                    .arg(Cli::escapeLine(operand), why));
            allRead = false;
        }
    }
    TItems items;
    for (const QString& file : std::as_const(files)) {
        auto item = std::make_unique<TFontFileItem>(file);
        // The count of faces comes from this first read, so a failure here leaves out the whole
        // file, while a later face that fails leaves out only itself.
        if (!item->Read().ok() || !item->HasName()) {
            Cli::writeErr(QStringLiteral("Die Schriftdatei \"%1\" kann nicht gelesen werden.\n")
                              .arg(Cli::escapeLine(file)));
            allRead = false;
            continue;
        }
        // A collection gives one font per face, as in the font list.
        const int faces = item->FFaceCount;
        // The move empties item, so the face count must be copied before it. With a count of 3 the
        // loop below adds faces 1 and 2.
        items.push_back(std::move(item));
        for (int face = 1; face < faces; ++face) {
            auto other = std::make_unique<TFontFileItem>(file);
            // Must be set before Read, so that this face is read and not the first one again.
            other->FFaceIndex = face;
            if (!other->Read().ok() || !other->HasName()) {
                Cli::writeErr(QStringLiteral("Die Schrift %1 der Sammlungsdatei \"%2\" kann "
                                             "nicht gelesen werden.\n")
                                  .arg(face)
                                  .arg(Cli::escapeLine(file)));
                allRead = false;
                continue;
            }
            items.push_back(std::move(other));
        }
    }
    QCollator collator(QLocale{});
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // Names are compared by the rules of the default locale. Equal names keep the order of the
    // operands, and a file given twice stays in the list twice.
    std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
        return collator.compare(a->FNiceName, b->FNiceName) < 0;
    });
    return items;
}

// The pointers own nothing and keep the order of items. The caller has to hold the owning list in
// a variable until the output is done, or they dangle.
std::vector<const TFontFileItem*> view(const TItems& items) {
    std::vector<const TFontFileItem*> out;
    for (const auto& item : items)
        out.push_back(item.get());
    return out;
}

// Progress on standard error, only for a terminal.
void progressLine(int done, int total) {
    if (!isatty(2))
        return;
    // The carriage return lets each count overwrite the one before, as 7/12 does 6/12. The line is
    // ended only when done reaches total.
    Cli::writeErr(QStringLiteral("\r%1/%2").arg(done).arg(total) +
                  (done == total ? QStringLiteral("\n") : QString()));
}

int fail(const QString& message) {
    Cli::writeErr(message + QLatin1Char('\n'));
    return 1;
}

// A filled error means that parsing stopped early and the other fields are incomplete. The keys of
// values and flags include the leading dashes.
struct TParsed {
    QStringList operands;
    QHash<QString, QString> values; // options with a value
    QSet<QString> flags;
    QString error;
};

// Options of a command: valued ones take the next argument; "--" ends the options.
TParsed parse(const QStringList& args, const QStringList& valued, const QStringList& flags) {
    TParsed p;
    bool optionsEnd = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Only the first "--" is dropped; a second one, like any later argument with dashes,
        // becomes an operand.
        if (!optionsEnd && arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && arg.startsWith(QLatin1String("--"))) {
            if (valued.contains(arg)) {
                if (i + 1 >= args.size()) {
                    p.error = QStringLiteral("Die Option %1 braucht einen Wert.").arg(arg);
                    return p;
                }
                // The next argument is taken whatever it looks like: "--titel --dateiname" gives
                // the title "--dateiname" and sets no flag. If an option is repeated, the last
                // value wins.
                p.values.insert(arg, args[++i]);
            } else if (flags.contains(arg)) {
                p.flags.insert(arg);
            } else {
                p.error = QStringLiteral("Unbekannte Option \"%1\".").arg(arg);
                return p;
            }
            continue;
        }
        p.operands << arg;
    }
    return p;
}

// Without --groesse the caller's default is passed on without a range check. A given value must be
// a whole number: "12" passes, "12pt", "0" and "1000" fail. After false, size must not be used.
bool readSize(const TParsed& p, int def, int& size, QString& error) {
    size = def;
    if (!p.values.contains(QStringLiteral("--groesse")))
        return true;
    bool ok = false;
    size = p.values.value(QStringLiteral("--groesse")).toInt(&ok);
    if (!ok || size < 1 || size > 999) {
        error = QStringLiteral("Die Schriftgröße muss eine Zahl von 1 bis 999 sein.");
        return false;
    }
    return true;
}

} // namespace

int runHtmlCommand(const QStringList& args) {
    TParsed p = parse(
        args, {QStringLiteral("--datei"), QStringLiteral("--groesse"), QStringLiteral("--text")},
        {QStringLiteral("--name"), QStringLiteral("--zip")});
    // Each check runs only while error is empty, so the first problem found is the one reported.
    if (p.error.isEmpty() && p.operands.size() < 2)
        p.error = QStringLiteral("--html braucht einen Zielordner und mindestens eine Schrift.");
    if (p.error.isEmpty() && p.flags.contains(QStringLiteral("--name")) &&
        p.values.contains(QStringLiteral("--text")))
        p.error = QStringLiteral("--text und --name schließen einander aus.");
    if (!p.error.isEmpty())
        return Cli::usageError(p.error);
    THtmlExportOptions options;
    QString error;
    if (!readSize(p, 35, options.pointSize, error))
        return Cli::usageError(error);
    // Needs the count check above, as takeFirst must not be called on an empty list. What remains
    // in operands are the fonts alone.
    options.folder = QDir(p.operands.takeFirst()).absolutePath();
    const QString fileName = p.values.value(QStringLiteral("--datei"), QStringLiteral("fonts.htm"));
    if (const QString e = CheckFolderPath(options.folder, QStringLiteral("Zielordner"));
        !e.isEmpty())
        return fail(e);
    QString msg;
    if (!IsValidFileName(fileName, msg, QStringLiteral("Dateiname der HTML-Seite")))
        return fail(msg);
    // Also succeeds when the folder exists already. It comes before the fonts are read, so a call
    // without a readable font still leaves the folder behind.
    if (!QDir().mkpath(options.folder))
        return fail(
            QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(options.folder));
    options.pagePath = HtmlPage::pagePath(options.folder, fileName);
    options.useFontName = p.flags.contains(QStringLiteral("--name"));
    options.text = p.values.value(QStringLiteral("--text"), QStringLiteral("Beispiel"));
    options.createZip = p.flags.contains(QStringLiteral("--zip"));

    bool allRead = true;
    const TItems owned = collectFonts(p.operands, allRead);
    const std::vector<const TFontFileItem*> items = view(owned);
    if (items.empty())
        return fail(QStringLiteral("Es wurde keine lesbare Schrift angegeben."));
    if (const QString refused = CheckHtmlExport(items, options); !refused.isEmpty())
        return fail(refused);
    OutputFonts::loadTemporary(items);
    THtmlExport exporter;
    int done = 0;
    const int total = int(items.size());
    // The exporter passes no count, so it is kept here. The lambda holds done and total by
    // reference, and both outlive the run below.
    exporter.afterFont = [&] {
        progressLine(++done, total);
        return false;
    };
    const THtmlExportResult result = exporter.run(items, options);
    if (!result.ok)
        return fail(result.error);
    if (const QString shared = SharedFileNote(result.sharedArchives,
                                              QStringLiteral("in ein ZIP-Archiv gepackt"), true);
        !shared.isEmpty())
        Cli::writeOut(shared + QLatin1Char('\n'));
    return allRead ? 0 : 1;
}

int runPdfCommand(const QStringList& args) {
    TParsed p = parse(args, {QStringLiteral("--titel"), QStringLiteral("--groesse")},
                      {QStringLiteral("--dateiname")});
    if (p.error.isEmpty() && p.operands.size() < 2)
        p.error = QStringLiteral("--pdf braucht eine PDF-Datei und mindestens eine Schrift.");
    if (!p.error.isEmpty())
        return Cli::usageError(p.error);
    // The sample text, size and default styles of "Einzelansicht" as the settings keep them.
    TPBPathList paths;
    // Declared outside the block so that it outlives the settings file, which is closed at the
    // block's end.
    TFontSettings font;
    {
        TZvIni file(paths.IniName()), none{QString()};
        font = ReadFontSettings(OpenedOr(file, none));
    }
    TPrintJob job;
    QString error;
    // The size from the settings is the default here, so they have to be read first.
    if (!readSize(p, font.Size, job.pointSize, error))
        return Cli::usageError(error);
    const QString pdf = QFileInfo(p.operands.takeFirst()).absoluteFilePath();
    job.title = p.values.value(QStringLiteral("--titel"), QStringLiteral("Font-Report"));
    job.printFileName = p.flags.contains(QStringLiteral("--dateiname"));
    job.sampleText = SampleText(font.Text, font.UserText);
    job.defaultStyles = TFontStyles(font.StyleDef);
    job.programName = ProgramName();
    job.appTitle = ApplicationTitle();
    job.printerName = PdfPrinterName();

    bool allRead = true;
    const TItems owned = collectFonts(p.operands, allRead);
    // The job holds only pointers into owned, which therefore has to live until PrintReport
    // returns.
    job.items = view(owned);
    job.shownCount = int(job.items.size());
    if (job.items.empty())
        return fail(QStringLiteral("Es wurde keine lesbare Schrift angegeben."));
    OutputFonts::loadTemporary(job.items);
    QPrinter printer(QPrinter::HighResolution);
    // Set explicitly, so a target name without the suffix ".pdf" also gets PDF content.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(pdf);
    const int total = job.shownCount;
    // Returns an empty text on success. Unlike the HTML exporter, it passes the number of finished
    // fonts to the callback itself.
    error = PrintReport(printer, job, [total](int done) { progressLine(done, total); });
    if (!error.isEmpty())
        return fail(error);
    return allRead ? 0 : 1;
}
