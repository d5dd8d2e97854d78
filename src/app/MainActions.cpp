/*
 * Holds the fixed table from which the main window builds its actions, and the splitter for their
 * hints. TMainDlg::createActions walks through the rows, makes one QAction from each and stores it
 * under its name; menus, toolbar and handlers later find it by that name, so a renamed row needs
 * the same change there. Captions and hints are decoded as UTF-8, the other texts as Latin-1. An
 * unused text must be "" and not null, because the window reads the shortcut's first character
 * without a null check.
 */
#include "app/MainActions.h"

namespace {

// German UI texts of the actions. "|long" means the action has no tooltip of its own.
constexpr TActionDef kActions[] = {
    {"acAddDir", "Ordner einlesen...", "|Zeigt alle Schriften in den angegebenen Ordnern an", "",
     "document-open", ":/toolbar/folder-open.svg", false},
    {"acInstall", "Installieren...", "|Installiert die ausgewählten Schriften", "",
     "system-software-install", ":/toolbar/font-install.svg", false},
    {"acUnInstall", "Deinstallieren...", "|Deinstalliert die links ausgewählten Schriften", "",
     "edit-delete", ":/toolbar/font-uninstall.svg", false},
    {"acCopyFonts", "Kopieren...", "Kopiert die ausgewählten Schriften in ein Verzeichnis", "",
     "edit-copy", ":/toolbar/font-copy.svg", false},
    {"acPrint", "Drucken...", "|Druckt die links ausgewählten Schriften aus", "Ctrl+P",
     "document-print", ":/toolbar/print.svg", false},
    {"acPrinterSetup", "Drucker einrichten...", "|Drucker einrichten...", "", "document-page-setup",
     "", false},
    {"acHTMLExport", "Als HTML-Seite speichern...",
     "Erstellt eine HTML-Seite, die Schriftmuster enthält", "", "text-html", "", false},
    {"acExit", "Beenden", "Beenden|Beendet dieses Programm", "", "application-exit", "", false},
    {"acSelAll", "Alle", "|Wählt alle Schriften aus", "Ctrl+A", "edit-select-all",
     ":/toolbar/select-all.svg", false},
    {"acSelNone", "Keine", "|Wählt keine Schriften aus", "", "edit-clear",
     ":/toolbar/select-none.svg", false},
    {"acSelInvert", "Umkehren", "|Kehrt die Schriftenauswahl um", "", "", "", false},
    {"acSelExtended", "Erweitert...", "|Wählt Schriften nach bestimmten Kriterien aus", "",
     "edit-find", ":/toolbar/select-extended.svg", false},
    {"acCopyFontInfo", "Markierte Info-Zeilen kopieren",
     "Kopiert die im Register \"Info\" ausgewählten Zeilen in die Zwischenablage", "Ctrl+C", "", "",
     false},
    {"acCopyFontList", "Namen kopieren...",
     "Kopiert die Namen, Dateinamen der ausgewählten Schriftarten in die Zwischenablage", "", "",
     "", false},
    {"acExplore", "Ordner im Dateimanager öffnen...",
     "Öffnet den Ordner, in dem sich die ausgewählte Schrift befindet, im Dateimanager", "",
     "system-file-manager", "", false},
    {"acStayOnTop", "Immer im Vordergrund",
     "Immer im Vordergrund|Platziert das Programmfenster immer über allen anderen Fenstern", "",
     "go-top", ":/toolbar/stay-on-top.svg", true},
    {"acShowFontInfo", "Schriftpfad", "Zeigt die Dateinamen der Schriften in der Schriftenliste an",
     "", "", "", true},
    {"acDuplicates", "Doppelte Schriften...",
     "Zeigt die Schriften, die mehrfach vorhanden sind, und welche Kopie das System verwendet", "",
     "edit-find-replace", "", false},
    {"acHelp", "Hilfe...", "Hilfe", "", "help-browser", "", false},
    {"acOnlineUpdate", "Nach neuer Version suchen...",
     "Sucht im Internet nach einer neuen Programmversion", "", "system-software-update", "", false},
    {"acWish", "Wünsche/Feedback...", "Wünsche oder Feedback mitteilen...", "", "", "", false},
    {"acAbout", "Info über...", "|Info über...", "", "help-about", "", false},
};

} // namespace

// The span refers to the constant table itself: nothing is copied, it stays valid for the whole
// run, and its length follows the rows.
std::span<const TActionDef> mainActionDefs() {
    return kActions;
}

// "Beenden|Beendet dieses Programm" gives "Beenden" and "Beendet dieses Programm". "|Info über..."
// gives an empty short part, which makes the window suppress the tooltip on the toolbar button.
THintParts splitHint(const QString& hint) {
    // Only the first bar separates; a later one stays in the long text.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    // indexOf gives -1 without a bar, so "Hilfe" serves as both parts.
    if (bar < 0)
        return {hint, hint};
    return {hint.left(bar), hint.mid(bar + 1)};
}
