/*
 * Supplies font items, a recording host and a process runner for the output tests. Items are read
 * from fixture files and owned by a set, while the host and the exports work on bare pointers to
 * them, so the set must outlive both. The host answers from public fields that a test fills
 * beforehand and counts or stores what it is asked to do.
 */
#pragma once
// Support of the output tests: fixture items, a host standing in for the main window, running
// the helper programs (pdftotext, unzip, python3) in their own processes.
#include "catalogue/FontDirItem.h"
#include "common/TestEnv.h"
#include "output/OutputFonts.h"
#include "output/OutputHost.h"
#include "settings/PBPathList.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>

#include <memory>
#include <vector>

namespace outputtest {

inline QString fixture(const QString& name) {
    return QDir(gmtest::fixturesDir()).filePath(name);
}

// Items read from fixture files, loaded as temporary fonts while the set lives.
class TFixtureItems {
public:
    explicit TFixtureItems(const QStringList& names) {
        for (const QString& name : names) {
            auto item = std::make_unique<TFontFileItem>(fixture(name));
            item->LoadFromFile();
            m_items.push_back(std::move(item));
        }
        // Runs after the loop because all() collects the finished items. Each item has its own
        // allocation, so its address stays valid as the vector grows.
        OutputFonts::loadTemporary(all());
    }
    ~TFixtureItems() { OutputFonts::unloadTemporary(all()); }
    std::vector<const TFontFileItem*> all() const {
        std::vector<const TFontFileItem*> out;
        for (const auto& i : m_items)
            out.push_back(i.get());
        return out;
    }
    // Not const, so tests can change a display name after loading.
    TFontFileItem* at(size_t i) const { return m_items[i].get(); }
    std::vector<const TFontFileItem*> pick(std::initializer_list<size_t> rows) const {
        std::vector<const TFontFileItem*> out;
        for (size_t r : rows)
            out.push_back(m_items[r].get());
        return out;
    }

private:
    std::vector<std::unique_ptr<TFontFileItem>> m_items;
};

class TTestHost : public TOutputHost {
public:
    QWidget* window() override { return nullptr; }
    TPBPathList& paths() override { return m_paths; }
    std::vector<const TFontFileItem*> takeSelection() override {
        ++selectionTaken;
        return selection;
    }
    std::vector<const TFontFileItem*> allItems() override { return rows; }
    // Loads nothing and reports success; the fixture set has already loaded the fonts.
    bool ensureLoaded(const std::vector<const TFontFileItem*>& items) override {
        loadedCount += int(items.size());
        return true;
    }
    QPrinter& printer() override { return m_printer; }
    TSampleValues sampleValues() override { return sample; }
    void showStatusMessage(const QString& text) override { statusMessages << text; }

    std::vector<const TFontFileItem*> rows;
    std::vector<const TFontFileItem*> selection;
    TSampleValues sample;
    int selectionTaken = 0;
    int loadedCount = 0;
    QStringList statusMessages;
    QPrinter m_printer{QPrinter::HighResolution};

private:
    TPBPathList m_paths;
};

struct TRun {
    // Stays -1 unless the program ended normally, so a check for 0 also catches a crash or
    // timeout.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline TRun run(const QString& program, const QStringList& args, int timeoutMs = 60000) {
    QProcess p;
    p.start(program, args);
    TRun r;
    // Also false when the program could not be started. The second wait lets the killed process
    // end before its QProcess is destroyed.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

inline QString glyphmoor() {
    return QDir(QStringLiteral(GM_BINARY_DIR)).filePath(QStringLiteral("glyphmoor"));
}

} // namespace outputtest
