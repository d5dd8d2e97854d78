/*
 * Installs or uninstalls the font files named as arguments through the shared manage code and
 * reports the outcome as text lines and an exit status. Both commands check their arguments and
 * target folder first, then redirect the message boxes, read the files into items and pass these
 * through a windowless host to InstallFonts or UnInstallFonts. The results refer to the fonts by
 * pointer, so the TCliFonts that owns them has to live until the last line is printed. Files that
 * could not be read never reach the walk but still count in the summary and the status.
 */
#include "cli/gui/CliManage.h"

#include "catalogue/FontDirItem.h"
#include "cli/CliOutput.h"
#include "fontfiles/FontRegistry.h"
#include "manage/FontInstall.h"
#include "manage/FontUnInstall.h"
#include "manage/ManageHost.h"
#include "manage/ManageSteps.h"
#include "platform/AppIdentity.h"
#include "settings/PBPathList.h"
#include "ui/Messages.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

// The command line's host: no window, no list rows (the walk takes the files in the given order).
class TCliManageHost : public TManageHost {
public:
    // The host holds plain pointers; the TCliFonts they come from owns the items and must outlive
    // it.
    explicit TCliManageHost(std::vector<TFontFileItem*> items) : FItems(std::move(items)) {}
    QWidget* window() override { return nullptr; }
    TPBPathList& paths() override { return FPaths; }
    // Returns a copy and leaves FItems filled, so a second call gives the same fonts again.
    std::vector<TFontFileItem*> takeSelection() override { return FItems; }
    // Zero rows, a null item and row -1 belong together: code that loops over the rows finds
    // nothing, and no font claims to have a row.
    int rowCount() const override { return 0; }
    TFontFileItem* itemAt(int) const override { return nullptr; }
    int rowOf(const TFontFileItem*) const override { return -1; }
    void setStatusProgress(const QString&) override {}
    QString programName() const override { return QLatin1String(kProductName); }
    const TFontDirList& fontDirs() const override { return FDirs; }
    void selectRows(const std::vector<int>&) override {}

private:
    std::vector<TFontFileItem*> FItems;
    TPBPathList FPaths;
    TFontDirList FDirs;
};

// Boxes of the shared code become lines on standard error; questions are answered "Nein".
class TQuietBoxes {
public:
    // Errors and warnings are written out; texts of other kinds are dropped without a trace. The
    // hooks belong to the shared message functions, not to the object, so one object must cover
    // the whole run.
    TQuietBoxes() {
        Msg::setHook([](Msg::Kind kind, const QString& text) {
            if (kind == Msg::Kind::Error || kind == Msg::Kind::Warning)
                Cli::writeErr(Cli::escapeLine(text) + QLatin1Char('\n'));
            return false;
        });
        Msg::setAnswerHook([](const QString&, bool) { return Msg::Answer::NoToAll; });
    }
    // Runs on each way out of a command. It sets empty hooks instead of restoring earlier ones, so
    // objects of this class must not be nested.
    ~TQuietBoxes() {
        Msg::setAnswerHook({});
        Msg::setHook({});
    }
};

// A path or reason on one line, escaped as every field of the command line.
QString displayName(const TFontFileItem& item) {
    return Cli::escapeLine(item.FFullFileName);
}

// Reads the named files; unreadable ones are reported at once and counted as failed.
struct TCliFonts {
    // Both vectors hold the same fonts in the same order: owned keeps them alive, items is the
    // form the shared code takes. The fonts lie on the heap, so returning the struct does not
    // invalidate the pointers.
    std::vector<std::unique_ptr<TFontFileItem>> owned;
    std::vector<TFontFileItem*> items;
    // Files left out of items, so items.size() + failed equals the number of files named: of three
    // files with one damaged, items has 2 and failed is 1.
    int failed = 0;
};

TCliFonts readFonts(const QStringList& files) {
    TCliFonts out;
    // Fetched once before the loop, so the installed flags of the fonts all describe the state
    // before the walk. A file named twice gives two items; nothing here merges them.
    const FontRegistry::InstalledFonts installed = FontRegistry::installedFonts();
    for (const QString& file : files) {
        const QFileInfo fi(file);
        const QString path = fi.absoluteFilePath();
        const QString notAFile = Cli::notAFontFileReason(path);
        if (!notAFile.isEmpty()) {
            Cli::writeOut(
                QStringLiteral("\"%1\": nicht lesbar: %2\n").arg(Cli::escapeLine(path), notAFile));
            ++out.failed;
            continue;
        }
        // cleanPath resolves "." and ".." in the text, so /a/b/../f.ttf becomes /a/f.ttf; it does
        // not follow symbolic links.
        auto item = std::make_unique<TFontFileItem>(QDir::cleanPath(path));
        // A damaged file is named here; any other file goes on to the walk, which copies or
        // removes it by its file name.
        const TFontReadResult read = item->Read();
        if (read.status == TFontReadResult::Status::Damaged) {
            Cli::writeOut(QStringLiteral("\"%1\": nicht lesbar: %2\n")
                              .arg(Cli::escapeLine(path), Cli::escapeLine(read.detail)));
            ++out.failed;
            continue;
        }
        // The lookup needs the path with links resolved. canonicalFilePath is empty for a file
        // that does not exist, and such a font counts as not installed.
        const QString listed =
            QFileInfo(ListedFontFile(*item, item->FFilePath)).canonicalFilePath();
        item->SetInstalled(!listed.isEmpty() && installed.contains(listed));
        // The plain pointer has to be taken before the move, which leaves item null.
        out.items.push_back(item.get());
        out.owned.push_back(std::move(item));
    }
    return out;
}

} // namespace

int runInstallCommand(const QStringList& args) {
    const Cli::TArgs parsed = Cli::splitArgs(args);
    bool replace = false;
    for (const QString& option : parsed.options) {
        if (option == QLatin1String("--replace"))
            replace = true;
        else
            return Cli::usageError(QStringLiteral("Unbekannte Option \"%1\".").arg(option));
    }
    const QStringList& files = parsed.operands;
    if (files.isEmpty())
        return Cli::usageError(QStringLiteral("Bitte geben Sie die Schriftdateien an."));
    const QString fontsDir = QDir::cleanPath(FontRegistry::fontsDir());
    // Tested before reading, so a fonts folder without write access ends the command with one
    // message and status 1.
    if (!FolderWritable(fontsDir)) {
        Cli::writeErr(FontsFolderRightsText(fontsDir) + QLatin1Char('\n'));
        return 1;
    }
    // Declared before the fonts are read, so that boxes raised by reading and by the walk both go
    // through the hooks.
    TQuietBoxes quiet;
    TCliFonts fonts = readFonts(files);
    TCliManageHost host(fonts.items);
    TInstallRun run;
    // Gives the same answer for each font, whatever the walk passes in: Yes with --replace,
    // otherwise No.
    run.askReplace = [replace](const TFontFileItem&, const QString&) {
        return replace ? Msg::Answer::Yes : Msg::Answer::No;
    };
    const TInstallResult result = InstallFonts(host, fonts.items, run);
    // The lines are grouped by outcome, so their order can differ from that of the arguments.
    for (const TFontFileItem* item : result.alreadyInstalled)
        Cli::writeOut(QStringLiteral("\"%1\": bereits installiert\n").arg(displayName(*item)));
    for (const TFontFileItem* item : result.installedItems)
        Cli::writeOut(QStringLiteral("\"%1\": installiert\n").arg(displayName(*item)));
    for (const auto& [item, why] : result.failed)
        Cli::writeOut(QStringLiteral("\"%1\": nicht installiert: %2\n")
                          .arg(displayName(*item), Cli::escapeLine(why)));
    // The total is the number of files named, not of fonts read: with three files, one of them
    // unreadable and two installed, the text is built from 3 and 2.
    Cli::writeOut(InstalledCountText(int(files.size()), result.installed, true) +
                  QLatin1Char('\n'));
    // Fonts that were already installed do not raise the status.
    return fonts.failed > 0 || !result.failed.empty() ? 1 : 0;
}

int runUnInstallCommand(const QStringList& args) {
    TUnInstallAction action = TUnInstallAction::NoAction;
    QString moveDir;
    QStringList files;
    bool optionsEnd = false;
    for (int i = 0; i < args.size(); ++i) {
        // The loop works by index because --move takes the next argument as its value: "--move
        // ZIEL a.ttf" sets moveDir to ZIEL, skips it and leaves a.ttf as the one file.
        const QString& a = args[i];
        // Everything after "--" is a file, even a name that starts with two dashes or a second
        // "--".
        if (!optionsEnd && a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && (a == QLatin1String("--trash") || a == QLatin1String("--move"))) {
            // Giving the same option twice is refused as well, since action is already set.
            if (action != TUnInstallAction::NoAction)
                return Cli::usageError(
                    QStringLiteral("Bitte geben Sie nur eine von --trash und --move an."));
            if (a == QLatin1String("--trash")) {
                action = TUnInstallAction::Delete;
            } else {
                if (i + 1 >= args.size())
                    return Cli::usageError(QStringLiteral("--move braucht einen Zielordner."));
                action = TUnInstallAction::Move;
                moveDir = args[++i];
            }
        } else if (!optionsEnd && a.startsWith(QLatin1String("--"))) {
            return Cli::usageError(QStringLiteral("Unbekannte Option \"%1\".").arg(a));
        } else {
            files << a;
        }
    }
    if (files.isEmpty())
        return Cli::usageError(QStringLiteral("Bitte geben Sie die Schriftdateien an."));
    if (action == TUnInstallAction::Move) {
        moveDir = QFileInfo(moveDir).absoluteFilePath();
        // Checked first, so no folder is created inside a fonts folder.
        const QString error = MoveTargetError(moveDir, FontconfigReadFolders());
        if (!error.isEmpty()) {
            Cli::writeErr(error + QLatin1Char('\n'));
            return 1;
        }
        // mkpath creates missing parent folders too. The new folder stays even if no font is moved
        // into it afterwards.
        if (!QFileInfo(moveDir).isDir() && !QDir().mkpath(moveDir)) {
            Cli::writeErr(
                QStringLiteral("Der Zielordner \"%1\" kann nicht angelegt werden.\n").arg(moveDir));
            return 1;
        }
    }
    TQuietBoxes quiet;
    TCliFonts fonts = readFonts(files);
    TCliManageHost host(fonts.items);
    TUnInstallRun run;
    run.action = action;
    run.moveDir = moveDir;
    run.severalFiles = true;
    // Without questions: system fonts are uninstalled as asked for.
    run.confirmSystemFont = [](const TFontFileItem&) { return true; };
    // Copied before the walk, which may change the installed flags. The report reads it by index,
    // so it must keep the order of fonts.items.
    const std::vector<bool> wasInstalled = [&] {
        std::vector<bool> v;
        for (const TFontFileItem* item : fonts.items)
            v.push_back(item->Installed());
        return v;
    }();
    const TUnInstallResult result = UnInstallFonts(host, fonts.items, run);
    // Keyed by item, so that the report can follow the order of the arguments instead of the order
    // of the results.
    std::unordered_map<const TFontFileItem*, QString> failedWhy;
    for (const auto& [item, why] : result.failed)
        failedWhy.emplace(item, why);
    const std::unordered_set<const TFontFileItem*> removed(result.removedItems.begin(),
                                                           result.removedItems.end());
    for (size_t i = 0; i < fonts.items.size(); ++i) {
        const TFontFileItem* item = fonts.items[i];
        QString line;
        const auto f = failedWhy.find(item);
        if (f != failedWhy.end())
            line = QStringLiteral("Fehler: ") + Cli::escapeLine(f->second);
        else if (removed.count(item))
            line = action == TUnInstallAction::Delete
                       ? QStringLiteral("in den Papierkorb verschoben")
                       : QStringLiteral("verschoben nach ") + Cli::escapeLine(WithSlash(moveDir));
        else if (wasInstalled[i])
            line = QStringLiteral("deinstalliert");
        else
            line = QStringLiteral("war nicht installiert");
        // A font that was installed and whose file was removed gets both facts: with --trash the
        // line reads "deinstalliert, in den Papierkorb verschoben". One that was not installed
        // gets the second part alone.
        if (removed.count(item) && wasInstalled[i])
            line = QStringLiteral("deinstalliert, ") + line;
        Cli::writeOut(QStringLiteral("\"%1\": %2\n").arg(displayName(*item), line));
    }
    // Every file named counts, the ones that could not be read too.
    TUnInstallResult counted = result;
    // Changed in a copy because result is const and is still needed for the status below.
    counted.selected = int(files.size());
    QString summary = UnInstallSummary(counted, action, moveDir);
    // Turns the text with its paragraphs into one line, and the order matters: "A:\n\nB\n\nC\n"
    // becomes "A: B\n\nC\n", then "A: B\nC\n", then "A: B, C, ", and the chop leaves "A: B, C".
    // Replacing single breaks first would give "A:, , B".
    summary.replace(QStringLiteral("ausgewählten"), QStringLiteral("angegebenen"));
    summary.replace(QStringLiteral(":\n\n"), QStringLiteral(": "));
    summary.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
    summary.replace(QLatin1Char('\n'), QStringLiteral(", "));
    if (summary.endsWith(QLatin1String(", ")))
        summary.chop(2);
    Cli::writeOut(Cli::escapeLine(summary) + QLatin1Char('\n'));
    // A cancelled walk counts as a failure too; the line "war nicht installiert" does not raise
    // the status.
    return fonts.failed > 0 || !result.failed.empty() || result.cancelled ? 1 : 0;
}
