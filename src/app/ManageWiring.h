#pragma once
// The font management commands bound to the main window: an adapter that gives them the window,
// the settings paths and the font list (TManageHost), and the action handlers.
#include "app/MainWindowParts.h"
#include "manage/ManageHost.h"

class TManageWiring : public TManageHost {
public:
    explicit TManageWiring(const TMainWindowParts& parts);

    // Binds "Installieren...", "Deinstallieren...", "Kopieren...", "Namen kopieren...",
    // "Erweitert..." and "Doppelte Schriften..." to their commands.
    void bindActions();

    QWidget* window() override;
    TPBPathList& paths() override;
    std::vector<TFontFileItem*> takeSelection() override;
    int rowCount() const override;
    TFontFileItem* itemAt(int row) const override;
    int rowOf(const TFontFileItem* item) const override;
    void setStatusProgress(const QString& text) override;
    void showStatusMessage(const QString& text) override { setStatusProgress(text); }
    const TFontDirList& fontDirs() const override;
    void selectRows(const std::vector<int>& rows) override;

    QString programName() const override;
    TFontDirList* fontDirList() override;
    QString fontExt() const override;
    void itemChanged(const TFontFileItem* item) override;
    void removeItems(const std::vector<const TFontFileItem*>& items) override;
    void fillFontList(bool update) override;
    void loadInstalledCopy(const QString& resource) override;
    void setListUpdatesEnabled(bool enabled) override;

private:
    TMainWindowParts m_parts;
    TFontListPanel& m_fontList;
};
