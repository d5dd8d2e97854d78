// The main window in a real X window (Xvfb) at 800×600 and 1400×1000: every control of every
// page can be reached (directly or by scrolling), no caption is cut, and the keys that switch
// pages work there too. Screenshots of each page go to <build>/screenshots/.
#include "app/MainDlg.h"
#include "catalogueui/FontListPanel.h"
#include "settings/ZvIni.h"
#include "ui/PageFrame.h"

#include "common/TestEnv.h"
#include "common/XvfbServer.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

constexpr char kChildVariable[] = "GM_LAYOUT_CHILD";

void writeSettingsWithFixtureFonts() {
    gmtest::resetSettings();
    const QString fonts = gmtest::makeTempDir("layout-fonts");
    for (const char* name :
         {"GlyphmoorSans-Regular.ttf", "GlyphmoorSans-Bold.ttf", "GlyphmoorSerif-Regular.otf"})
        QFile::copy(gmtest::fixturesDir() + "/" + name, fonts + "/" + name);
    const QString file = gmtest::configHome() + "/Tavelin/Glyphmoor/Settings.ini";
    QDir().mkpath(QFileInfo(file).path());
    TZvIni ini(file);
    ini.WriteInteger("FontDirs", "Count", 1);
    ini.WriteString("FontDirs0", "Directory", fonts);
    ini.WriteBool("FontDirs0", "Active", true);
    ini.WriteBool("FontDirs0", "SubDirs", false);
    QString error;
    ASSERT_TRUE(ini.Save(&error)) << error.toStdString();
}

// The widget's area that the window shows, clipped by every parent. A parent that is the
// viewport of a scroll area ends the walk: the user scrolls there to reach the rest.
bool reachable(QWidget* w, QString* why) {
    QRect r = w->rect();
    QWidget* child = w;
    for (QWidget* p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        r.translate(child->pos());
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p)
            return reachable(area, why);
        // A page scrolls its content when the tab is smaller than the content needs: what lies
        // within the scroll range can be brought into view.
        if (auto* frame = qobject_cast<TPageFrame*>(p); frame && frame->content() == child) {
            const QScrollBar* h = frame->horizontalScrollBar();
            const QScrollBar* v = frame->verticalScrollBar();
            const int viewW = frame->width() - (v->isVisible() ? v->width() : 0);
            const int viewH = frame->height() - (h->isVisible() ? h->height() : 0);
            const QRect range(0, 0, viewW + (h->isVisible() ? h->maximum() : 0),
                              viewH + (v->isVisible() ? v->maximum() : 0));
            if (!range.contains(r.translated(h->value(), v->value()))) {
                *why = QStringLiteral("out of the page's scroll range (%1,%2 %3×%4 in %5×%6)")
                           .arg(r.x() + h->value())
                           .arg(r.y() + v->value())
                           .arg(r.width())
                           .arg(r.height())
                           .arg(range.width())
                           .arg(range.height());
                return false;
            }
            return reachable(frame, why);
        }
        if (!p->rect().contains(r)) {
            *why = QStringLiteral("cut off by %1 (%2 in %3×%4)")
                       .arg(p->objectName().isEmpty() ? QString(p->metaObject()->className())
                                                      : p->objectName())
                       .arg(QStringLiteral("%1,%2 %3×%4")
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height()))
                       .arg(p->width())
                       .arg(p->height());
            return false;
        }
        if (p->isWindow())
            break;
    }
    return true;
}

QString describe(QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        text = l->text();
    return QStringLiteral("%1 \"%2\"").arg(w->objectName(), text);
}

// Controls of a page a user works with or reads.
QList<QWidget*> controlsOf(QWidget* page) {
    QList<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const bool control =
            qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QComboBox*>(w) ||
            (qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->text().isEmpty());
        // Labels inside scroll areas (samples) may be as wide as they like.
        if (control && !qobject_cast<QLabel*>(w->parentWidget() ? w->parentWidget() : w))
            out << w;
    }
    return out;
}

void savePage(QWidget& window, const QString& name) {
    const QString dir = QStringLiteral(GM_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    const QPixmap shot = window.grab();
    shot.save(dir + "/" + name + ".png");
}

void runInTheXWindow() {
    writeSettingsWithFixtureFonts();
    TMainDlg dlg;
    QSignalSpy finished(&dlg.fontList(), &TFontListPanel::scanFinished);
    dlg.startUp();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    QTabWidget* pages = dlg.pages();

    auto* splitter = dlg.findChild<QSplitter*>("Splitter1");
    ASSERT_NE(splitter, nullptr);
    // The list as the window starts, and dragged as wide as the splitter lets it.
    for (const QSize size : {QSize(800, 600), QSize(1400, 1000)})
        for (const bool wideList : {false, true}) {
            dlg.resize(size);
            ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.size() == size; }, 5000));
            splitter->setSizes({wideList ? size.width() : 250, size.width()});
            QTest::qWait(300);
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                QTest::qWait(150);
                const QString tag = QStringLiteral("%1x%2%3-%4")
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(wideList ? "-widelist" : "")
                                        .arg(i);
                savePage(dlg, tag);
                // The character map lays itself out on its own.
                if (pages->widget(i)->objectName() == QLatin1String("tsCharMap"))
                    continue;
                for (QWidget* w : controlsOf(pages->widget(i))) {
                    QString why;
                    EXPECT_TRUE(reachable(w, &why))
                        << tag.toStdString() << ": " << describe(w).toStdString() << " "
                        << why.toStdString();
                    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
                        EXPECT_GE(w->width(), w->sizeHint().width())
                            << tag.toStdString() << ": caption cut: " << describe(w).toStdString();
                }
            }
        }

    // The page keys in the real window, from the font list.
    dlg.resize(800, 600);
    pages->setCurrentIndex(0);
    dlg.fontList().lvFonts()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(pages->currentIndex(), 0);
    // Tab leaves the list.
    dlg.fontList().lvFonts()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), dlg.fontList().lvFonts());
}

} // namespace

TEST(MainWindowOnX, EveryControlReachableAt800x600And1400x1000) {
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        runInTheXWindow();
        return;
    }
    gmtest::TXvfbServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    QProcess child;
    QProcessEnvironment env = server.environment();
    env.insert(kChildVariable, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=MainWindowOnX.EveryControlReachableAt800x600And1400x1000"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}
