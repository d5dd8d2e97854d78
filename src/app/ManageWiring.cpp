#include "app/ManageWiring.h"

#include "app/AppSetup.h"
#include "app/MainDlg.h"
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "platform/TemporaryFonts.h"

#include <QTreeView>

QWidget* TManageWiring::window() {
    return &FWindow;
}

TPBPathList& TManageWiring::paths() {
    return FWindow.Paths();
}

std::vector<TFontFileItem*> TManageWiring::takeSelection() {
    return FPanel.takeSelection();
}

int TManageWiring::rowCount() const {
    return FPanel.rowCount();
}

TFontFileItem* TManageWiring::itemAt(int row) const {
    return FPanel.model()->item(row);
}

int TManageWiring::rowOf(const TFontFileItem* item) const {
    return FPanel.rowOf(item);
}

void TManageWiring::setStatusProgress(const QString& text) {
    FWindow.setStatusText(text, true);
}

QString TManageWiring::programName() const {
    return QLatin1String(kProductName);
}

TFontDirList* TManageWiring::fontDirList() {
    return &FPanel.FontDirList();
}

QString TManageWiring::fontExt() const {
    return FPanel.FontExt();
}

void TManageWiring::itemChanged(const TFontFileItem* item) {
    FPanel.SetImageIndex(item);
}

void TManageWiring::removeItems(const std::vector<const TFontFileItem*>& items) {
    FPanel.removeItems(items);
}

void TManageWiring::fillFontList(bool update) {
    FPanel.FillFontList(update);
}

void TManageWiring::loadInstalledCopy(const QString& resource) {
    TemporaryFonts::addFont(resource);
}

void TManageWiring::setListUpdatesEnabled(bool enabled) {
    FPanel.lvFonts()->setUpdatesEnabled(enabled);
}
