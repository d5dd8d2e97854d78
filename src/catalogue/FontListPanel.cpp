/*
 * Builds the panel's widgets, a row with stop button, busy mark and count label above a tree view,
 * and keeps the folder list next to the model that shows its fonts. Questions about rows go
 * straight through to the model, so row numbers here are model rows. The model holds bare pointers
 * to font items, which ties the life of its rows to that of the folder list.
 */
#include "catalogue/FontListPanel.h"

#include "catalogue/FontListModel.h"
#include "catalogue/FontSearchThread.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

class TBusyAnimation : public QWidget {
public:
    explicit TBusyAnimation(QWidget* parent) : QWidget(parent) {}
};

class TTemporaryFontLoader {};

TFontListPanel::TFontListPanel(QWidget* parent) : QWidget(parent) {
    m_fontExt = QStringLiteral("*.ttf;*.ttc;*.otf;*.pfm;*.pfb;*.otc");
    m_addDirCaption = QStringLiteral("Ordner einlesen...");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_pFontNr = new QWidget(this);
    m_pFontNr->setObjectName(QStringLiteral("pFontNr"));
    auto* row = new QHBoxLayout(m_pFontNr);
    m_btnTerminate = new QPushButton(QStringLiteral("Abbrechen..."), m_pFontNr);
    m_btnTerminate->setObjectName(QStringLiteral("btnTerminateFontThread"));
    m_ani = new TBusyAnimation(m_pFontNr);
    m_ani->setObjectName(QStringLiteral("Ani"));
    m_lblFontCnt = new QLabel(m_pFontNr);
    m_lblFontCnt->setObjectName(QStringLiteral("lblFontCnt"));
    row->addWidget(m_btnTerminate);
    row->addWidget(m_ani);
    // The stretch of 1 gives the label the spare width, so button and busy mark stay narrow to its
    // left.
    row->addWidget(m_lblFontCnt, 1);
    lay->addWidget(m_pFontNr);
    // The panel is the parent of the model as well as the view, so Qt deletes both with it.
    m_model = new TFontListModel(this);
    m_lvFonts = new QTreeView(this);
    m_lvFonts->setObjectName(QStringLiteral("lvFonts"));
    m_lvFonts->setModel(m_model);
    lay->addWidget(m_lvFonts, 1);
}

TFontListPanel::~TFontListPanel() = default;

void TFontListPanel::loadFontDirs(const TCustomIniFile& ini, const TFontDirLoadOptions& options) {
    LoadFontDirList(m_fontDirList, ini, options);
}
void TFontListPanel::saveFontDirs(TCustomIniFile& ini) const {
    SaveFontDirList(m_fontDirList, ini);
}
// The order matters: the rows go while the items they point to still exist, and only then does the
// assignment replace the list that owns them. Assigning first would leave the model with dangling
// pointers until clear().
void TFontListPanel::replaceFontDirs(TFontDirList newItems) {
    TerminateFontSearchThread();
    RemoveFonts();
    m_model->clear();
    m_fontDirList = std::move(newItems);
}
void TFontListPanel::FillFontList(bool) {
}
void TFontListPanel::TerminateFontSearchThread(bool) {
}
void TFontListPanel::RemoveFonts() {
}
// Without a thread the answer is false; the null test has to come first.
bool TFontListPanel::isScanning() const {
    return m_thread && m_thread->isRunning();
}
void TFontListPanel::btnTerminateFontThreadClick() {
}
bool TFontListPanel::ensureLoaded(const TFontFileItem*) {
    return true;
}
int TFontListPanel::pendingLoads() const {
    return 0;
}
int TFontListPanel::rowCount() const {
    return m_model->rowCount();
}
const TFontFileItem* TFontListPanel::itemAt(int row) const {
    return m_model->item(row);
}
const TFontFileItem* TFontListPanel::currentItem() const {
    return nullptr;
}
std::vector<const TFontFileItem*> TFontListPanel::selectedItems() const {
    return {};
}
std::vector<TFontFileItem*> TFontListPanel::selectedItemsMutable() const {
    return {};
}
int TFontListPanel::selectedCount() const {
    return 0;
}
const TFontFileItem* TFontListPanel::firstSelectedItem() const {
    return nullptr;
}
void TFontListPanel::selectRows(const std::vector<int>&) {
}
// Stores no number in spite of the name: the model works the icon out from the item's type and
// installed state when the view asks, so the item must hold its new state before this call.
void TFontListPanel::SetImageIndex(const TFontFileItem* item) {
    m_model->itemChanged(item);
}
void TFontListPanel::acSelAllExecute() {
}
void TFontListPanel::acSelNoneExecute() {
}
void TFontListPanel::acSelInvertExecute() {
}
void TFontListPanel::acShowFontInfoExecute(bool checked) {
    m_model->setFileColumnShown(checked);
}
bool TFontListPanel::fileColumnShown() const {
    return m_model->fileColumnShown();
}
// The label is not bound to the model, so it keeps the count of the last call until this runs
// again.
void TFontListPanel::UpdLblFontCnt() {
    m_lblFontCnt->setText(fontCountText());
}
QString TFontListPanel::fontCountText() const {
    return QString::number(rowCount()) + QStringLiteral(" Schriftarten");
}
void TFontListPanel::acCopyFontInfoExecute(const QAbstractItemView*) {
}
QString TFontListPanel::selectionText(const QAbstractItemView*) {
    return {};
}
void TFontListPanel::acExploreExecute(const QString&) {
}
void TFontListPanel::sortByColumn(int) {
}
void TFontListPanel::resort() {
}
bool TFontListPanel::eventFilter(QObject* watched, QEvent* event) {
    return QWidget::eventFilter(watched, event);
}
void TFontListPanel::EnableThreadActions(bool) {
}
void TFontListPanel::EvFontFound(const std::vector<TFontFileItem*>&) {
}
void TFontListPanel::EvFontSearchThreadTerminate(bool) {
}
void TFontListPanel::onSelectionChanged(const QItemSelection&, const QItemSelection&) {
}
void TFontListPanel::emitSelectionDisplay() {
}
