/*
 * Takes selected fonts out of use and words the outcome: acUnInstallExecute asks the user,
 * UnInstallFonts does the work and UnInstallSummary turns its counts into text. UnInstallFonts has
 * two phases. The walk handles the files font by font and only notes the fonts whose file stays;
 * after it, one write of rejections and one look at fontconfig decide which of those count as
 * uninstalled. Rows leave the list at the very end, since the lists gathered during the walk hold
 * plain pointers to the items.
 */
#include "manage/FontUnInstall.h"

#include "catalogue/FontDirItem.h"
#include "catalogue/LinkedFiles.h"
#include "fontfiles/DefaultFaceFiles.h"
#include "fontfiles/FontRegistry.h"
#include "manage/ManageHost.h"
#include "manage/ManageSteps.h"
#include "ui/FileOps.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace {

// canonicalFilePath() is empty for a file that does not exist; the path itself then serves as the
// key, so set lookups never work with an empty string.
QString canonicalOrSelf(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

} // namespace

// The slash added to both sides makes the prefix test end at a folder boundary: with "/a/fonts" as
// the own folder, "/a/fonts" and "/a/fonts/x" match but "/a/fonts2" does not. cleanPath works on
// the text only, so symbolic links are not followed.
bool InUserFontsFolder(const TFontFileItem& item) {
    const QString own = QDir::cleanPath(FontRegistry::fontsDir()) + QLatin1Char('/');
    return (QDir::cleanPath(item.FFilePath) + QLatin1Char('/')).startsWith(own);
}

QString SystemFontWarningText(const TFontFileItem& item) {
    // A font of the user's own fonts folder is his copy, not one of the system; it is asked
    // about only when the desktop draws its texts with it.
    if (InUserFontsFolder(item))
        return QStringLiteral("Die ausgewählte Schriftart \"%1\" ist eine Standardschrift der "
                              "Arbeitsoberfläche: Programme zeigen ihre Texte mit ihr an. Trotzdem "
                              "deinstallieren?")
            .arg(item.FNiceName);
    return QStringLiteral("Die ausgewählte Schriftart \"%1\" ist eine Systemschriftart und sollte "
                          "daher nicht deinstalliert werden. Trotzdem deinstallieren?")
        .arg(item.FNiceName);
}

QString UnInstallSummary(const TUnInstallResult& result, TUnInstallAction action,
                         const QString& moveDir) {
    // Stays empty for NoAction, so the text then has no line about files.
    QString actionLine;
    // The count is put in before the folder is appended, so a "%1" in a folder name is not taken
    // for a placeholder.
    if (action == TUnInstallAction::Delete)
        actionLine = QStringLiteral("%1 in den Papierkorb verschoben").arg(result.removed);
    else if (action == TUnInstallAction::Move)
        actionLine = QStringLiteral("%1 verschoben nach ").arg(result.removed) + WithSlash(moveDir);
    QString text =
        (result.selected == 1
             ? QStringLiteral("Von 1 ausgewählten Schrift:\n\n")
             : QStringLiteral("Von %1 ausgewählten Schriften:\n\n").arg(result.selected)) +
        QStringLiteral("%1 deinstalliert\n").arg(result.uninstalled) + actionLine;
    if (!result.failed.empty())
        text += QStringLiteral("\nNicht erledigt: ") + FailedFontNames(result.failed);
    const QString shared =
        SharedFileNote(int(result.otherFaces.size()), QStringLiteral("deinstalliert"));
    if (!shared.isEmpty())
        text += QLatin1Char('\n') + shared;
    // A note that comes back empty adds no line, so the text has no blank lines at its end.
    for (const QString& note :
         {UnselectedFacesNote(result.uninstalledUnselected, QStringLiteral("deinstalliert")),
          UnselectedFacesNote(result.removedUnselected,
                              QStringLiteral("mit ihrer Datei aus der Liste entfernt"))})
        if (!note.isEmpty())
            text += QLatin1Char('\n') + note;
    return text;
}

TUnInstallResult UnInstallFonts(TManageHost& host, const std::vector<TFontFileItem*>& selection,
                                const TUnInstallRun& run) {
    TUnInstallResult result;
    result.selected = int(selection.size());
    // A collection's file is handled once, however many of its faces are selected; its other
    // selected faces share the outcome.
    const std::vector<TFontFileItem*> items = OneItemPerFile(selection, &result.otherFaces);
    // The other selected faces that OneItemPerFile folded into this item. With three faces of one
    // collection selected, one is walked and this returns the other two; for a font alone in its
    // file it returns nothing.
    auto facesOf = [&result](const TFontFileItem* item) {
        std::vector<TFontFileItem*> faces;
        for (const auto& [face, with] : result.otherFaces)
            if (with == item)
                faces.push_back(face);
        return faces;
    };
    const QString masks = host.fontExt();
    const bool fileAction = run.action != TUnInstallAction::NoAction;
    const bool move = run.action == TUnInstallAction::Move;
    // Looked up by canonical path below, so a font reached through a symbolic link is still
    // recognised.
    QSet<QString> genericFiles;
    for (const QString& f : DefaultFaceFiles::genericFamilyFiles())
        genericFiles.insert(f);

    TLinkedFilesIndex index;
    // One question object for the whole run: an answer for all files, or a cancel, given at one
    // font also holds for the fonts after it.
    FileOps::TReplaceQuestion question(run.severalFiles, run.parent);
    // Installed fonts whose file stays: rejected in one write at the end.
    std::vector<TFontFileItem*> toReject;
    QStringList rejectPaths;
    bool fontFilesGone = false; // an installed font's file left: fontconfig must look again
    std::vector<TFontFileItem*> changed;
    QSet<const TFontFileItem*> unselected; // installed faces that only follow their file

    host.setListUpdatesEnabled(false);
    // On again when the run returns (after the rows are removed) or ends in an exception.
    const auto listUpdates = qScopeGuard([&host] { host.setListUpdatesEnabled(true); });
    // Returning true goes on to the next item, false ends the walk.
    WalkRows(host, items, QString(), [&](TFontFileItem& item) {
        const QString ownPath = WithSlash(item.FFilePath) + item.FFileName;
        // Two kinds of font need a confirmation: a system font outside the user's folder, and any
        // font, even the user's own copy, whose file serves a generic family. Without a callback
        // or with "no" the font is left untouched and the walk goes on.
        if ((item.SystemFont() && !InUserFontsFolder(item)) ||
            genericFiles.contains(canonicalOrSelf(ListedFontFile(item, item.FFilePath)))) {
            if (!run.confirmSystemFont || !run.confirmSystemFont(item)) {
                result.keptSystemFonts.push_back(&item);
                return true;
            }
        }
        // Read before the branches below clear the flag, as the counts depend on the state at the
        // start.
        const bool installed = item.Installed();
        bool removed = false;
        if (fileAction) {
            host.unloadFont(item);
            // Only the font's own file decides whether it counts as removed. A companion file that
            // stays behind does not make the font a failure, and one that moved does not make it a
            // success.
            for (const QString& name : CompanionFiles(index, item, masks)) {
                const QString source = WithSlash(item.FFilePath) + name;
                bool done = false;
                if (move) {
                    const FileOps::Outcome o = FileOps::transferFile(
                        {source, WithSlash(run.moveDir) + name}, true, question, run.parent);
                    if (o == FileOps::Outcome::Cancelled) {
                        // Files of this font that were moved before the cancel stay moved. The
                        // item still passes through the bookkeeping below before the walk stops.
                        result.cancelled = true;
                        break;
                    }
                    // A file skipped because its target may not be replaced is not done either, so
                    // the font is later reported as not moved.
                    done = o == FileOps::Outcome::Done;
                } else {
                    done = FileOps::moveToTrash(source, run.parent, true);
                }
                if (done && name == item.FFileName)
                    removed = true;
            }
        }
        // The file has left its place, so no rejection is noted for it. Selected faces count in
        // removed and, if they were installed, in uninstalled.
        if (removed) {
            ++result.removed;
            result.removedItems.push_back(&item);
            if (installed) {
                ++result.uninstalled;
                fontFilesGone = true;
            }
            item.SetInstalled(false);
            for (TFontFileItem* face : facesOf(&item)) {
                ++result.removed;
                result.removedItems.push_back(face);
                if (face->Installed())
                    ++result.uninstalled;
                face->SetInstalled(false);
            }
            // The rows of the faces that were not selected go with the file.
            for (TFontFileItem* face : OtherFacesOfFile(item))
                if (std::find(result.removedItems.begin(), result.removedItems.end(), face) ==
                    result.removedItems.end()) {
                    face->SetInstalled(false);
                    result.removedItems.push_back(face);
                    ++result.removedUnselected;
                }
        } else {
            // Reached with NoAction too, which is no failure. A font whose file could not be moved
            // is still rejected below if it was installed, so it can be named as failed and yet
            // count as uninstalled.
            if (fileAction && QFileInfo::exists(ownPath))
                result.failed.emplace_back(&item, move ? QStringLiteral("nicht verschoben")
                                                       : QStringLiteral("nicht gelöscht"));
            if (installed) {
                toReject.push_back(&item);
                rejectPaths << ListedFontFile(item, item.FFilePath);
            }
            changed.push_back(&item);
            // Every face of the file follows, selected or not.
            for (TFontFileItem* face : facesOf(&item))
                changed.push_back(face);
            // Selected faces are in changed by now, so those found here are unselected; the ones
            // still installed are remembered for uninstalledUnselected.
            for (TFontFileItem* face : OtherFacesOfFile(item))
                if (std::find(changed.begin(), changed.end(), face) == changed.end()) {
                    changed.push_back(face);
                    if (face->Installed())
                        unselected.insert(face);
                }
        }
        return !result.cancelled;
    });

    // One write of the rejection file and one refresh for the run.
    QString error;
    QStringList refused;
    // With nothing to reject this is true and no write takes place.
    const bool written = rejectPaths.isEmpty() ||
                         FontRegistry::deregisterFonts(rejectPaths, false, &error, &refused);
    // A font counts as uninstalled when fontconfig no longer lists its file after the refresh
    // (reading the fonts afresh is the refresh).
    bool listedKnown = false;
    FontRegistry::InstalledFonts listed;
    // Without rejections the list of installed fonts is not needed, so the cache is refreshed only
    // if an installed font's file left.
    if (!toReject.empty())
        listed = FontRegistry::installedFonts(&listedKnown);
    else if (fontFilesGone)
        FontRegistry::refreshFontCache();
    const QSet<QString> refusedSet(refused.cbegin(), refused.cend());
    QSet<const TFontFileItem*> stillInstalled;
    // What fontconfig lists outweighs the result of the write: a font missing from a known list
    // counts as uninstalled even if the write failed. The write decides only when the list could
    // not be read.
    for (TFontFileItem* item : toReject) {
        const QString path = ListedFontFile(*item, item->FFilePath);
        const QString canonical = canonicalOrSelf(path);
        QString why;
        if (refusedSet.contains(path))
            why = QStringLiteral("Der Pfad enthält Steuerzeichen, die in der fontconfig-Datei "
                                 "nicht stehen können");
        else if (listedKnown && listed.contains(canonical))
            why = written || error.isEmpty()
                      ? QStringLiteral("fontconfig führt die Datei weiterhin")
                      : error;
        else if (!listedKnown && !written)
            why = error.isEmpty() ? QStringLiteral("fontconfig-Datei nicht geschrieben") : error;
        const std::vector<TFontFileItem*> faces = facesOf(item);
        if (why.isEmpty()) {
            // The item stands for its other selected faces too: with two of them this adds 3.
            result.uninstalled += 1 + int(faces.size());
        } else {
            result.failed.emplace_back(item, why);
            stillInstalled.insert(item);
            for (TFontFileItem* face : faces)
                stillInstalled.insert(face);
            // Unselected faces share the file and so keep their installed state as well; the loop
            // below passes them over.
            for (TFontFileItem* face : OtherFacesOfFile(*item))
                stillInstalled.insert(face);
        }
    }
    for (TFontFileItem* item : changed) {
        if (stillInstalled.contains(item))
            continue;
        if (unselected.contains(item))
            ++result.uninstalledUnselected;
        item->SetInstalled(false);
        host.itemChanged(item);
    }
    // Must follow the loops above, which still use the item pointers.
    if (!result.removedItems.empty())
        host.removeItems(result.removedItems);
    return result;
}

void acUnInstallExecute(TManageHost& host, bool preferTrash) {
    QWidget* parent = host.window();
    const std::vector<TFontFileItem*> selection = host.takeSelection();
    if (selection.empty()) {
        Msg::error(QStringLiteral("Bitte wählen Sie in der Liste \"Schriften\" mindestens eine "
                                  "Schrift, die deinstalliert werden soll."),
                   parent);
        return;
    }
    TUnInstallDlg dlg(&host.paths(), parent);
    dlg.setInfo(QStringLiteral("%1 deinstallieren?").arg(FontCountText(int(selection.size()))));
    // A choice of moving or trash already set in the dialog is kept. setChecked() emits no
    // clicked() signal, so the dialog's handler is called directly.
    if (preferTrash && dlg.action() == TUnInstallAction::NoAction) {
        dlg.cbDelete->setChecked(true);
        dlg.cbNoActionClick();
    }
    if (dlg.exec() != QDialog::Accepted)
        return;

    TUnInstallRun run;
    run.action = dlg.action();
    run.moveDir = dlg.moveDir().trimmed();
    run.parent = parent;
    // "Ja, alle" also when one font moves several files (a Type 1 font and its companions).
    TLinkedFilesIndex companions;
    // A single font needs its companion files counted: one file gives false, a font file with one
    // companion gives true.
    run.severalFiles = selection.size() > 1 ||
                       (selection.size() == 1 &&
                        CompanionFiles(companions, *selection.front(), host.fontExt()).size() > 1);
    run.confirmSystemFont = [parent](const TFontFileItem& item) {
        return Msg::confirm(SystemFontWarningText(item), parent);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TUnInstallResult result;
    {
        // Also when the run ends in an exception.
        const auto restore = qScopeGuard([&host] {
            host.setStatusProgress(QString());
            QApplication::restoreOverrideCursor();
        });
        result = UnInstallFonts(host, selection, run);
    }
    // Shown after the block above has ended, so the wait cursor and the progress text are gone
    // before the message opens.
    Msg::information(UnInstallSummary(result, run.action, run.moveDir), parent);
}
