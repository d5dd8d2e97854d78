#pragma once
// The main window's settings: read once when the window is created, written together by
// WriteToIni. Values of controls that other pages own (single preview, compare slots, list and
// character map options) are kept here, so a value is written back unchanged when no page has
// taken it over yet.
#include <QColor>
#include <QString>

#include <array>

class TCustomIniFile;

struct TMainSettings {
    // "Main"
    int LeftWidth = 350;
    int Register = 0;
    bool SysIco = false;
    bool TopWin = false;
    bool ShowFontInfo = true;
    bool SaveExit = true;
    bool ChooseFontDirAtStart = false;
    int ListFontSize = 20;
    // "Font"
    QColor Color = Qt::black;
    QString UserText = QStringLiteral("Beispieltext");
    int Text = 0;
    int Size = 20;
    // The size field's text as it stands, written instead of Size when not empty.
    QString SizeText;
    int StyleDef = 0; // style flags: bold 1, italic 2, underline 4, strike-out 8
    // "Compare": slots 2 to 5 (index 0 is slot 2)
    std::array<QString, 4> CompareName;
    std::array<int, 4> CompareStyle{};
    std::array<QString, 4> CompareFullName;
    // "CharMap"
    bool ColorizeCharMapBlock = false;
    bool CharMapAutoAdd = false;
    // "List"
    bool FileNames = true;
    bool Compact = false;

    TMainSettings();

    // Reads every key in the order of the settings table; absent or unusable values give the
    // defaults. defaultLeftWidth is the width used when "LeftWidth" is absent.
    void read(const TCustomIniFile& ini, int defaultLeftWidth);
    // Writes every key in the order WriteToIni uses (no folder sections, no geometry).
    void write(TCustomIniFile& ini) const;
};

// 350 pixels on a work area wider than 800 pixels, else 175.
int defaultLeftWidth(int workAreaWidth);
// Preview and list sizes are held in 1...999 by their up-down controls.
int clampFontSize(int size);
