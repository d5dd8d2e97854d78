// The row of filter choices under the filter field ("pFilterChoices"): a "Filter" button whose
// menu adds a term to the query (Installiert, Typ, Stil, Strichstärke, Breite, Festbreite,
// Variabel, Farbe, Sprache, enthält Zeichen, Ordner, Sammlung), and one removable chip per
// active term. The row edits the field's text only; the panel parses and applies it.
#pragma once
#include <QWidget>

class QHBoxLayout;
class QMenu;
class QToolButton;
class TFontListPanel;

class TFilterRow : public QWidget {
    Q_OBJECT
public:
    explicit TFilterRow(TFontListPanel* panel, QWidget* parent = nullptr);

    QToolButton* addButton() const { return m_btnAdd; }
    // The chips shown (one per term of the panel's query other than name words).
    QList<QToolButton*> chips() const;
    // Renews the chips from the panel's query.
    void refresh();
    // Adds a term ("typ:otf", key:"value with spaces") to the field's text.
    void addTerm(const QString& term);

private:
    void fillMenu();

    TFontListPanel* m_panel;
    QToolButton* m_btnAdd = nullptr;
    QMenu* m_menu = nullptr;
    QWidget* m_chipBox = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
};
