#pragma once
// The main window's settings: read once when the window is created, written together by
// WriteToIni. The "Font" values of the preview are kept here too (the command line reads them
// alike); every tab reads and writes its own keys (TViewPage::ReadSettings).
#include <QColor>
#include <QString>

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
    // "Font"
    QColor Color = Qt::black;
    QString UserText = QStringLiteral("Beispieltext");
    int Text = 0;
    int Size = 20;
    // The size field's text as it stands, written instead of Size when not empty.
    QString SizeText;
    int StyleDef = 0; // style flags: bold 1, italic 2, underline 4, strike-out 8

    // Reads every key in the order of the settings table; absent or unusable values give the
    // defaults. defaultLeftWidth is the width used when "LeftWidth" is absent.
    void read(const TCustomIniFile& ini, int defaultLeftWidth);
    // Writes every key in the order WriteToIni uses (no folder sections, no geometry).
    void write(TCustomIniFile& ini) const;
};

// 350 pixels on a work area wider than 800 pixels, else 175.
int defaultLeftWidth(int workAreaWidth);
// The preview size is held in 1...999 by its up-down control.
int clampFontSize(int size);
