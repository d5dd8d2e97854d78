#pragma once
// The program's host of the font management commands: TManageHost over the main window and its
// font list panel.
#include "manage/ManageHost.h"

class TMainDlg;
class TFontListPanel;

class TManageWiring : public TManageHost {
public:
    TManageWiring(TMainDlg& window, TFontListPanel& panel) : FWindow(window), FPanel(panel) {}

    QWidget* window() override;
    TPBPathList& paths() override;
    std::vector<TFontFileItem*> takeSelection() override;
    int rowCount() const override;
    TFontFileItem* itemAt(int row) const override;
    int rowOf(const TFontFileItem* item) const override;
    void setStatusProgress(const QString& text) override;

    QString programName() const override;
    TFontDirList* fontDirList() override;
    QString fontExt() const override;
    void itemChanged(const TFontFileItem* item) override;
    void removeItems(const std::vector<const TFontFileItem*>& items) override;
    void fillFontList(bool update) override;
    void loadInstalledCopy(const QString& resource) override;
    void setListUpdatesEnabled(bool enabled) override;

private:
    TMainDlg& FWindow;
    TFontListPanel& FPanel;
};
