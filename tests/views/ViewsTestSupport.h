#pragma once
// Shared pieces of the view tests: a main-window stand-in that records what the views ask of
// it, font file items built by hand, and fonts loaded for this process.
#include "catalogue/FontDirItem.h"
#include "views/ViewHost.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Readable QString values in test messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace viewstest {

class TRecordingHost : public TViewHost {
public:
    int page = ViewPage::Single;
    QString statusName;
    QString errorLine;
    int errorLineCalls = 0;
    int layoutCalls = 0;
    int charMapRefreshes = 0;
    int compareChanges = 0;
    int charMapStyleRepaints = 0;
    int listRefreshes = 0;
    int fontCountUpdates = 0;
    bool dragEnabled = false;
    bool closing = false;

    int activePage() const override { return page; }
    void setStatusFontName(const QString& name) override { statusName = name; }
    void setErrorLine(const QString& message) override {
        errorLine = message;
        ++errorLineCalls;
    }
    void layoutBottomLine() override { ++layoutCalls; }
    bool terminating() const override { return closing; }
    void updateCharMapFull() override { ++charMapRefreshes; }
    void charMapSetFontStyle() override { ++charMapStyleRepaints; }
    void changeCmpFont() override { ++compareChanges; }
    void setFontListDragEnabled(bool on) override { dragEnabled = on; }
    void listTabRefresh() override { ++listRefreshes; }
    void updateFontCount() override { ++fontCountUpdates; }
};

// An item with the names given (narrow fields as UTF-8), in folder "/fonts/".
TFontFileItem makeItem(const QString& family, const QString& fontName, TFontStyles style = 0,
                       const QString& fileName = QStringLiteral("test.ttf"));

// Loads a font file for this process (through the temporary-fonts layer); false when it failed.
bool loadFont(const QString& path);
void unloadFont(const QString& path);

// A system font file of the Debian font packages, or empty when missing.
QString debianFont(const QString& relativePath);

// Renamed copy of a Liberation font (family, vendor ID) made by make_view_fonts.py in a temporary
// folder; empty when fontTools or the source font is missing.
QString makeRenamedFont(const QString& family, const QString& vendor);

} // namespace viewstest
