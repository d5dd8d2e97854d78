#pragma once
// TPreviewState: what the preview shows, the one reference of every tab (and of printing and the
// HTML page): the item shown, its face and styles, the default styles, the size, the colour and
// the sample text. Each change has its own signal; the tabs subscribe, apply a change while they
// are shown and catch up when they are shown again, so a hidden tab does no work per change.
// The variation and feature settings are kept per face (file and face number) while the program
// runs: coming back to a font shows it as it was left.
#include "catalogue/FontDirItem.h"
#include "fontfiles/FontStyles.h"
#include "preview/FaceSettings.h"

#include <QHash>

#include <QColor>
#include <QObject>
#include <QString>

class TPreviewState : public QObject {
    Q_OBJECT
public:
    explicit TPreviewState(QObject* parent = nullptr);

    // The item shown last (null before the first); it belongs to the font list.
    const TFontFileItem* Item() const { return m_item; }
    QString Face() const { return m_face; }
    // The styles of the preview (the current font's own styles and the default styles, as the
    // style boxes of "Einzelansicht" show them).
    TFontStyles Styles() const { return m_styles; }
    TFontStyles DefaultStyles() const { return m_defaultStyles; }
    // Point size, 1...999.
    int Size() const { return m_size; }
    QColor Color() const { return m_color; }
    // The sample text as it stands (what was chosen, then typed).
    QString Text() const { return m_text; }

    // A font of the list is shown: item, face and styles at once (itemChanged).
    void ShowItem(const TFontFileItem* item, const QString& face, TFontStyles styles);
    // Another face without another item (faceChanged).
    void SetFace(const QString& face, TFontStyles styles);
    // A style box of the current font was clicked (stylesChanged).
    void SetStyles(TFontStyles styles);
    void SetDefaultStyles(TFontStyles styles);
    void SetSize(int size);
    void SetColor(const QColor& color);
    // A sample text was chosen (or read from the settings): the tabs that build their content
    // from it rebuild (textChanged).
    void SetText(const QString& text);
    // The text was typed: the tabs that show it take it at their next refresh (textEdited).
    void EditText(const QString& text);
    // The font list's selection changed and the refresh has run (selectionChanged).
    void SelectionChanged();
    // An item's state changed (installed, uninstalled, its file moved or in the trash): when it
    // is the item shown, the tabs that show its state follow at once (itemStateChanged).
    void ItemStateChanged(const TFontFileItem* item);

    // Variation and feature settings of the item shown (the face's defaults without an item).
    TFaceSettings FaceSettings() const { return SettingsOf(m_item); }
    // Those of any item (the list tab, printing and the HTML page draw each font with its own).
    TFaceSettings SettingsOf(const TFontFileItem* item) const;
    // Sets an axis of the item shown; defaultValue is the axis' default (faceSettingsChanged).
    void SetAxis(const QString& tag, double value, double defaultValue);
    // All axes at once (a named instance was chosen; an empty list: the defaults).
    void SetVariations(const std::vector<TAxisValue>& variations);
    // Switches a feature of the item shown (faceSettingsChanged).
    void SetFeature(const QString& tag, bool on);
    // The settings of the item shown, all at once.
    void SetFaceSettings(const TFaceSettings& settings);
    // Counts the changes of any face's settings (for caches of drawn entries).
    quint64 FaceSettingsGeneration() const { return m_faceSettingsGeneration; }
    // The key the settings of an item are kept under: its file and face number.
    static QString SettingsKey(const TFontFileItem& item);

Q_SIGNALS:
    void itemChanged(const TFontFileItem* item);
    void faceChanged(const QString& face);
    void stylesChanged(TFontStyles styles);
    void defaultStylesChanged(TFontStyles styles);
    void sizeChanged(int size);
    void colorChanged(const QColor& color);
    void textChanged(const QString& text);
    void textEdited(const QString& text);
    void selectionChanged();
    void itemStateChanged(const TFontFileItem* item);
    // The variation or feature settings of the item shown changed.
    void faceSettingsChanged(const TFaceSettings& settings);

private:
    const TFontFileItem* m_item = nullptr;
    QString m_face;
    TFontStyles m_styles = 0;
    TFontStyles m_defaultStyles = 0;
    int m_size = 20;
    QColor m_color = Qt::black;
    QString m_text;
    QHash<QString, TFaceSettings> m_faceSettings; // only faces with settings of their own
    quint64 m_faceSettingsGeneration = 0;
};
