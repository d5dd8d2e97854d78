/*
 * Puts message boxes around creating folders and opening files through the desktop, and keeps the
 * recent entries of combo boxes in an ini section. When a bool function here returns false, its
 * error box has already been shown, except that a declined folder with an empty decline text ends
 * silently. ExploreFolder and RunFile both go through RunFileExt, which builds the path and hands
 * it to Shell. The list functions share no state but the combo box: loading fills it, adding
 * reorders it and saving writes its items, so an entry has to be added before the save to be kept.
 */
#include "ui/DialogHelpers.h"

#include "platform/AppPaths.h"
#include "platform/Shell.h"
#include "settings/CustomIniFile.h"
#include "ui/Messages.h"
#include "util/ZVUtil.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

bool ForceDirectoriesMsgX(const QString& folder, const QString& caption, const QString& declineMsg,
                          bool ask, QWidget* parent) {
    // An empty text means no objection. This runs before the existence test, so a path that draws
    // an objection is refused even if the folder is there.
    const QString problem = CheckFolderPath(folder, caption);
    if (!problem.isEmpty()) {
        Msg::error(problem, parent);
        return false;
    }
    if (QFileInfo(folder).isDir())
        return true;
    if (ask && !Msg::confirm(
                   QStringLiteral("Der Ordner \"%1\" ist nicht vorhanden. Soll er erstellt werden?")
                       .arg(folder),
                   parent)) {
        if (!declineMsg.isEmpty())
            Msg::error(declineMsg, parent);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        Msg::error(QStringLiteral("Der unter \"%1\" angegebene Ordner \"%2\" konnte aus "
                                  "unbekanntem Grund nicht erstellt werden. Er könnte ungültig "
                                  "oder schreibgeschützt sein.")
                       .arg(caption, folder),
                   parent);
        return false;
    }
    // The disk is asked again after mkpath, so true is returned only when a folder was found at
    // that path.
    if (!QFileInfo(folder).isDir()) {
        Msg::error(QStringLiteral("Der unter \"%1\" angegebene Ordner \"%2\" konnte nicht angelegt "
                                  "werden.")
                       .arg(caption, folder),
                   parent);
        return false;
    }
    return true;
}

// --- Recent-entries combo lists ---------------------------------------------------------------

void CB_MRULoad(QComboBox* box, TCustomIniFile& ini, const QString& section,
                const QString& defaultEntry, bool selectFirst) {
    if (!box)
        return;
    box->clear();
    // Count alone bounds the read, and gaps are dropped: Count=3 with "A", "" and "B" gives the
    // two items A and B.
    const int count = ini.ReadInteger(section, QStringLiteral("Count"), 0);
    for (int i = 0; i < count; ++i) {
        const QString entry = ini.ReadString(section, QString::number(i), QString());
        if (!entry.isEmpty())
            box->addItem(entry);
    }
    if (box->count() == 0 && !defaultEntry.isEmpty())
        box->addItem(defaultEntry);
    // Qt selects the first item added to an empty box by itself, so having no selection needs an
    // explicit -1.
    box->setCurrentIndex(selectFirst && box->count() > 0 ? 0 : -1);
    // The box's own edit shows the end of its text (not a key sent to whatever has the focus).
    if (QLineEdit* edit = box->lineEdit())
        edit->end(false);
}

void CB_MRUSave(QComboBox* box, TCustomIniFile& ini, const QString& section) {
    if (!box)
        return;
    // Without erasing first, numbered keys of an earlier, longer list would stay in the section.
    ini.EraseSection(section);
    ini.WriteInteger(section, QStringLiteral("Count"), box->count());
    for (int i = 0; i < box->count(); ++i)
        ini.WriteString(section, QString::number(i), box->itemText(i));
}

void CB_MRUAdd(QComboBox* box, int maxCount) {
    if (box)
        CB_MRUAdd(box, maxCount, box->currentText());
}

void CB_MRUAdd(QComboBox* box, int maxCount, const QString& text) {
    if (!box || text.isEmpty())
        return;
    const QString entry = text; // text may refer to the box's own edit
    const int at = box->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // With A, B, C in the box, adding B gives B, A, C. The count does not change, so this branch
    // trims nothing.
    if (at >= 0) {
        const QString old = box->itemText(at);
        box->removeItem(at);
        box->insertItem(0, old);
    } else {
        box->insertItem(0, entry);
        // With maxCount 3 and A, B, C in the box, adding D gives D, A, B, C and then drops C. The
        // test for 0 ends the loop when maxCount is negative.
        while (box->count() > maxCount && box->count() > 0)
            box->removeItem(box->count() - 1);
    }
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

// --- Opening with the desktop -----------------------------------------------------------------

bool RunFileExt(const QString& verb, const QString& folder, const QString& fileName, int showMode,
                const QString& extraMsg, QWidget* parent) {
    (void)showMode; // the desktop always opens a normal window
    const QString path =
        fileName.contains(QLatin1Char('/')) ? fileName : AppPaths::joinPath(folder, fileName);
    QString text;
    if (Shell::openWithDesktop(path, verb, &text))
        return true;
    if (!extraMsg.isEmpty())
        text += QLatin1Char('\n') + extraMsg;
    Msg::error(text, parent);
    return false;
}

bool ExploreFolder(const QString& folder, QWidget* parent) {
    return RunFileExt(QStringLiteral("explore"), folder, QString(), swNormal, QString(), parent);
}

bool RunFile(const QString& fileName, QWidget* parent) {
    // The folder passed here matters only for a bare name, where absolutePath yields the current
    // directory.
    return RunFileExt(QString(), QFileInfo(fileName).absolutePath(), fileName, swNormal, QString(),
                      parent);
}
