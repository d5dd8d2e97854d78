/*
 * Points the process's environment at a temporary directory tree and lets management code drive a
 * real font list panel. isolate() builds the tree, exports the variables and writes the fontconfig
 * file that one of them names. TPanelHost then answers selection, row lookup and removal by
 * forwarding to the panel, so both work on the same rows; the path list and a progress counter are
 * its own.
 */
#pragma once
// Shared by bench_install and bench_uninstall: isolated HOME/XDG folders with a fontconfig
// configuration that reads only the temporary fonts folder, and the management host over a real
// font list panel.
#include "catalogue/FontListModel.h"
#include "catalogueui/FontListPanel.h"
#include "manage/ManageHost.h"
#include "settings/PBPathList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdlib>

namespace mbench {

// Call before the application object exists. Returns the root (kept by the caller).
inline QString isolate(QTemporaryDir& dir) {
    const QString root = dir.path();
    for (const char* sub : {"home", "config", "data/fonts", "cache", "run", "tmp", "src"})
        QDir().mkpath(root + "/" + sub);
    // Overwrites an inherited value, so the user's real folders cannot leak in. QT_QPA_PLATFORM
    // below is set without overwriting, so a platform chosen by the caller stays.
    auto set = [](const char* name, const QString& value) {
        ::setenv(name, QFile::encodeName(value).constData(), 1);
    };
    set("HOME", root + "/home");
    set("XDG_CONFIG_HOME", root + "/config");
    set("XDG_DATA_HOME", root + "/data");
    set("XDG_CACHE_HOME", root + "/cache");
    set("XDG_RUNTIME_DIR", root + "/run");
    // The XDG rules want the runtime folder accessible to its owner alone, and Qt checks this.
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    set("TMPDIR", root + "/tmp");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QFile conf(root + "/fonts.conf");
    // The single arg(root) fills all three %1 places. The conf.d folder is not created here, hence
    // ignore_missing.
    if (conf.open(QIODevice::WriteOnly))
        conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                  "  <dir>%1/data/fonts</dir>\n"
                                  "  <cachedir>%1/cache/fontconfig</cachedir>\n"
                                  "  <include ignore_missing=\"yes\">%1/config/fontconfig/conf.d"
                                  "</include>\n</fontconfig>\n")
                       .arg(root)
                       .toUtf8());
    set("FONTCONFIG_FILE", root + "/fonts.conf");
    return root;
}

class TPanelHost : public TManageHost {
public:
    // The panel is borrowed and must outlive this host.
    explicit TPanelHost(TFontListPanel& panel) : FPanel(panel) {}
    QWidget* window() override { return &FPanel; }
    TPBPathList& paths() override { return FPaths; }
    std::vector<TFontFileItem*> takeSelection() override { return FPanel.takeSelection(); }
    int rowCount() const override { return FPanel.rowCount(); }
    TFontFileItem* itemAt(int row) const override { return FPanel.model()->item(row); }
    int rowOf(const TFontFileItem* item) const override { return FPanel.rowOf(item); }
    void setStatusProgress(const QString& text) override {
        // Counts the calls instead of showing the text.
        ++progressTexts;
        (void)text;
    }
    TFontDirList* fontDirList() override { return &FPanel.FontDirList(); }
    QString fontExt() const override { return FPanel.FontExt(); }
    const TFontDirList& fontDirs() const override { return FPanel.FontDirList(); }
    void selectRows(const std::vector<int>& rows) override { FPanel.selectRows(rows); }
    void itemChanged(const TFontFileItem* item) override { FPanel.SetImageIndex(item); }
    void removeItems(const std::vector<const TFontFileItem*>& items) override {
        FPanel.removeItems(items);
    }
    void setListUpdatesEnabled(bool enabled) override {
        FPanel.lvFonts()->setUpdatesEnabled(enabled);
    }
    int progressTexts = 0;

private:
    TFontListPanel& FPanel;
    TPBPathList FPaths;
};

} // namespace mbench
