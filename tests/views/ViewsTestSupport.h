#pragma once
// Shared pieces of the view tests: a main-window stand-in that records what the views ask of
// it, font file items built by hand, and fonts loaded for this process.
#include "catalogue/FontDirItem.h"
#include "preview/PreviewState.h"
#include "views/ViewHost.h"

#include <QObject>

#include <QString>
#include <QStringList>

#include <ostream>

// Readable QString values in test messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace viewstest {

class TRecordingHost : public TViewHost {
public:
    QString page = QStringLiteral("tsSingle");
    QString statusName;
    QString errorLine;
    int errorLineCalls = 0;
    int layoutCalls = 0;
    // What the views announced to the other tabs through the preview state: a font shown (the
    // character map and the compare target follow it), a style box clicked (the compare target
    // and the character grid follow it), a refresh of the selection.
    int charMapRefreshes = 0;
    int compareChanges = 0;
    int charMapStyleRepaints = 0;
    int fontCountUpdates = 0;
    bool dragEnabled = false;
    bool closing = false;

    // Counts the announcements of `state`.
    void watch(TPreviewState& state) {
        QObject::connect(&state, &TPreviewState::itemChanged, &m_context, [this] {
            ++charMapRefreshes;
            ++compareChanges;
        });
        QObject::connect(&state, &TPreviewState::stylesChanged, &m_context, [this] {
            ++compareChanges;
            ++charMapStyleRepaints;
        });
        QObject::connect(&state, &TPreviewState::selectionChanged, &m_context,
                         [this] { ++fontCountUpdates; });
    }

    QString activePage() const override { return page; }
    void setStatusFontName(const QString& name) override { statusName = name; }
    void setErrorLine(const QString& message) override {
        errorLine = message;
        ++errorLineCalls;
    }
    void layoutBottomLine() override { ++layoutCalls; }
    bool terminating() const override { return closing; }
    void setFontListDragEnabled(bool on) override { dragEnabled = on; }

private:
    QObject m_context;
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
