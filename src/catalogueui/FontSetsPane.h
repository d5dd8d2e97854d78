#pragma once
// The "Sammlungen" pane above the font list: "Alle Schriften", the "Geöffnete Dateien" when
// there are any, then the user's sets with their counts. Clicking a row shows only its faces in
// the list (the selection commands and every operation over the selection then act on them).
// New, rename, delete (with a question), add the selection (button, the list's context menu,
// rows dragged onto a set) and, for the window, "Sammlung aktivieren / deaktivieren". The pane
// is a view on the panel's sets; the panel saves them.
#include <QWidget>

class QAction;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class TCustomIniFile;
class TFontListPanel;
class TFontSetList;

class TFontSetsPane : public QWidget {
    Q_OBJECT
public:
    explicit TFontSetsPane(TFontListPanel* panel, QWidget* parent = nullptr);

    QListWidget* lvSets() const { return m_lvSets; }
    // Renews the rows (names, counts, missing files) and keeps the current one.
    void refresh();
    // Collapsed: only the header line shows.
    bool isCollapsed() const;
    void setCollapsed(bool collapsed);

    // The commands (also reached from the buttons and the pane's context menu).
    void acSetNewExecute();
    void acSetRenameExecute();
    void acSetDeleteExecute();
    void acSetAddSelectionExecute();
    void acSetFromQueryExecute();
    // The name of the set of the current row (empty: "Alle Schriften" or the opened files).
    QString currentSet() const;

Q_SIGNALS:
    // "Sammlung aktivieren" (true) or "deaktivieren" (false): the set is shown and all its faces
    // are selected; the window then installs or uninstalls them in one operation.
    void activateRequested(bool activate);
    void collapsedChanged(bool collapsed);
    // The user opened (true) or folded the pane with its header button.
    void userToggled(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCurrentRowChanged();
    QListWidgetItem* setRowAt(const QPoint& viewportPos) const;

    TFontListPanel* m_panel;
    QToolButton* m_btnToggle = nullptr;
    QWidget* m_body = nullptr;
    QListWidget* m_lvSets = nullptr;
    QAction* m_acActivate = nullptr;
    QAction* m_acDeactivate = nullptr;
    bool m_refreshing = false;
};

// Asks for a set's name until it is usable or the user cancels (empty then). German texts.
QString AskSetName(QWidget* parent, const TFontSetList& sets, const QString& title,
                   const QString& current = {});
