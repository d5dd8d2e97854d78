#pragma once
// The tab "Info" (tsInfo): a two-column grid (AdvStringGrid1) with bold captions and the values
// the catalogue knows about the font shown last. Rows can be selected and copied as text.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "views/ViewPage.h"

class QAction;
class QMenu;
class QTableWidget;
class TFontFileItem;
class TPreviewState;

// "63,4 KB (64.908 Bytes)" with a German locale: the size in the largest fitting binary unit with
// at most one decimal place, then the exact byte count.
QString FileSizeText(qint64 bytes, const QLocale& locale = QLocale());

// The row captions in order: the 20 of the names, then the face of a collection, the glyph
// count, variable, axes, named instances, features, colour tables and embedding.
inline constexpr int kInfoRowCount = 28;
QStringList InfoRowCaptions();
struct TFontDetails;
// The values of a font file item, in row order; the details (axes, instances, features) are
// read from the file (an sfnt font) unless given.
QStringList InfoRowValues(const TFontFileItem& item, const QLocale& locale = QLocale(),
                          const TFontDetails* details = nullptr);

class TInfoPage : public QWidget, public TViewPage {
    Q_OBJECT
public:
    // state: the preview whose item the grid shows (null: filled by hand).
    explicit TInfoPage(TPreviewState* state = nullptr, QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    // The copy action is enabled only while this tab is shown.
    void ActiveChanged(bool active) override;

    // Writes the values of `item` into column 1 and fits the row heights (at once when the grid
    // is visible, else when it is shown; again whenever its width changes).
    void Fill(const TFontFileItem& item);
    // Row values as shown.
    QString Value(int row) const;
    QString Caption(int row) const;

    // "Markierte Info-Zeilen kopieren" (Ctrl+C) is the main window's action (menu "Auswahl");
    // the page runs acCopyFontInfoExecute when it fires and shows `popup` (popFontInfo, which
    // holds the action) as the grid's popup menu; without a popup the page makes one with the
    // action. The views enable the action only while "Info" is active.
    void SetCopyAction(QAction* acCopyFontInfo, QMenu* popup = nullptr);
    QAction* acCopyFontInfo() const { return m_acCopyFontInfo; }
    void acCopyFontInfoExecute();
    // The selected rows as "caption TAB value" lines (line breaks inside a value become spaces).
    QString SelectedRowsText() const;

    QTableWidget* Grid() const { return m_grid; }
    QMenu* popFontInfo() const { return m_popup; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void AddInfo(int& row, const QString& value);
    void fitRows();

    QTableWidget* m_grid;
    QAction* m_acCopyFontInfo = nullptr;
    QMenu* m_popup = nullptr;
    bool m_rowsToFit = false; // values changed while the grid was hidden
    bool m_fitting = false;   // fitRows runs
    bool m_fitAgain = false;  // the viewport changed while fitRows ran
};
