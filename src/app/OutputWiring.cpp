/*
 * Gives the print, printer setup and HTML export commands a host through which they reach the
 * window's list, preview, printer and status line. The three handlers share one host, and a
 * command fetches items and sample values when it runs, so it works with the selection and preview
 * of that moment.
 */
#include "app/OutputWiring.h"

#include "app/MainWindowParts.h"
#include "catalogueui/FontListPanel.h"
#include "output/HTMLExportDlg.h"
#include "output/OutputHost.h"
#include "output/PrintDlg.h"
#include "preview/PreviewState.h"
#include "views/FontViews.h"

#include <QObject>

namespace {

// The output's view of the main window; lives as long as the window.
class TMainOutputHost : public QObject, public TOutputHost {
public:
    explicit TMainOutputHost(const TMainWindowParts& parts)
        : QObject(&parts.window), m_main(parts) {}

    QWidget* window() override { return &m_main.window; }
    TPBPathList& paths() override { return m_main.paths; }
    // The vector is built anew because a vector of pointers does not convert to one of pointers to
    // const; the order is kept.
    std::vector<const TFontFileItem*> takeSelection() override {
        const std::vector<TFontFileItem*> items = m_main.fontList.takeSelection();
        return {items.begin(), items.end()};
    }
    // Collects the items in row order, so the first one is the top row of the list.
    std::vector<const TFontFileItem*> allItems() override {
        TFontListPanel& list = m_main.fontList;
        std::vector<const TFontFileItem*> items;
        items.reserve(size_t(list.rowCount()));
        for (int row = 0; row < list.rowCount(); ++row)
            items.push_back(list.itemAt(row));
        return items;
    }
    bool ensureLoaded(const std::vector<const TFontFileItem*>& items) override {
        return m_main.fontList.ensureLoaded(items);
    }
    QPrinter& printer() override { return m_main.printer(); }
    void showStatusMessage(const QString& text) override { m_main.setStatusText(text, true); }
    // Size, text and styles are taken at the time of the call, but faceSettings asks the live
    // preview state each time, so the result must not be used after the views are gone.
    TSampleValues sampleValues() override {
        const TPreviewState& state = m_main.views.State();
        TSampleValues v;
        v.pointSize = state.Size();
        v.text = state.Text();
        v.defaultStyles = state.DefaultStyles();
        v.faceSettings = [&state](const TFontFileItem* item) { return state.SettingsOf(item); };
        return v;
    }

private:
    TMainWindowParts m_main;
};

} // namespace

void wireOutput(const TMainWindowParts& parts) {
    // Not deleted here: the window is its QObject parent and frees it.
    auto* host = new TMainOutputHost(parts);
    parts.setActionHandler(QStringLiteral("acPrint"), [host] { acPrintExecute(*host); });
    parts.setActionHandler(QStringLiteral("acPrinterSetup"),
                           [host] { acPrinterSetupExecute(*host); });
    parts.setActionHandler(QStringLiteral("acHTMLExport"), [host] { acHTMLExportExecute(*host); });
}
