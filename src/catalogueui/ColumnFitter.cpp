#include "catalogueui/ColumnFitter.h"

#include "catalogue/FontListModel.h"
#include "catalogueui/WidestText.h"
#include "fontfiles/SafeText.h"
#include "util/ZVUtil.h"

#include <QFont>
#include <QHeaderView>
#include <QThreadPool>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <numeric>

// One measuring of the column widths. The texts are copied on the GUI thread (the rows' items
// may be freed by a rescan while the pool thread measures); the items are kept only to find
// the widest row again, and only on the GUI thread.
struct TColumnFitter::TFit {
    QFont font;
    std::vector<TFontFileItem*> rows;
    std::vector<char> sized;                 // per column: sized by this measuring
    std::vector<std::vector<QString>> texts; // per sized column, one per row
    std::vector<int> widest;                 // per column: index into rows, -1 none
    std::atomic<bool> cancel{false};
};

namespace {
// The texts the list shows of the items in the given columns, appended per column. Row by row:
// each item is visited once (with a large list, reaching the items costs more than copying
// their texts).
void appendColumnTexts(const std::vector<TFontFileItem*>& items, const std::vector<int>& columns,
                       std::vector<std::vector<QString>>& texts) {
    for (const TFontFileItem* item : items)
        for (int c : columns)
            texts[static_cast<std::size_t>(c)].push_back(TFontListModel::itemText(*item, c));
}
} // namespace

TColumnFitter::TColumnFitter(QTreeView* view, TFontListModel* model, QObject* parent)
    : QObject(parent), m_view(view), m_model(model), m_pool(std::make_unique<QThreadPool>()) {
    m_pool->setMaxThreadCount(1);
    // A width the user dragged is his: the automatic sizing leaves that column alone.
    connect(m_view->header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!m_autoSizing)
            m_userSized.insert(column);
    });
    // The texts copied during a scan stand for exactly its rows.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { dropScanTexts(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { dropScanTexts(); });
    // Measured rows that go may be freed: a measuring underway is dropped at once. It starts
    // again over the rows left once the removal is over (one removal may come as many runs of
    // rows); after emptying the list, the first new rows are measured anew.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!m_fit)
            return;
        drop();
        m_refitQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_refitQueued)
                    fit();
            },
            Qt::QueuedConnection);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        drop();
        m_refitQueued = false;
    });
}

TColumnFitter::~TColumnFitter() {
    shutDown();
}

void TColumnFitter::shutDown() {
    m_shutDown = true;
    drop();
    m_pool->waitForDone();
}

void TColumnFitter::scanStarted() {
    m_firstBatchSized = false;
    dropScanTexts();
    m_scanTexts.valid = m_model->rowCount() == 0;
    m_scanTexts.columns = m_model->columnCount();
    m_scanTexts.texts.resize(static_cast<std::size_t>(m_scanTexts.columns));
}

void TColumnFitter::itemsAppended(const std::vector<TFontFileItem*>& items) {
    if (m_scanTexts.valid) {
        m_scanTexts.rows.insert(m_scanTexts.rows.end(), items.begin(), items.end());
        std::vector<int> all(static_cast<std::size_t>(m_scanTexts.columns));
        std::iota(all.begin(), all.end(), 0);
        appendColumnTexts(items, all, m_scanTexts.texts);
    }
    if (!m_firstBatchSized && m_model->rowCount() > 0) {
        m_firstBatchSized = true;
        fit();
    }
}

void TColumnFitter::listComplete() {
    // The column texts were copied batch by batch as the rows came (or, after an update scan,
    // are copied now, before the re-sort: in the scan's order the items are reached about as
    // they lie in memory, which halves the copying for a large list). They are no longer needed
    // here: the measuring takes them over (and frees them on its thread).
    fit(true);
    dropScanTexts();
}

void TColumnFitter::fit() {
    fit(false);
}

void TColumnFitter::fit(bool takeScanTexts) {
    // Every row counts (a sample would miss the longest name). Only copying the texts is left
    // to the GUI thread; the widest text is found on the pool thread, and only the widest row
    // is asked for its full size (icon, margins) when the result is back.
    if (m_shutDown)
        return;
    m_refitQueued = false;
    drop();
    auto job = std::make_shared<TFit>();
    job->font = UnsharedFont(m_view->font()); // measured on the pool thread only
    const int columns = m_model->columnCount();
    job->sized.assign(static_cast<std::size_t>(columns), 0);
    job->texts.resize(static_cast<std::size_t>(columns));
    job->widest.assign(static_cast<std::size_t>(columns), -1);
    std::vector<int> sizedColumns;
    for (int c = 0; c < columns; ++c)
        if (!m_userSized.contains(c)) {
            job->sized[static_cast<std::size_t>(c)] = 1;
            job->texts[static_cast<std::size_t>(c)].reserve(job->rows.size());
            sizedColumns.push_back(c);
        }
    if (m_scanTexts.valid && m_scanTexts.columns == columns &&
        m_scanTexts.rows.size() == m_model->items().size()) {
        // The rows of the scan, copied as they came (in another order than the rows now; the
        // widest row is found again by its item).
        if (takeScanTexts) {
            job->rows = std::move(m_scanTexts.rows);
            for (int c : sizedColumns)
                job->texts[static_cast<std::size_t>(c)] =
                    std::move(m_scanTexts.texts[static_cast<std::size_t>(c)]);
            dropScanTexts();
        } else {
            job->rows = m_scanTexts.rows;
            for (int c : sizedColumns)
                job->texts[static_cast<std::size_t>(c)] =
                    m_scanTexts.texts[static_cast<std::size_t>(c)];
        }
    } else {
        job->rows = m_model->items();
        appendColumnTexts(job->rows, sizedColumns, job->texts);
    }
    m_fit = job;
    m_pool->start([this, job] {
        for (std::size_t c = 0; c < job->texts.size(); ++c) {
            std::vector<QString>& texts = job->texts[c];
            for (QString& text : texts)
                text = ShowControls(text); // as the list shows it
            job->widest[c] = WidestTextIndex(texts, job->font, &job->cancel);
            texts = {};
        }
        // The fitter waits for this thread before it goes, so it is still there.
        if (!job->cancel)
            QMetaObject::invokeMethod(
                this,
                [this, job] {
                    if (job == m_fit)
                        apply();
                },
                Qt::QueuedConnection);
    });
}

void TColumnFitter::drop() {
    if (m_fit) {
        m_fit->cancel = true;
        m_fit.reset();
    }
}

void TColumnFitter::finish() {
    if (m_refitQueued)
        fit();
    if (!m_fit)
        return;
    m_pool->waitForDone();
    apply();
}

void TColumnFitter::apply() {
    const std::shared_ptr<TFit> job = std::move(m_fit);
    if (!job)
        return;
    QHeaderView* header = m_view->header();
    const int columns = std::min(static_cast<int>(job->sized.size()), m_model->columnCount());
    m_autoSizing = true;
    for (int c = 0; c < columns; ++c) {
        if (!job->sized[static_cast<std::size_t>(c)] || m_userSized.contains(c))
            continue;
        int width = header->sectionSizeHint(c);
        const int widest = job->widest[static_cast<std::size_t>(c)];
        if (widest >= 0) {
            // The rows may have been re-sorted meanwhile (never freed: that starts again).
            const TFontFileItem* item = job->rows[static_cast<std::size_t>(widest)];
            const int row = m_model->item(widest) == item ? widest : m_model->rowOf(item);
            if (row >= 0)
                width = std::max(width, m_view->sizeHintForIndex(m_model->index(row, c)).width());
        }
        header->resizeSection(c, width);
    }
    m_autoSizing = false;
    Q_EMIT fitted();
}
