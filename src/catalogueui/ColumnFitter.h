#pragma once
// The automatic column widths of the font list (TColumnFitter): each column sized to its widest
// text over all rows (and its caption), except columns whose width the user dragged. The texts
// are measured on a pool thread; during a full scan they are copied batch by batch as the rows
// come, so that the fitting at the scan's end does not copy them all in one go.
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class QThreadPool;
class QTreeView;
class TFontFileItem;
class TFontListModel;

class TColumnFitter : public QObject {
    Q_OBJECT
public:
    TColumnFitter(QTreeView* view, TFontListModel* model, QObject* parent = nullptr);
    // Waits for the measuring underway.
    ~TColumnFitter() override;

    // Starts a measuring over the rows as they are now (a measuring underway is dropped); the
    // widths are set, and fitted emitted, in a later turn of the event loop. A removal of rows
    // meanwhile starts it again; emptying the list drops it.
    void fit();
    // Waits for the measuring underway (or due), if any, and sets its widths now.
    void finish();
    // No more measuring: drops the one underway and waits for its thread.
    void shutDown();
    // A scan starts, hands over rows, has listed all its rows: copies the texts of a full
    // scan's rows as they come, fits after the first rows and at the end.
    void scanStarted();
    void itemsAppended(const std::vector<TFontFileItem*>& items);
    void listComplete();
    // The column is sized automatically again (e.g. a column shown anew).
    void forgetUserWidth(int column) { m_userSized.remove(column); }

Q_SIGNALS:
    void fitted();

private:
    struct TFit;
    // takeScanTexts: the texts copied during the scan are taken over (not copied) and the
    // copy is gone afterwards.
    void fit(bool takeScanTexts);
    void apply();
    void drop();
    void dropScanTexts() { m_scanTexts = {}; }

    QTreeView* m_view;
    TFontListModel* m_model;
    std::unique_ptr<QThreadPool> m_pool;
    // The measuring underway (null: none).
    std::shared_ptr<TFit> m_fit;
    bool m_refitQueued = false; // rows went while measuring: measure again
    bool m_autoSizing = false;
    bool m_firstBatchSized = false;
    bool m_shutDown = false;
    QSet<int> m_userSized;
    // The column texts of the rows a full scan handed over. Valid while the rows are exactly
    // these (no row removed, the list not emptied, the same columns).
    struct TScanTexts {
        bool valid = false;
        int columns = 0;
        std::vector<TFontFileItem*> rows;
        std::vector<std::vector<QString>> texts; // per column, in the order of rows
    };
    TScanTexts m_scanTexts;
};
