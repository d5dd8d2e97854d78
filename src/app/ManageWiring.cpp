#include "app/ManageWiring.h"

#include "app/MainDlg.h"
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "manage/ChooseFont.h"
#include "manage/CopyFonts.h"

TManageWiring::TManageWiring(TMainDlg& window, TFontListPanel& fontList)
    : m_window(window), m_fontList(fontList) {
}

void TManageWiring::bindActions() {
    m_window.setActionHandler(QStringLiteral("acCopyFonts"), [this] { acCopyFontsExecute(*this); });
    m_window.setActionHandler(QStringLiteral("acCopyFontList"),
                              [this] { acCopyFontListExecute(*this); });
    m_window.setActionHandler(QStringLiteral("acSelExtended"),
                              [this] { acSelExtendedExecute(*this); });
}

QWidget* TManageWiring::window() {
    return &m_window;
}

TPBPathList& TManageWiring::paths() {
    return m_window.Paths();
}

std::vector<TFontFileItem*> TManageWiring::takeSelection() {
    return m_fontList.takeSelection();
}

int TManageWiring::rowCount() const {
    return m_fontList.rowCount();
}

TFontFileItem* TManageWiring::itemAt(int row) const {
    return m_fontList.model()->item(row);
}

int TManageWiring::rowOf(const TFontFileItem* item) const {
    return m_fontList.model()->rowOf(item);
}

void TManageWiring::setStatusProgress(const QString& text) {
    m_window.setStatusText(text, true);
}

const TFontDirList& TManageWiring::fontDirs() const {
    return m_fontList.FontDirList();
}

void TManageWiring::selectRows(const std::vector<int>& rows) {
    m_fontList.selectRows(rows);
}
