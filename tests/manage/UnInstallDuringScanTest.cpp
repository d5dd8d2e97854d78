// Uninstalling while a scan hands rows over and the list is re-sorted between two questions:
// the walk handles exactly the items selected at its start.
#include "ManageTestSupport.h"

#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "common/TestEnv.h"
#include "manage/FontUnInstall.h"
#include "ui/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace mtest;

namespace {

// A host over a real list panel: it passes row queries, selection and removals straight through
// and keeps no rows itself. Row numbers therefore shift whenever the scan adds rows or the model
// is reordered, which is the condition the test needs.
class TPanelHost : public TManageHost {
public:
    explicit TPanelHost(TFontListPanel& panel) : FPanel(panel) {}
    QWidget* window() override { return nullptr; }
    TPBPathList& paths() override { return FPaths; }
    std::vector<TFontFileItem*> takeSelection() override { return FPanel.takeSelection(); }
    int rowCount() const override { return FPanel.rowCount(); }
    TFontFileItem* itemAt(int row) const override { return FPanel.model()->item(row); }
    int rowOf(const TFontFileItem* item) const override { return FPanel.rowOf(item); }
    void setStatusProgress(const QString&) override {}
    QString fontExt() const override { return FPanel.FontExt(); }
    const TFontDirList& fontDirs() const override { return FPanel.FontDirList(); }
    void selectRows(const std::vector<int>& rows) override { FPanel.selectRows(rows); }
    void itemChanged(const TFontFileItem* item) override { FPanel.SetImageIndex(item); }
    void removeItems(const std::vector<const TFontFileItem*>& items) override {
        FPanel.removeItems(items);
    }

private:
    // Only a reference, so the panel must outlive the host.
    TFontListPanel& FPanel;
    TPBPathList FPaths;
};

// Runs the event loop for at least ms milliseconds. Each call may process events for up to 5 ms,
// so the loop gets back to checking the elapsed time.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(UnInstallDuringScan, HandlesExactlyTheFiveItemsSelectedAtTheStart) {
    if (!haveFixtures())
        GTEST_SKIP() << "fixture fonts not built";
    resetFontState();
    const QString dir = gmtest::makeTempDir("scan-2000");
    const QString target = gmtest::makeTempDir("scan-target");
    const QStringList fixtures = {"GlyphmoorSans-Regular.ttf", "GlyphmoorSans-Bold.ttf",
                                  "GlyphmoorSerif-Regular.otf", "LodzSans-Regular.ttf"};
    // The names count down while i counts up: i = 0 gives S1999-GlyphmoorSans-Regular.ttf and i =
    // 1999 gives S0000-LodzSans-Regular.ttf. The number also keeps the 2000 names distinct
    // although only four fixtures are used.
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(copyFixture(
            fixtures[i % fixtures.size()], dir,
            QString("S%1-%2").arg(1999 - i, 4, 10, QChar('0')).arg(fixtures[i % fixtures.size()])));

    TFontListPanel panel;
    panel.setBackgroundLoading(false);
    TFontDirList list;
    auto folder = std::make_unique<TFontDirItem>();
    folder->SetDirectory(dir);
    folder->SetActive(true);
    list.push_back(std::move(folder));
    panel.replaceFontDirs(std::move(list));
    panel.FillFontList(false);
    QElapsedTimer t;
    t.start();
    // Row 33 is the highest one selected below, so 40 rows are enough to start while the rest may
    // still be coming in. The time limit keeps a stalled scan from hanging the test; the assertion
    // after the loop reports it.
    while (panel.rowCount() < 40 && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    ASSERT_GE(panel.rowCount(), 40);
    const bool scanningAtStart = panel.isScanning();
    panel.selectRows({1, 5, 12, 20, 33});

    TPanelHost host(panel);
    // The pointers are taken once, before anything is reordered. From here on they identify the
    // fonts, not the row numbers 1, 5, 12, 20 and 33.
    const std::vector<TFontFileItem*> selection = host.takeSelection();
    ASSERT_EQ(selection.size(), 5u);
    QStringList chosen;
    for (const TFontFileItem* item : selection) {
        // The names are copied because the final checks run after these items have left the list.
        chosen << item->FFileName;
        // Each move meets an existing file of that name: a question per font.
        ASSERT_TRUE(writeFile(target + "/" + item->FFileName, "alt"));
    }

    int questions = 0;
    int questionsDuringScan = 0;
    Msg::setHook([](Msg::Kind, const QString&) { return true; });
    // Runs in the middle of the uninstall, once per name conflict. It first lets pending scan
    // results arrive and then changes the order, so a walk that remembered row numbers would go on
    // with the wrong fonts.
    Msg::setAnswerHook([&](const QString&, bool) {
        ++questions;
        if (panel.isScanning())
            ++questionsDuringScan;
        pump(10); // the scan hands rows over meanwhile
        // ... and the list is re-sorted: reversed.
        std::vector<int> order(size_t(panel.rowCount()));
        // Filling through the reverse iterators puts 0 last: four rows give the order 3, 2, 1, 0.
        std::iota(order.rbegin(), order.rend(), 0);
        panel.model()->reorder(order);
        return Msg::Answer::Yes;
    });
    TUnInstallRun run;
    run.action = TUnInstallAction::Move;
    run.moveDir = target;
    run.severalFiles = true;
    run.parent = &panel;
    const TUnInstallResult r = UnInstallFonts(host, selection, run);
    Msg::setAnswerHook({});
    Msg::setHook({});
    // The scan is ended before the folder and the rows are checked, and after the hooks that refer
    // to local variables are gone.
    panel.TerminateFontSearchThread(false);

    EXPECT_EQ(questions, 5);
    EXPECT_EQ(r.removed, 5);
    const QStringList left = QDir(dir).entryList(QDir::Files);
    // 2000 copies less the five moved ones; a higher or lower count means the walk missed a font
    // or took another.
    EXPECT_EQ(left.size(), 1995);
    for (const QString& name : chosen) {
        EXPECT_FALSE(left.contains(name)) << name.toStdString();
        EXPECT_NE(fileHash(target + "/" + name), fileHash(gmtest::fixturesDir() + "/x"));
        // The placeholder written earlier is three bytes long, so a size above 100 shows that the
        // font replaced it.
        EXPECT_GT(QFileInfo(target + "/" + name).size(), 100);
    }
    // The five names existed before the run, so five files afterwards also rules out copies put
    // next to them under new names.
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 5);
    for (int row = 0; row < panel.rowCount(); ++row)
        EXPECT_FALSE(chosen.contains(panel.itemAt(row)->FFileName));
    // How much of it ran during the scan (depends on the machine's speed).
    RecordProperty("scanningAtStart", scanningAtStart ? 1 : 0);
    // Recorded rather than asserted, since a fast machine may finish the scan before the first
    // question.
    RecordProperty("questionsDuringScan", questionsDuringScan);
    std::printf("Fragen während des Einlesens: %d von %d (Einlesen lief beim Start: %s)\n",
                questionsDuringScan, questions, scanningAtStart ? "ja" : "nein");
    panel.RemoveFonts();
}
