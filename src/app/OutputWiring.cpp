#include "app/OutputWiring.h"

#include "app/MainDlg.h"
#include "catalogueui/FontListPanel.h"
#include "output/HTMLExportDlg.h"
#include "output/OutputHost.h"
#include "output/PrintDlg.h"
#include "preview/FontSettings.h"
#include "views/FontViews.h"
#include "views/SinglePage.h"

#include <QObject>

namespace {

// The output's view of the main window; lives as long as the window.
class TMainOutputHost : public QObject, public TOutputHost {
public:
    explicit TMainOutputHost(TMainDlg& mainDlg) : QObject(&mainDlg), m_main(mainDlg) {}

    QWidget* window() override { return &m_main; }
    TPBPathList& paths() override { return m_main.Paths(); }
    std::vector<const TFontFileItem*> takeSelection() override {
        const std::vector<TFontFileItem*> items = m_main.fontList().takeSelection();
        return {items.begin(), items.end()};
    }
    std::vector<const TFontFileItem*> allItems() override {
        TFontListPanel& list = m_main.fontList();
        std::vector<const TFontFileItem*> items;
        items.reserve(size_t(list.rowCount()));
        for (int row = 0; row < list.rowCount(); ++row)
            items.push_back(list.itemAt(row));
        return items;
    }
    bool ensureLoaded(const std::vector<const TFontFileItem*>& items) override {
        return m_main.fontList().ensureLoaded(items);
    }
    QPrinter& printer() override { return m_main.printer(); }
    TSampleValues sampleValues() override {
        const TFontSettings f = m_main.views().CurrentFontSettings();
        TSampleValues v;
        v.pointSize = m_main.views().PreviewSize();
        v.text = m_main.views().Single()->PreviewText();
        v.defaultStyles = TFontStyles(f.StyleDef);
        return v;
    }

private:
    TMainDlg& m_main;
};

} // namespace

void wireOutput(TMainDlg& mainDlg) {
    auto* host = new TMainOutputHost(mainDlg);
    mainDlg.setActionHandler(QStringLiteral("acPrint"), [host] { acPrintExecute(*host); });
    mainDlg.setActionHandler(QStringLiteral("acPrinterSetup"),
                             [host] { acPrinterSetupExecute(*host); });
    mainDlg.setActionHandler(QStringLiteral("acHTMLExport"),
                             [host] { acHTMLExportExecute(*host); });
}
