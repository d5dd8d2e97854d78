/*
 * Passes what the font commands ask of their host on to the font list panel, the preview state and
 * the window's status line. bindActions registers one handler per command, and each handler gives
 * the command this object, so the command's requests come back through the methods below. Rows,
 * selection and folders are fetched from the panel at each call and not kept here.
 */
#include "app/ManageWiring.h"

#include "app/AppSetup.h"
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "manage/ChooseFont.h"
#include "manage/CopyFonts.h"
#include "manage/DuplicatesDlg.h"
#include "manage/FontInstall.h"
#include "manage/FontUnInstall.h"
#include "platform/TemporaryFonts.h"
#include "preview/PreviewState.h"
#include "views/FontViews.h"

#include <QTreeView>

// The struct is copied, but its window, paths, list and views are references, so those must
// outlive this object.
TManageWiring::TManageWiring(const TMainWindowParts& parts)
    : m_parts(parts), m_fontList(parts.fontList) {
}

// The handlers capture this, so the object must stay alive and in place while the window can still
// run them.
void TManageWiring::bindActions() {
    m_parts.setActionHandler(QStringLiteral("acInstall"), [this] { acInstallExecute(*this); });
    m_parts.setActionHandler(QStringLiteral("acUnInstall"), [this] { acUnInstallExecute(*this); });
    m_parts.setActionHandler(QStringLiteral("acCopyFonts"), [this] { acCopyFontsExecute(*this); });
    m_parts.setActionHandler(QStringLiteral("acCopyFontList"),
                             [this] { acCopyFontListExecute(*this); });
    m_parts.setActionHandler(QStringLiteral("acSelExtended"),
                             [this] { acSelExtendedExecute(*this); });
    m_parts.setActionHandler(QStringLiteral("acDuplicates"),
                             [this] { acDuplicatesExecute(*this); });
}

QWidget* TManageWiring::window() {
    return &m_parts.window;
}

TPBPathList& TManageWiring::paths() {
    return m_parts.paths;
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
    return m_fontList.rowOf(item);
}

// The true asks for an immediate repaint, so that progress shows while a command keeps the event
// loop waiting.
void TManageWiring::setStatusProgress(const QString& text) {
    m_parts.setStatusText(text, true);
}

const TFontDirList& TManageWiring::fontDirs() const {
    return m_fontList.FontDirList();
}

void TManageWiring::selectRows(const std::vector<int>& rows) {
    m_fontList.selectRows(rows);
}

QString TManageWiring::programName() const {
    return QLatin1String(kProductName);
}

// Gives the address of the panel's own list, not of a copy: changes made through it are changes to
// the listed folders.
TFontDirList* TManageWiring::fontDirList() {
    return &m_fontList.FontDirList();
}

QString TManageWiring::fontExt() const {
    return m_fontList.FontExt();
}

void TManageWiring::itemChanged(const TFontFileItem* item) {
    m_fontList.SetImageIndex(item);
    m_parts.views.State().ItemStateChanged(item);
}

void TManageWiring::removeItems(const std::vector<const TFontFileItem*>& items) {
    // The item shown may be among them (moved or in the trash): its tabs say so first.
    for (const TFontFileItem* item : items)
        m_parts.views.State().ItemStateChanged(item);
    // A second pass, so that every item is reported while all the rows are still present.
    m_fontList.removeItems(items);
}

void TManageWiring::fillFontList(bool update) {
    m_fontList.FillFontList(update);
}

void TManageWiring::loadInstalledCopy(const QString& resource) {
    TemporaryFonts::addFont(resource);
}

// Switches painting of the view off around bulk changes; each false needs a matching true, or the
// list stops redrawing.
void TManageWiring::setListUpdatesEnabled(bool enabled) {
    m_fontList.lvFonts()->setUpdatesEnabled(enabled);
}
