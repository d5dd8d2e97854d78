#pragma once
// "Doppelte Schriften" (Extras): the copies of each face among the listed fonts, grouped
// (catalogue/Duplicates), with version, format, size, installed state, fontconfig's choice and
// how each copy differs from the newest; a preview drawn from the chosen copy's own file; two
// buttons that check all copies but the newest or but the used one; and the existing actions on
// the checked copies: "Deinstallieren..." (its dialog with the three choices, the trash
// preselected), "Kopieren..." and "In Sammlung..." (a font set, catalogue/FontSets). The files are
// compared on a pool of threads with progress; "Abbrechen" stops them.
#include "catalogue/Duplicates.h"

#include <QDialog>
#include <QFutureWatcher>

#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TManageHost;

// The chosen copy drawn from its own file (QRawFont; a collection's face taken out of it), not by
// its face name: the copies of a group share that name.
class TCopyPreview : public QWidget {
    Q_OBJECT
public:
    explicit TCopyPreview(QWidget* parent = nullptr);
    // An empty path shows nothing. The file is read here, once per chosen copy.
    void setCopy(const QString& path, int faceIndex, const QString& caption);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QString m_caption;
    QByteArray m_data; // the face as a font of its own
    QString m_problem; // why it cannot be read
};

class TDuplicatesDlg : public QDialog {
    Q_OBJECT
public:
    // Takes the font list's rows at the start (host.rowCount/itemAt) and starts the comparison.
    explicit TDuplicatesDlg(TManageHost& host, QWidget* parent = nullptr);
    ~TDuplicatesDlg() override;

    // Column of the tree.
    enum TColumn { colName, colVersion, colFormat, colSize, colInstalled, colUsed, colMark };

    QTreeWidget* tvGroups = nullptr;
    TCopyPreview* pbPreview = nullptr;
    QLabel* lStatus = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnCancelCompare = nullptr;
    QPushButton* btnAllButNewest = nullptr;
    QPushButton* btnAllButUsed = nullptr;
    QPushButton* btnUnInstall = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnAddToSet = nullptr;
    QPushButton* btnClose = nullptr;

    // The groups shown (empty while comparing).
    const std::vector<Duplicates::TGroup>& groups() const { return m_groups; }
    bool comparing() const { return m_inspector != nullptr; }
    // The checked copies as (group, copy) indices.
    std::vector<std::pair<int, int>> checkedCopies() const;
    void setChecked(const std::vector<std::pair<int, int>>& copies);

    void btnAllButNewestClick();
    void btnAllButUsedClick();
    void btnUnInstallClick();
    void btnCopyClick();
    // "In Sammlung...": the checked copies (file and face) into a font set chosen or named.
    void btnAddToSetClick();
    void btnCancelCompareClick();

    // Starts (again) from the font list's rows as they are now.
    void startCompare();

    // Stops a running comparison (a short wait) before closing.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void compareFinished();
    void showProgress();
    void fillTree();
    void currentChanged(QTreeWidgetItem* current);
    void sortBy(int column);
    void fitNameColumn();
    void updateButtons();
    std::vector<TFontFileItem*> checkedItems() const;
    void stopCompare();

    TManageHost& m_host;
    std::vector<Duplicates::TGroup> m_groups;
    std::vector<Duplicates::TGroup> m_pending; // written by the comparison while it runs
    std::unique_ptr<Duplicates::TInspector> m_inspector;
    QFutureWatcher<bool> m_watcher;
    QTimer* m_progressTimer = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// Opens the window over the font list's fonts.
void acDuplicatesExecute(TManageHost& host);
