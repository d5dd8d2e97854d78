/*
 * Copies chosen fonts into the fonts folder, makes fontconfig list them and words the outcome for
 * the user. acInstallExecute checks, asks and shows the summary; InstallFonts does the work and
 * can run without questions. The work goes in two passes: the first copies files and gathers what
 * is ready, the second counts a font as installed only if fontconfig lists it after one shared
 * registration. TInstallResult carries the counts, the failures and pointers to the host's font
 * items from the passes to the summary.
 */
#include "manage/FontInstall.h"

#include "catalogue/FontDirItem.h"
#include "catalogue/LinkedFiles.h"
#include "fontfiles/FontRegistry.h"
#include "manage/ManageHost.h"
#include "manage/ManageSteps.h"
#include "ui/FileOps.h"
#include "ui/Messages.h"
#include "util/ZVUtil.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace {

// The fonts folder item: the last one naming the fonts folder, else a new one.
TFontDirItem* fontsFolderItem(TFontDirList& list, const QString& fontsDir) {
    // The loop runs on after a match, which is what lets a later folder win. The list keeps
    // ownership of the item returned.
    TFontDirItem* found = nullptr;
    for (auto& dir : list)
        if (IsWinFontDir(dir->Directory(), fontsDir))
            found = dir.get();
    return found ? found : AddWinFontDir(list);
}

} // namespace

// Both names go in with one arg call, so a font name that itself contains "%2" is left as it is.
// linkedName is the file in question, which for a font of several files need not be the one the
// font item names.
QString InstallReplaceText(const TFontFileItem& item, const QString& linkedName) {
    return QStringLiteral("Installation von \"%1\".\nEine Datei mit dem Namen \"%2\" befindet "
                          "sich bereits im Schriftenordner. Überschreiben?")
        .arg(item.fontName(), linkedName);
}

QString FontsFolderRightsText(const QString& fontsDir) {
    return QStringLiteral("Die Installation von Schriften ist nicht möglich: In den "
                          "Schriftenordner \"%1\" kann nicht geschrieben werden. Bitte prüfen Sie "
                          "die Zugriffsrechte dieses Ordners.")
        .arg(fontsDir);
}

// Tests the causes that can be pinned down first and falls back to a general text. Without a
// readable fontconfig list the other tests would say nothing, so that case comes first.
QString NotListedReason(const QString& file, bool fontconfigRead) {
    if (!fontconfigRead)
        return QStringLiteral("fontconfig konnte nicht gestartet werden");
    const QString name = QFileInfo(file).fileName();
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("fontconfig liest keine Datei, deren Name mit einem Punkt beginnt");
    const QStringList rejectedList = FontRegistry::rejectedFonts();
    // The file's own entry is skipped: only another uninstalled font whose rejection also covers
    // this file is named as the cause.
    for (const QString& rejected : rejectedList)
        if (rejected != file && FontRegistry::rejectionCovers(rejected, file, rejectedList))
            return QStringLiteral("fontconfig blendet die Datei aus, solange \"%1\" deinstalliert "
                                  "ist")
                .arg(rejected);
    return QStringLiteral("fontconfig führt die Datei nach dem Einlesen nicht (sie ist beschädigt "
                          "oder enthält zu viele Schriften, oder eine fontconfig-Einstellung "
                          "schließt sie aus)");
}

// The noun follows the number of fonts and the verb the number installed. With 3 and 1 and named
// false the text is "Von 3 ausgewählten Schriften wurde 1 installiert."; with 0 installed the verb
// is "wurden".
QString InstalledCountText(int fonts, int installed, bool named) {
    const QString which = named ? QStringLiteral("angegebenen") : QStringLiteral("ausgewählten");
    return QStringLiteral("Von %1 %2 %3 %4 %5 installiert.")
        .arg(fonts)
        .arg(which, fonts == 1 ? QStringLiteral("Schrift") : QStringLiteral("Schriften"),
             installed == 1 ? QStringLiteral("wurde") : QStringLiteral("wurden"))
        .arg(installed);
}

QString InstallSummary(const TInstallResult& result) {
    QString text = InstalledCountText(result.selected, result.installed, false);
    if (result.installed == 1)
        text += QStringLiteral(" Die installierte Schrift wird nun eingelesen.");
    else if (result.installed > 1)
        text += QStringLiteral(" Die installierten Schriften werden nun eingelesen.");
    // Each further note takes a line of its own and is added only when it has something to say, so
    // a plain success stays a single line.
    if (!result.failed.empty())
        text += QStringLiteral("\nNicht installiert: ") + FailedFontNames(result.failed);
    const QString shared =
        SharedFileNote(int(result.otherFaces.size()), QStringLiteral("installiert"));
    if (!shared.isEmpty())
        text += QLatin1Char('\n') + shared;
    const QString unselected =
        UnselectedFacesNote(result.unselectedFaces, QStringLiteral("installiert"));
    if (!unselected.isEmpty())
        text += QLatin1Char('\n') + unselected;
    return text;
}

// One font's failure is noted in the result and the others go on. The result holds bare pointers
// to the host's items, so it must be used before the font list is filled again.
TInstallResult InstallFonts(TManageHost& host, const std::vector<TFontFileItem*>& selection,
                            const TInstallRun& run) {
    TInstallResult result;
    // Counted before faces of one file are merged, since the summary speaks of what the user
    // chose. Three faces of one collection and one single font give selected 4, but two files to
    // install.
    result.selected = int(selection.size());
    // A collection's file is installed once, however many of its faces are selected.
    const std::vector<TFontFileItem*> items = OneItemPerFile(selection, &result.otherFaces);
    const QString fontsDir =
        QDir::cleanPath(run.fontsDir.isEmpty() ? FontRegistry::fontsDir() : run.fontsDir);
    const QString masks = host.fontExt();
    // Stays null when the host has no folder list; copying and registering then run as usual and
    // only the new list entries are left out.
    TFontDirItem* dirItem = nullptr;
    if (TFontDirList* list = host.fontDirList())
        dirItem = fontsFolderItem(*list, fontsDir);

    // Copies that a killed run left in the fonts folder.
    FileOps::removeCopyLeftovers(fontsDir);
    TLinkedFilesIndex index;
    struct Pending {
        TFontFileItem* item;
        bool inFontsDir;
    };
    std::vector<Pending> pending;
    QStringList registerPaths;

    WalkRows(host, items, QStringLiteral(" Fortschritt: "), [&](TFontFileItem& item) {
        if (item.Installed()) {
            result.alreadyInstalled.push_back(&item);
            return true;
        }
        // fontconfig reads the fonts folder with its sub-folders: a font anywhere in it is
        // registered where it lies, not copied beside itself.
        const bool inFontsDir =
            WithSlash(QDir::cleanPath(item.FFilePath)).startsWith(WithSlash(fontsDir));
        QString problem;
        // Both paths were compared with a closing slash, so "/home/x/fonts2" does not pass as
        // lying inside "/home/x/fonts".
        if (!inFontsDir) {
            for (const QString& name : CompanionFiles(index, item, masks)) {
                const FileOps::Transfer t{WithSlash(item.FFilePath) + name,
                                          WithSlash(fontsDir) + name};
                bool replace = true;
                const QFileInfo target(t.target);
                if (target.exists()) {
                    // Both names lead to the same file, for example through a symbolic link, so
                    // there is nothing to copy or ask.
                    if (target.canonicalFilePath() == QFileInfo(t.source).canonicalFilePath())
                        continue;
                    // Without a callback an existing file is kept, so a run that cannot ask never
                    // overwrites.
                    const Msg::Answer answer =
                        run.askReplace ? run.askReplace(item, name) : Msg::Answer::No;
                    // The break leaves only the loop over this font's files; the flag then ends
                    // the walk. Fonts already in pending are still registered below, so a
                    // cancelled run can have installed some.
                    if (answer == Msg::Answer::Cancel) {
                        result.cancelled = true;
                        break;
                    }
                    replace = answer == Msg::Answer::Yes || answer == Msg::Answer::YesToAll;
                }
                // The first file that fails gives the reason shown; the remaining files of the
                // font are still tried.
                if (FileOps::transferFileAsked(t, false, replace, run.parent) ==
                        FileOps::Outcome::Failed &&
                    problem.isEmpty())
                    problem = QStringLiteral("\"%1\" konnte nicht kopiert werden").arg(name);
            }
            if (result.cancelled)
                return false;
        }
        // Counted only when the font's own files are in the fonts folder now.
        const QString home = inFontsDir ? item.FFilePath : fontsDir;
        // The file fontconfig lists can be another than the one the item names, so both must exist
        // before the font goes on.
        const QString listed = ListedFontFile(item, home);
        if (problem.isEmpty() &&
            (!QFileInfo::exists(WithSlash(home) + item.FFileName) || !QFileInfo::exists(listed)))
            problem = QStringLiteral("nicht im Schriftenordner");
        if (!problem.isEmpty()) {
            result.failed.emplace_back(&item, problem);
            return true;
        }
        pending.push_back({&item, inFontsDir});
        registerPaths << listed;
        return true;
    });

    // With nothing ready, neither the rejection file nor fontconfig is touched.
    if (pending.empty())
        return result;
    // One write of the rejection file and one fontconfig refresh for the run.
    QString error;
    // The paths are registered together, so a failure here counts against every pending font.
    // Files copied by then stay in the folder.
    if (!FontRegistry::registerFonts(registerPaths, false, &error)) {
        if (error.isEmpty())
            error = QStringLiteral("fontconfig-Datei nicht geschrieben");
        for (const Pending& p : pending)
            result.failed.emplace_back(p.item, error);
        return result;
    }
    // A font counts as installed only when fontconfig lists its file after the refresh (reading
    // the fonts afresh is the refresh).
    bool listedKnown = false;
    const FontRegistry::InstalledFonts listed = FontRegistry::installedFonts(&listedKnown);
    // Paths the folder item already holds, so that installing over an existing file does not list
    // it twice.
    QSet<QString> known;
    if (dirItem)
        for (const auto& file : dirItem->Files())
            known.insert(file->FullFileName());
    for (const Pending& p : pending) {
        TFontFileItem& item = *p.item;
        const QString target = WithSlash(p.inFontsDir ? item.FFilePath : fontsDir) + item.FFileName;
        // The canonical path is what is looked up in fontconfig's list. It is empty when the file
        // does not exist, which counts as not listed.
        const QString listedFile =
            QFileInfo(ListedFontFile(item, p.inFontsDir ? item.FFilePath : fontsDir))
                .canonicalFilePath();
        if (!listedKnown || listedFile.isEmpty() || !listed.contains(listedFile)) {
            result.failed.emplace_back(&item, NotListedReason(listedFile, listedKnown));
            continue;
        }
        ++result.installed;
        result.installedItems.push_back(&item);
        // Selected faces that share this file succeed with it: for three selected faces of one
        // collection, installed grows by 1 here and by 2 in the loop.
        for (const auto& [face, with] : result.otherFaces) {
            if (with != &item)
                continue;
            ++result.installed;
            result.installedItems.push_back(face);
            // Only an item lying in the fonts folder becomes the installed font itself. For a
            // copied font the item still stands for the source file and keeps its state; the copy
            // gets an item of its own below.
            if (p.inFontsDir) {
                face->SetInstalled(true);
                host.itemChanged(face);
            }
        }
        result.installedFiles << target;
        host.loadInstalledCopy(FontResCmd(item.FontType() == ftType1, target));
        if (p.inFontsDir) {
            item.SetInstalled(true);
            host.itemChanged(&item);
            // The faces of the file that were not selected are installed with it.
            for (TFontFileItem* face : OtherFacesOfFile(item))
                if (!face->Installed()) {
                    // The selected faces were marked in the loop above, so those still not
                    // installed here are the unselected ones. Doing this first would count
                    // selected faces as unselected. With 2 of a collection's 4 faces selected,
                    // unselectedFaces grows by 2.
                    face->SetInstalled(true);
                    host.itemChanged(face);
                    ++result.unselectedFaces;
                }
        } else if (dirItem && !known.contains(target)) {
            // Read and listed by the update scan; one item per file however often installed.
            auto copy = std::make_unique<TFontFileItem>(target);
            // The folder is set before the move, after which copy is empty and the folder item
            // owns the font.
            copy->SetFolder(dirItem);
            dirItem->Files().push_back(std::move(copy));
            known.insert(target);
        }
    }
    return result;
}

// The checks that need no answer come first, so the user is not asked to confirm an installation
// that cannot start.
void acInstallExecute(TManageHost& host) {
    QWidget* parent = host.window();
    const QString fontsDir = QDir::cleanPath(FontRegistry::fontsDir());
    if (!FolderWritable(fontsDir)) {
        Msg::error(FontsFolderRightsText(fontsDir), parent);
        return;
    }
    const std::vector<TFontFileItem*> selection = host.takeSelection();
    if (selection.empty()) {
        Msg::error(QStringLiteral("Bitte wählen Sie in der Liste \"Schriften\" mindestens eine "
                                  "Schrift, die installiert werden soll."),
                   parent);
        return;
    }
    // A mixed selection goes ahead, as InstallFonts sets the installed fonts aside; only a
    // selection with nothing left to install stops here. The count also decides below whether the
    // answers for all are offered.
    const int toInstall =
        int(std::count_if(selection.begin(), selection.end(),
                          [](const TFontFileItem* i) { return !i->Installed(); }));
    if (toInstall == 0) {
        Msg::information(QStringLiteral("Alle ausgewählten Schriften sind bereits installiert."),
                         parent);
        return;
    }
    if (!Msg::confirm(
            QStringLiteral(
                "%1 installieren?\n\nHinweis: Schriften, die nicht installiert sind, kann nur "
                "%2 selbst anzeigen, drucken und exportieren, und das nur, solange es läuft. "
                "Damit andere Programme eine Schrift nutzen können, muss sie installiert "
                "sein.")
                .arg(FontCountText(int(selection.size())), host.programName()),
            parent))
        return;

    // "Ja, alle" / "Nein, alle" hold for the rest of the run; they are offered whenever the run
    // copies more than one file (a single Type 1 font brings its .pfb and .afm along).
    bool all = false;
    // Has a meaning only once all is true.
    bool allReplace = false;
    TLinkedFilesIndex companions;
    const QString masks = host.fontExt();
    TInstallRun run;
    run.parent = parent;
    run.askReplace = [&](const TFontFileItem& item, const QString& name) {
        if (all)
            return allReplace ? Msg::Answer::Yes : Msg::Answer::No;
        // For a single font the number of its files decides: one file gives a plain question, a
        // font file with a companion also gets the answers for all.
        const bool several = toInstall > 1 || CompanionFiles(companions, item, masks).size() > 1;
        const Msg::Answer a = Msg::askReplace(InstallReplaceText(item, name), several, parent);
        if (a == Msg::Answer::YesToAll || a == Msg::Answer::NoToAll) {
            all = true;
            allReplace = a == Msg::Answer::YesToAll;
        }
        return a;
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TInstallResult result;
    {
        // Also when the run ends in an exception.
        const auto restore = qScopeGuard([&host] {
            QApplication::restoreOverrideCursor();
            host.setStatusProgress(QString());
        });
        // The guard runs at the end of this block, so the normal cursor is back and the progress
        // text gone before the summary opens.
        result = InstallFonts(host, selection, run);
    }
    result.selected = int(selection.size());
    Msg::information(InstallSummary(result), parent);
    // The summary also appears after a cancelled run. Filling the list comes last because the
    // summary still uses the items in result.failed.
    if (result.installed > 0)
        host.fillFontList(true);
}
