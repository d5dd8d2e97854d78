// The main window by keyboard only: menu letters, F10, switching pages from any widget.
#include "app/MainDlg.h"
#include "catalogueui/FontListPanel.h"

#include "common/FontDirSettings.h"
#include "common/TestEnv.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Builds a TMainDlg over settings that name one empty temporary folder, then checks its keyboard
// handling in three tests. The first reads captions only and never shows the window: the helpers
// reduce each caption to one upper-case letter, so that menus and pages can be compared. The other
// two show the window and wait until it is active, because keyboard focus depends on that. They
// then put the focus on a known widget, send keys and look at the current page, the first menu or
// the new focus.
void writeEmptyFolderSettings() {
    QString error;
    ASSERT_TRUE(gmtest::writeFontDirSettings({gmtest::makeTempDir("keys-empty")}, false, &error))
        << error.toStdString();
}

// Gives the null QChar for a caption without a mnemonic. "&Datei" yields Alt+D, of which only the
// D is returned.
QChar mnemonicOf(const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (key.isEmpty())
        return {};
    // key() leaves out the Alt that mnemonic() adds. Qt's codes for Latin letters equal the
    // upper-case characters, so the code converts directly.
    return QChar(key[0].key()).toUpper();
}

// Captions with a letter of their own on the pages: buttons, group boxes, labels with a buddy.
QStringList mnemonicCaptions(QWidget* page) {
    QStringList captions;
    for (auto* b : page->findChildren<QAbstractButton*>())
        captions << b->text();
    for (auto* g : page->findChildren<QGroupBox*>())
        captions << g->title();
    // Without a buddy a QLabel sets up no shortcut, so its caption takes no letter.
    for (auto* l : page->findChildren<QLabel*>())
        if (l->buddy())
            captions << l->text();
    return captions;
}

} // namespace

TEST(MainWindowKeys, EveryMenuHasALetterOfItsOwnThatNoPageTakes) {
    writeEmptyFolderSettings();
    TMainDlg dlg;
    QList<QChar> letters;
    for (QAction* menu : dlg.menuBar()->actions()) {
        const QChar letter = mnemonicOf(menu->text());
        EXPECT_FALSE(letter.isNull()) << menu->text().toStdString() << " has no letter";
        // Must run before the letter is appended, or each menu would clash with itself.
        EXPECT_FALSE(letters.contains(letter)) << menu->text().toStdString();
        letters << letter;
    }
    QTabWidget* pages = dlg.pages();
    // Pages are compared with the menus only, so two pages may share a letter.
    for (int i = 0; i < pages->count(); ++i)
        for (const QString& caption : mnemonicCaptions(pages->widget(i))) {
            const QChar letter = mnemonicOf(caption);
            EXPECT_TRUE(letter.isNull() || !letters.contains(letter))
                << "page " << pages->tabText(i).toStdString() << ": \"" << caption.toStdString()
                << "\" takes a menu's letter";
        }
}

TEST(MainWindowKeys, F10OpensTheMenuBarAndCtrlTabSwitchesPagesFromAnyWidget) {
    writeEmptyFolderSettings();
    TMainDlg dlg;
    dlg.resize(1000, 700);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QTabWidget* pages = dlg.pages();
    pages->setCurrentIndex(0);

    QTreeView* list = dlg.fontList().lvFonts();

    struct TCase {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int delta;
    } cases[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {Qt::Key_PageUp, Qt::ControlModifier, -1},
    };
    const int n = pages->count();
    QWidget* filter = dlg.fontList().filterEdit();
    for (const TCase& c : cases)
        for (QWidget* start : {static_cast<QWidget*>(list), filter}) {
            // The first and last page make the switch wrap around in one direction each.
            for (int from : {0, n - 1}) {
                pages->setCurrentIndex(from);
                // Page and focus are set anew in each round, because the previous key has changed
                // the page.
                start->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
                // Adding n keeps the left operand from going negative: with 5 pages, 0 - 1 + 5
                // gives 4, and 4 + 1 + 5 gives 0.
                EXPECT_EQ(pages->currentIndex(), (from + c.delta + n) % n)
                    << "key " << c.key << " from " << start->objectName().toStdString()
                    << " on page " << from;
            }
        }
    // Also from within a page: the preview text field of "Einzelansicht".
    pages->setCurrentIndex(0);
    auto* memo = dlg.findChild<QPlainTextEdit*>("mPrevSingle");
    ASSERT_NE(memo, nullptr);
    memo->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->currentIndex(), 1);

    list->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_F10);
    QMenu* first = dlg.menuBar()->actions().first()->menu();
    // Polls for up to two seconds, so the menu need not be open as soon as the key returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->isVisible(); }, 2000));
    QTest::keyClick(first, Qt::Key_Escape);
}

// Tab runs through the controls of the window and comes back to the font list on every page:
// no widget keeps the focus to itself.
TEST(MainWindowKeys, TabComesBackToTheFontListOnEveryPage) {
    writeEmptyFolderSettings();
    TMainDlg dlg;
    dlg.resize(1000, 700);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QTabWidget* pages = dlg.pages();
    QTreeView* list = dlg.fontList().lvFonts();
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        // Lets pending events of the page change run before the focus is set.
        QCoreApplication::processEvents();
        // Qt reports Shift+Tab as Key_Backtab, which moves the focus backwards without a modifier.
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            list->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(list->hasFocus());
            QStringList visited;
            bool back = false;
            // The limit of 100 ends the loop when the focus is caught in a cycle that leaves out
            // the list.
            for (int n = 0; n < 100 && !back; ++n) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QWidget* f = QApplication::focusWidget();
                visited << (f ? f->objectName() + ":" + f->metaObject()->className() : "-");
                back = f == list;
            }
            // The first twelve stops are enough to show where the focus got stuck.
            EXPECT_TRUE(back) << "page " << pages->tabText(i).toStdString() << ", key " << key
                              << ": " << visited.mid(0, 12).join(' ').toStdString();
        }
    }
}
