// The font folders dialog driven offscreen through its named controls, with the message hook
// answering: adding, editing, refusing, deleting, check boxes, closing with and without changes,
// the folder search with its progress window, and the command around the dialog.
#include "catalogueui/FontDirs.h"
#include "catalogueui/FontListPanel.h"
#include "catalogueui/FontSearch.h"
#include "catalogueui/ListViewEdit.h"
#include "fontfiles/FontFolderFinder.h"
#include "services/Progress.h"
#include "services/ProgressDlg.h"
#include "settings/PBPathList.h"
#include "settings/ZvIni.h"
#include "ui/Messages.h"

#include "common/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One message as the hook received it. The text is kept as a copy, so it can be compared after the
// call that raised it has returned.
struct Box {
    Msg::Kind kind;
    QString text;
};

// Records every message box; confirmations take the next queued answer (default "Nein").
struct MsgRecorder {
    QList<Box> boxes;
    QList<bool> answers;
    MsgRecorder() {
        // The hook captures this, so the recorder must stay alive and in its place while the hook
        // is set. A later setHook() call replaces it, which some tests below use to watch more
        // than the texts.
        Msg::setHook([this](Msg::Kind kind, const QString& text) {
            boxes.push_back({kind, text});
            // Errors and warnings take no answer from the queue. With answers {true}, a question
            // followed by an error uses the one answer for the question.
            if (kind == Msg::Kind::Confirmation && !answers.isEmpty())
                return answers.takeFirst();
            return false;
        });
    }
    // An empty function takes the hook away, including one that a test has set after this recorder
    // was built.
    ~MsgRecorder() { Msg::setHook({}); }
    QStringList texts() const {
        QStringList t;
        for (const Box& b : boxes)
            t << b.text;
        return t;
    }
};

// Longer than the edit area's 100 ms timer.
void settle() {
    // qWait() serves events while it waits. A plain sleep would let the time pass without the
    // timer's handler running.
    QTest::qWait(140);
}

// Creates the folders on the way too, so a tree can be built from file paths alone. One byte is
// enough content, because the search goes by file names. ASSERT_TRUE leaves just this helper and
// needs it to return void.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// The caller owns the item and usually moves it into a TFontDirList. winFontDir marks the row that
// the dialog refuses to delete.
std::unique_ptr<TFontDirItem> makeItem(const QString& dir, bool subDirs, bool active,
                                       bool winFontDir = false) {
    auto item = std::make_unique<TFontDirItem>();
    item->SetDirectory(dir);
    item->SetSubDirs(subDirs);
    item->SetActive(active);
    item->SetWinFontDir(winFontDir);
    return item;
}

// The tests count on this starting point: row 0 is the fonts folder (with subfolders, active), row
// 1 is A (without subfolders, active) and row 2 is B (with subfolders, inactive). C, Fonts and
// fonts exist on disk but are not listed, so they are free to be added.
class FontDirsDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = gmtest::makeTempDir("fontdirs");
        // "Fonts" and "fonts" are two folders on a file system that respects letter case; the
        // duplicate test needs both.
        for (const char* sub : {"A", "B", "C", "Fonts", "fonts"})
            QDir().mkpath(root + "/" + sub);
        fontsDir = WinFontDirPath();
        // The dialog accepts existing folders only, and the fonts folder need not exist yet in the
        // test environment.
        QDir().mkpath(fontsDir);
        list.push_back(makeItem(fontsDir, true, true, true));
        list.push_back(makeItem(root + "/A", false, true));
        list.push_back(makeItem(root + "/B", true, false));
        dlg = std::make_unique<TFontDirsDlg>();
        dlg->LoadRows(list);
        dlg->show();
        // Lets the edit area's timer run out, so each test starts with the edit area in the new
        // state and no load still waiting.
        settle();
    }
    void TearDown() override { dlg.reset(); }

    int rows() const { return dlg->lvFontDirs->topLevelItemCount(); }
    QTreeWidgetItem* row(int i) const { return dlg->lvFontDirs->topLevelItem(i); }
    // On return the edit area shows row i, unless an unsaved edit could not be saved. The question
    // about such an edit comes up during this call, so its answer must be queued beforehand.
    void select(int i) {
        dlg->lvFontDirs->setCurrentItem(row(i));
        settle();
    }
    // Selecting everything first makes the typed keys replace the old text. An empty string sends
    // no keys and leaves the old text standing, so testing an empty folder needs an edit area that
    // is already empty.
    void typeFolder(const QString& text) {
        dlg->eFontDir->selectAll();
        QTest::keyClicks(dlg->eFontDir, text);
    }

    QString root;
    QString fontsDir;
    TFontDirList list;
    std::unique_ptr<TFontDirsDlg> dlg;
};

} // namespace

TEST_F(FontDirsDlgTest, RowsShowCopiesOfTheItems) {
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(dlg->windowTitle(), "Schriften-Ordner");
    EXPECT_EQ(row(1)->text(0), root + "/A");
    EXPECT_EQ(row(1)->text(1), "Nein");
    EXPECT_EQ(row(2)->text(1), "Ja");
    EXPECT_EQ(row(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(row(2)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(dlg->itemOf(row(0))->WinFontDir());
    // The dialog works on its own items. This is what lets a cancelled dialog leave the caller's
    // list untouched.
    EXPECT_NE(dlg->itemOf(row(1)), list[1].get());
    // Unticking changes the dialog's copy, never the caller's item.
    row(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(dlg->itemOf(row(1))->Active());
    EXPECT_TRUE(list[1]->Active());
    EXPECT_GE(dlg->eFontDir->maxLength(), 4096);
}

TEST_F(FontDirsDlgTest, NewStateAddsACheckedRow) {
    // After creation the edit area is in the new state.
    EXPECT_TRUE(dlg->eFontDir->text().isEmpty());
    EXPECT_TRUE(dlg->cbSubDirs->isChecked());
    // In the new state saving is possible before anything has been typed, while a row that was
    // just loaded has to be changed first. The check after the row is added shows the other side.
    EXPECT_TRUE(dlg->btnPost->isEnabled());
    EXPECT_FALSE(dlg->btnDel->isEnabled());
    MsgRecorder msgs;
    typeFolder(root + "/C");
    dlg->btnPost->click();
    EXPECT_TRUE(msgs.boxes.isEmpty()) << msgs.texts().join('|').toStdString();
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(row(3)->text(0), root + "/C");
    EXPECT_EQ(row(3)->text(1), "Ja");
    EXPECT_EQ(row(3)->checkState(0), Qt::Checked);
    EXPECT_TRUE(row(3)->isSelected());
    // ChangedAnyTime() tells that the list has been altered since the dialog was filled, and stays
    // true after the save. Changed() tells whether the edit area holds something unsaved.
    EXPECT_TRUE(dlg->ListViewEdit->ChangedAnyTime());
    // Selecting the new row loads it into the edit area through the timer, so the fields can be
    // checked only after this wait.
    settle();
    // Now the row state of the new row.
    EXPECT_EQ(dlg->eFontDir->text(), root + "/C");
    EXPECT_TRUE(dlg->btnDel->isEnabled());
    EXPECT_FALSE(dlg->btnPost->isEnabled());
    // "&Neu" goes back to the new state.
    dlg->btnAdd->click();
    settle();
    EXPECT_TRUE(dlg->eFontDir->text().isEmpty());
    EXPECT_TRUE(dlg->lvFontDirs->selectedItems().isEmpty());
}

TEST_F(FontDirsDlgTest, RefusesMissingAndDuplicateFolders) {
    const QString missing = "Bitte geben Sie einen existierenden Ordner an!";
    // The message quotes the folder as it was typed. For "A/" the slash is in the text, although
    // the comparison treats it as the same folder as "A".
    auto dup = [](const QString& d) {
        return QString("Der Ordner \"%1\" konnte nicht hinzugefügt werden. Der Ordner ist bereits "
                       "in der Liste. Jeder Ordner darf sich nur einmal in der Liste befinden.")
            .arg(d);
    };
    // The cases share one dialog, so their order matters. "fonts" is accepted in the sixth case
    // and stays in the list; that is why "fonts/" is a duplicate in the last one. The list grows
    // from 3 to 5 rows.
    struct Case {
        QString folder;
        QString error; // empty: accepted
    } cases[] = {
        {root + "/nicht-da", missing},
        {"", missing},
        {root + "/A", dup(root + "/A")},
        {root + "/A/", dup(root + "/A/")},
        {fontsDir + "/", dup(fontsDir + "/")},
        {root + "/fonts", ""},
        {root + "/Fonts", ""}, // letter case is significant: not the same as ".../fonts"
        {root + "/fonts/", dup(root + "/fonts/")},
    };
    for (const Case& c : cases) {
        MsgRecorder msgs;
        // An accepted folder leaves its row selected, and the next Post() would then edit that
        // row. "Neu" goes back to the new state, with the empty text that the "" case relies on.
        dlg->btnAdd->click();
        settle();
        const int before = rows();
        typeFolder(c.folder);
        // Called directly instead of through the button, because the click would not hand back the
        // result.
        const bool ok = dlg->ListViewEdit->Post();
        if (c.error.isEmpty()) {
            EXPECT_TRUE(ok) << c.folder.toStdString();
            EXPECT_EQ(rows(), before + 1);
            EXPECT_TRUE(msgs.boxes.isEmpty());
        } else {
            EXPECT_FALSE(ok) << c.folder.toStdString();
            EXPECT_EQ(rows(), before);
            ASSERT_EQ(msgs.boxes.size(), 1) << c.folder.toStdString();
            EXPECT_EQ(msgs.boxes[0].kind, Msg::Kind::Error);
            EXPECT_EQ(msgs.boxes[0].text, c.error);
            // The edit area keeps the text.
            EXPECT_EQ(dlg->eFontDir->text(), c.folder);
            // Drops the refused text, so the next case does not start with an unsaved edit and a
            // question about it in its message list.
            dlg->ListViewEdit->Cancel();
        }
    }
}

TEST_F(FontDirsDlgTest, EditsTheSelectedRow) {
    select(1);
    EXPECT_EQ(dlg->eFontDir->text(), root + "/A");
    EXPECT_FALSE(dlg->cbSubDirs->isChecked());
    EXPECT_FALSE(dlg->btnPost->isEnabled());
    EXPECT_FALSE(dlg->ListViewEdit->Changed());
    MsgRecorder msgs;
    // Its own earlier folder is no duplicate.
    dlg->cbSubDirs->click();
    EXPECT_TRUE(dlg->btnPost->isEnabled());
    EXPECT_TRUE(dlg->btnCancelEdit->isEnabled());
    dlg->btnPost->click();
    EXPECT_TRUE(msgs.boxes.isEmpty());
    EXPECT_EQ(row(1)->text(1), "Ja");
    EXPECT_TRUE(dlg->itemOf(row(1))->SubDirs());
    // Another folder for the same row.
    typeFolder(root + "/C");
    dlg->btnPost->click();
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(row(1)->text(0), root + "/C");
    EXPECT_EQ(dlg->itemOf(row(1))->Directory(), root + "/C");
    // A folder of another row is refused.
    typeFolder(root + "/B");
    EXPECT_FALSE(dlg->ListViewEdit->Post());
    // The two saves before raised no message, so this one box is the refusal of B.
    ASSERT_EQ(msgs.boxes.size(), 1);
    // "&Verwerfen" reloads the row.
    dlg->btnCancelEdit->click();
    settle();
    EXPECT_EQ(dlg->eFontDir->text(), root + "/C");
    EXPECT_FALSE(dlg->ListViewEdit->Changed());
}

TEST_F(FontDirsDlgTest, LeavingAnEditedRowAsks) {
    select(1);
    MsgRecorder msgs;
    typeFolder(root + "/C");
    // Queued before the selection moves, because the question is asked inside select().
    msgs.answers = {false};
    select(2);
    ASSERT_EQ(msgs.texts(),
              QStringList{
                  QString("Möchten Sie den geänderten Ordner \"%1\" speichern?").arg(root + "/C")});
    EXPECT_EQ(row(1)->text(0), root + "/A"); // not saved
    EXPECT_EQ(dlg->eFontDir->text(), root + "/B");

    // C is still free here because the first answer was no. Had it been saved into row 1, row 2
    // could not take it now.
    typeFolder(root + "/C");
    msgs.answers = {true};
    select(1);
    EXPECT_EQ(row(2)->text(0), root + "/C"); // saved into the row that was left
    EXPECT_EQ(dlg->eFontDir->text(), root + "/A");

    // A failed save keeps the edit area's values.
    msgs.boxes.clear();
    typeFolder(root + "/nicht-da");
    msgs.answers = {true};
    select(0);
    // Two boxes: the question, answered with yes, and then the error from the save it led to.
    ASSERT_EQ(msgs.boxes.size(), 2);
    EXPECT_EQ(msgs.boxes[1].kind, Msg::Kind::Error);
    // The selection was moved towards row 0, yet its folder is not loaded over the refused text,
    // so the user can still correct the entry.
    EXPECT_EQ(dlg->eFontDir->text(), root + "/nicht-da");
    EXPECT_TRUE(dlg->ListViewEdit->Changed());
    EXPECT_EQ(row(1)->text(0), root + "/A");
}

TEST_F(FontDirsDlgTest, QuickSelectionChangesLoadOnlyTheLast) {
    int loads = 0;
    // Keeps the dialog's own handler and calls it from the counting one, so the edit area is still
    // filled as usual.
    auto original = dlg->ListViewEdit->OnSelectItem;
    dlg->ListViewEdit->OnSelectItem = [&](TListViewEdit* s, QTreeWidgetItem* r) {
        ++loads;
        original(s, r);
    };
    // No events are served between these three calls, so the timer cannot run out in between: 0
    // loads before settle(), then a single one for row 2.
    dlg->lvFontDirs->setCurrentItem(row(0));
    dlg->lvFontDirs->setCurrentItem(row(1));
    dlg->lvFontDirs->setCurrentItem(row(2));
    EXPECT_EQ(loads, 0);
    settle();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(dlg->eFontDir->text(), root + "/B");
}

TEST_F(FontDirsDlgTest, DeletesAfterTheQuestionButNeverTheFontsFolder) {
    MsgRecorder msgs;
    select(0);
    dlg->btnDel->click();
    // One box means that the fonts folder is refused straight away, without the question about
    // deleting first.
    ASSERT_EQ(msgs.boxes.size(), 1);
    EXPECT_EQ(msgs.boxes[0].kind, Msg::Kind::Error);
    EXPECT_EQ(msgs.boxes[0].text,
              QString("Der Ordner \"%1\" kann nicht aus der Liste entfernt werden, da er der "
                      "Schriftenordner ist. Wenn keine Schriften aus diesem Ordner angezeigt "
                      "werden sollen, demarkieren Sie das Kontrollkästchen vor dem Ordner in der "
                      "Ordnerliste.")
                  .arg(fontsDir));
    EXPECT_EQ(rows(), 3);

    msgs.boxes.clear();
    select(1);
    msgs.answers = {false};
    dlg->btnDel->click();
    EXPECT_EQ(msgs.texts(),
              QStringList{QString("Ordner \"%1\" aus Liste löschen?").arg(root + "/A")});
    EXPECT_EQ(rows(), 3);
    // A declined deletion does not count as a change, so closing the dialog would not ask about
    // discarding anything.
    EXPECT_FALSE(dlg->ListViewEdit->ChangedAnyTime());

    // Row 1 is still selected after the refusal, so a second click asks about the same folder.
    msgs.answers = {true};
    dlg->btnDel->click();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(row(1)->text(0), root + "/B");
    EXPECT_TRUE(row(1)->isSelected()); // the row now at the same index
    EXPECT_TRUE(dlg->ListViewEdit->ChangedAnyTime());
    settle();
    EXPECT_EQ(dlg->eFontDir->text(), root + "/B");
    // Deleting the last row selects the one before it.
    msgs.answers = {true};
    dlg->btnDel->click();
    ASSERT_EQ(rows(), 1);
    // The deleted row had index 1 and no row has moved up to that index, so the selection falls
    // back to row 0.
    EXPECT_TRUE(row(0)->isSelected());
}

TEST_F(FontDirsDlgTest, CheckBoxesTakeEffectAtOnce) {
    row(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(dlg->itemOf(row(0))->Active());
    EXPECT_TRUE(dlg->ListViewEdit->ChangedAnyTime());
    // A check box writes straight to the row's item and bypasses the edit area. The list has
    // changed, but there is nothing left to save.
    EXPECT_FALSE(dlg->ListViewEdit->Changed());
    dlg->acSelAll->trigger();
    for (int i = 0; i < rows(); ++i)
        EXPECT_TRUE(dlg->itemOf(row(i))->Active()) << i;
    dlg->acSelNone->trigger();
    for (int i = 0; i < rows(); ++i)
        EXPECT_FALSE(dlg->itemOf(row(i))->Active()) << i;
    // Inverting needs a mixed state to show anything: off, on, off becomes on, off, on.
    row(1)->setCheckState(0, Qt::Checked);
    dlg->acSelInvert->trigger();
    EXPECT_TRUE(dlg->itemOf(row(0))->Active());
    EXPECT_FALSE(dlg->itemOf(row(1))->Active());
    EXPECT_TRUE(dlg->itemOf(row(2))->Active());

    // OK hands the rows over in order; the unticked fonts folder row stays, inactive.
    row(0)->setCheckState(0, Qt::Unchecked);
    MsgRecorder msgs;
    dlg->btnOK->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(msgs.boxes.isEmpty());
    TFontDirList out;
    // The list starts with an entry of its own, to show that FillFontList() replaces the content.
    // Appending would give 4 entries instead of 3.
    out.push_back(makeItem("/old", false, false));
    dlg->FillFontList(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]->Directory(), fontsDir);
    EXPECT_TRUE(out[0]->WinFontDir());
    EXPECT_FALSE(out[0]->Active());
    EXPECT_EQ(out[1]->Directory(), root + "/A");
    EXPECT_FALSE(out[1]->Active());
    EXPECT_EQ(out[2]->Directory(), root + "/B");
    EXPECT_TRUE(out[2]->SubDirs());
    // The items handed over hold folder settings and no font files, so a folder's files have to be
    // read again afterwards.
    EXPECT_TRUE(out[0]->Files().empty());
}

TEST_F(FontDirsDlgTest, OkWithAnUnsavedNewFolder) {
    MsgRecorder msgs;
    typeFolder(root + "/C");
    // The no refers to saving the typed folder, not to closing, so OK still closes the dialog as
    // accepted.
    msgs.answers = {false};
    dlg->btnOK->click();
    EXPECT_EQ(msgs.texts(),
              QStringList{
                  QString("Möchten Sie den geänderten Ordner \"%1\" speichern?").arg(root + "/C")});
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(rows(), 3); // closed without it
}

TEST_F(FontDirsDlgTest, OkSavesAnAcceptedEditAndStaysOpenOnAFailedOne) {
    MsgRecorder msgs;
    typeFolder(root + "/nicht-da");
    msgs.answers = {true};
    dlg->btnOK->click();
    // The question and the error. A yes that cannot be carried out keeps the dialog open, so the
    // typed text is not lost.
    ASSERT_EQ(msgs.boxes.size(), 2);
    EXPECT_EQ(msgs.boxes[1].text, "Bitte geben Sie einen existierenden Ordner an!");
    EXPECT_TRUE(dlg->isVisible());

    // The failed save left the edit area in the new state. The corrected folder therefore becomes
    // a fourth row and does not overwrite one of the three.
    typeFolder(root + "/C");
    msgs.answers = {true};
    dlg->btnOK->click();
    EXPECT_FALSE(dlg->isVisible());
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(row(3)->text(0), root + "/C");
}

TEST_F(FontDirsDlgTest, CancelAsksOnlyAfterChanges) {
    {
        // The block ends this recorder, and with it its hook, before the second recorder sets its
        // own.
        MsgRecorder msgs;
        dlg->btnCancel->click();
        EXPECT_TRUE(msgs.boxes.isEmpty());
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
    }
    // The same dialog is shown again with its rows as they were, so the tick in the next line is
    // the first change to the list.
    dlg->show();
    row(2)->setCheckState(0, Qt::Checked);
    MsgRecorder msgs;
    msgs.answers = {false};
    dlg->reject(); // Escape and the window's close box end here too
    EXPECT_EQ(msgs.texts(), QStringList{"Änderungen verwerfen und Fenster schließen?"});
    EXPECT_TRUE(dlg->isVisible());
    msgs.answers = {true};
    dlg->btnCancel->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(FontDirsDlgTest, UnsavedTypingCountsAsAChangeForCancel) {
    typeFolder(root + "/C");
    MsgRecorder msgs;
    msgs.answers = {true};
    dlg->btnCancel->click();
    // A single question: on Cancel the typed folder is not offered for saving first, it is covered
    // by the question about discarding.
    EXPECT_EQ(msgs.texts(), QStringList{"Änderungen verwerfen und Fenster schließen?"});
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(FontDirsDlgTest, FolderButtonReplacesTheText) {
    QString startedAt;
    // Takes the place of the folder chooser, which would otherwise wait for a user. It receives
    // the current text as its starting folder, and an empty result means cancelled and leaves the
    // text alone.
    dlg->chooseFolder = [&](QWidget*, const QString& start) {
        startedAt = start;
        return root + "/C";
    };
    typeFolder(root + "/A");
    dlg->btnFolderDlg->click();
    EXPECT_EQ(startedAt, root + "/A");
    EXPECT_EQ(dlg->eFontDir->text(), root + "/C");
    dlg->chooseFolder = [](QWidget*, const QString&) { return QString(); }; // cancelled
    dlg->btnFolderDlg->click();
    EXPECT_EQ(dlg->eFontDir->text(), root + "/C");
}

// --- folder search ---------------------------------------------------------------------------

namespace {

// A tree with font folders, a link loop and a link to a font folder.
QString makeSearchTree() {
    // The folders holding fonts are .hidden, a, a/b, d and f/g/h, and a full search should report
    // just these. Extensions match in either letter case, f and f/g hold no font directly, and the
    // trash folder is left out although it contains a .ttf file.
    const QString t = gmtest::makeTempDir("search");
    touch(t + "/a/x.ttf");
    touch(t + "/a/y.TTF");
    touch(t + "/a/b/z.OTF");
    touch(t + "/c/readme.txt");
    // A font extension in the middle of the name is not enough: the mask has to match up to the
    // end.
    touch(t + "/c/font.ttf.bak");
    touch(t + "/d/t1.pfb");
    touch(t + "/.hidden/h.otc");
    touch(t + "/f/g/h/deep.ttc");
    touch(t + "/.Trash-1000/files/gone.ttf");
    QDir().mkpath(t + "/e");
    // The link leads back to the top of the tree. A search that followed it blindly would go round
    // and round through e/loop/e/loop.
    QFile::link(t, t + "/e/loop");
    // A second path to the same fonts. The expected lists name a and not alink, so one folder does
    // not turn into two rows.
    QFile::link(t + "/a", t + "/alink");
    return t;
}

} // namespace

TEST_F(FontDirsDlgTest, SearchAddsEachFontFolderOnce) {
    const QString t = makeSearchTree();
    // One of them is in the list already.
    dlg->btnAdd->click();
    settle();
    typeFolder(t + "/d");
    ASSERT_TRUE(dlg->ListViewEdit->Post());
    // Counted after d has been added by hand, so before is 4 and the rows from there on come from
    // the search alone.
    const int before = rows();
    MsgRecorder msgs;
    bool asked = false;
    // Stands in for the search dialog: it fills in the folder and the option, and true means
    // confirmed.
    dlg->askSearchFolder = [&](QWidget*, QString& folder, bool& recursive) {
        asked = true;
        folder = t;
        recursive = true;
        return true;
    };
    dlg->acSearch->trigger();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(msgs.boxes.isEmpty()) << msgs.texts().join('|').toStdString();
    QStringList added;
    // Each found folder gets a row without subfolders, because its subfolders with fonts get rows
    // of their own. With subfolders switched on, the row for a would cover a/b a second time.
    for (int i = before; i < rows(); ++i) {
        added << row(i)->text(0);
        EXPECT_EQ(row(i)->checkState(0), Qt::Checked);
        EXPECT_EQ(row(i)->text(1), "Nein");
        EXPECT_FALSE(dlg->itemOf(row(i))->SubDirs());
        EXPECT_TRUE(dlg->itemOf(row(i))->Active());
    }
    // The rows keep the order of the search, a parent before its subfolders. d is absent because
    // it was listed already.
    EXPECT_EQ(added, (QStringList{t + "/.hidden", t + "/a", t + "/a/b", t + "/f/g/h"}));
    EXPECT_EQ(dlg->ProgressDlg1->prForm(), nullptr); // closed
    EXPECT_FALSE(dlg->ProgressDlg1->Visible());

    // A second search finds nothing new.
    dlg->acSearch->trigger();
    // The four folders added before now count as listed, so the total stays at 4 + 4 = 8.
    EXPECT_EQ(rows(), before + 4);
    EXPECT_FALSE(dlg->ListViewEdit->Changed());
}

TEST_F(FontDirsDlgTest, SearchSkipsFoldersThatAListedFolderWithSubFoldersCovers) {
    const QString t = makeSearchTree();
    // A row covers what lies below it only if it is active and includes subfolders. With /a listed
    // that way, a/b is left out; if either setting is off, a/b gets its own row. /a itself is not
    // added again in any of the three cases, since it is in the list even when inactive.
    struct Case {
        const char* listed; // a row added before the search
        bool subDirs, active;
        QStringList added;
    } cases[] = {
        {"/a", true, true, {"/.hidden", "/d", "/f/g/h"}}, // a/b lies inside /a
        {"/a", false, true, {"/.hidden", "/a/b", "/d", "/f/g/h"}},
        {"/a", true, false, {"/.hidden", "/a/b", "/d", "/f/g/h"}}, // not read: covers nothing
        {"/f", true, true, {"/.hidden", "/a", "/a/b", "/d"}},
        {"", true, true, {}}, // the search folder itself
    };
    for (const Case& c : cases) {
        // A fresh dialog for each case, since rows left over from the case before would cover or
        // duplicate folders.
        dlg = std::make_unique<TFontDirsDlg>();
        // This local list hides the fixture's rows(), which is why the loop further down asks the
        // tree widget for its count.
        TFontDirList rows;
        rows.push_back(makeItem(t + QLatin1String(c.listed), c.subDirs, c.active));
        dlg->LoadRows(rows);
        MsgRecorder msgs;
        const int before = dlg->lvFontDirs->topLevelItemCount();
        dlg->SearchFontFolders(t, true);
        QStringList added;
        // Cutting off the temporary root leaves "/a/b" and the like, to compare with the short
        // paths in the table.
        for (int i = before; i < dlg->lvFontDirs->topLevelItemCount(); ++i)
            added << dlg->lvFontDirs->topLevelItem(i)->text(0).mid(t.size());
        EXPECT_EQ(added, c.added) << c.listed << " " << c.subDirs << c.active;
        EXPECT_TRUE(msgs.boxes.isEmpty());
    }
}

TEST_F(FontDirsDlgTest, SearchSettlesAnUnsavedEntryBeforeItStarts) {
    const QString t = gmtest::makeTempDir("settle");
    touch(t + "/s/x.ttf");
    // Both answers have to let the search run; they differ only in whether C ends up in the list.
    for (const bool save : {true, false}) {
        dlg = std::make_unique<TFontDirsDlg>();
        dlg->LoadRows(list);
        dlg->show();
        settle();
        typeFolder(root + "/C"); // unsaved, in the new state
        ASSERT_TRUE(dlg->ListViewEdit->Changed());
        QStringList questions;
        bool askedDuringSearch = false;
        Msg::setHook([&](Msg::Kind kind, const QString& text) {
            questions << text;
            // An open progress form means that the search is under way. The question must come
            // earlier, because the rows the search adds would meet an edit area that is still
            // unsaved.
            askedDuringSearch = askedDuringSearch || dlg->ProgressDlg1->prForm() != nullptr;
            return kind == Msg::Kind::Confirmation && save;
        });
        dlg->askSearchFolder = [&](QWidget*, QString& folder, bool& recursive) {
            folder = t;
            recursive = true;
            return true;
        };
        dlg->acSearch->trigger();
        // The hook refers to variables of this loop pass, so it must be gone before they are.
        Msg::setHook({});
        EXPECT_EQ(
            questions,
            QStringList{
                QString("Möchten Sie den geänderten Ordner \"%1\" speichern?").arg(root + "/C")});
        EXPECT_FALSE(askedDuringSearch);
        QStringList texts;
        for (int i = 0; i < dlg->lvFontDirs->topLevelItemCount(); ++i)
            texts << dlg->lvFontDirs->topLevelItem(i)->text(0);
        EXPECT_EQ(texts.contains(root + "/C"), save);
        EXPECT_TRUE(texts.contains(t + "/s"));
        // Holds for both answers: a declined entry is dropped, not kept for later.
        EXPECT_FALSE(dlg->ListViewEdit->Changed());
    }
}

TEST_F(FontDirsDlgTest, FoldersWhoseNamesAreNotUtf8AreNamedAfterTheSearch) {
    const QString t = gmtest::makeTempDir("bytes");
    // The single byte E9 at the end is not valid UTF-8, and a QString could not carry it unchanged
    // to the file system. The folder and its file are therefore made from raw bytes with mkdir()
    // and fopen() instead of QDir and touch().
    const QByteArray bad = QFile::encodeName(t) + "/caf\xe9";
    ASSERT_EQ(::mkdir(bad.constData(), 0755), 0);
    FILE* f = std::fopen((bad + "/x.ttf").constData(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    touch(t + "/gut/y.otf");
    MsgRecorder msgs;
    bool boxDuringSearch = false;
    // Replaces the recorder's own hook, to note as well whether a box appears while the progress
    // form is open. msgs still holds the boxes, and its destructor takes this hook away.
    Msg::setHook([&](Msg::Kind kind, const QString& text) {
        msgs.boxes.push_back({kind, text});
        boxDuringSearch = boxDuringSearch || dlg->ProgressDlg1->prForm() != nullptr;
        return false;
    });
    // The result counts the folders added: gut is 1, and the folder with the unreadable name is
    // reported instead of counted.
    EXPECT_EQ(dlg->SearchFontFolders(t, true), 1);
    EXPECT_FALSE(boxDuringSearch);
    ASSERT_EQ(msgs.boxes.size(), 1);
    EXPECT_EQ(msgs.boxes[0].kind, Msg::Kind::Warning);
    // The offending byte is written as the four characters \xE9, so the user can recognise a
    // folder whose name cannot be shown as text.
    EXPECT_EQ(msgs.boxes[0].text,
              "Die folgenden Ordner enthalten Schriften, wurden aber nicht in die Liste "
              "aufgenommen, da ihr Name kein gültiges UTF-8 ist:\n" +
                  t + "/caf\\xE9");
    EXPECT_EQ(row(rows() - 1)->text(0), t + "/gut");
    ::unlink((bad + "/x.ttf").constData());
    ::rmdir(bad.constData());
}

TEST_F(FontDirsDlgTest, SearchWithoutSubfoldersLooksAtTheFolderAlone) {
    const QString t = makeSearchTree();
    // The top folder has no font file of its own, so the result is 0 although fonts lie below it.
    // In the next call a counts for itself and a/b is not looked at.
    EXPECT_EQ(dlg->SearchFontFolders(t, false), 0);
    EXPECT_EQ(dlg->SearchFontFolders(t + "/a", false), 1);
    EXPECT_EQ(row(rows() - 1)->text(0), t + "/a");
}

TEST_F(FontDirsDlgTest, CancelledSearchKeepsTheFoldersFoundSoFar) {
    const QString t = gmtest::makeTempDir("cancel");
    // The numbers are padded to two digits, f00 to f29, so sorting by name gives the same order as
    // counting. The check for f00 as the first row needs this.
    for (int i = 0; i < 30; ++i)
        touch(t + QString("/f%1/x.ttf").arg(i, 2, 10, QChar('0')));
    dlg->SearchPumpInterval = 0; // serve events at every folder
    const int before = rows();
    MsgRecorder msgs;
    bool sawTitle = false;
    QTimer clicker;
    // With interval 0 the timer fires whenever events are served, and during the search that is at
    // every folder.
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        TProgressForm* form = dlg->ProgressDlg1->prForm();
        // Waits until the form is up and two folders have been added. As events are served at
        // every folder, the abort falls right after the second one, which makes the exact count
        // below possible.
        if (!form || rows() < before + 2)
            return;
        sawTitle =
            form->lTitle->text() == "Ordner werden gesucht. Bitte warten..." && form->isVisible();
        // Stopped before the click, so the timer cannot press the button again while the question
        // is being handled.
        clicker.stop();
        msgs.answers = {true};
        form->btnAbort->click();
    });
    clicker.start();
    dlg->SearchFontFolders(t, true);
    EXPECT_TRUE(sawTitle);
    EXPECT_EQ(msgs.texts(), QStringList{"Wirklich abbrechen?"});
    // The rows are added while the search runs, not collected for its end. That is why the two
    // found so far survive the abort.
    EXPECT_EQ(rows(), before + 2);
    EXPECT_EQ(row(before)->text(0), t + "/f00");
    EXPECT_EQ(dlg->ProgressDlg1->prForm(), nullptr);
}

TEST_F(FontDirsDlgTest, AnsweringNoLetsTheSearchGoOn) {
    const QString t = gmtest::makeTempDir("goon");
    for (int i = 0; i < 10; ++i)
        touch(t + QString("/f%1/x.otf").arg(i));
    dlg->SearchPumpInterval = 0;
    const int before = rows();
    MsgRecorder msgs;
    // Fires the first time events are served, which is inside the search. If no form were open at
    // that moment nothing would be clicked, and the check for the question would fail.
    QTimer::singleShot(0, [&] {
        if (TProgressForm* form = dlg->ProgressDlg1->prForm()) {
            msgs.answers = {false};
            form->btnAbort->click();
        }
    });
    dlg->SearchFontFolders(t, true);
    EXPECT_EQ(msgs.texts(), QStringList{"Wirklich abbrechen?"});
    // All ten folders are there, so the question only interrupted the search and no folder was
    // lost over it.
    EXPECT_EQ(rows(), before + 10);
}

TEST(FontFolderFinder, KeepsOutOfSkippedDevicesAndRoots) {
    const QString t = makeSearchTree();
    struct stat st {};
    // Reads the device number of the tree itself, to put exactly that device on the skip list.
    ASSERT_EQ(::stat(QFile::encodeName(t + "/a").constData(), &st), 0);
    TFontFolderFinder finder;
    finder.setMasks("*.ttf;*.ttc;*.otf;*.pfm;*.pfb;*.otc");
    QStringList found;
    finder.OnFontFolder = [&](const QString& f) { found << f; };
    // The folder's own device is searched even when it is listed as skipped.
    finder.setSkippedDevices({st.st_dev});
    // Takes f and everything below it out of the search, so f/g/h with its deep.ttc is missing
    // from the result.
    finder.setSkippedRoots({t + "/f"});
    finder.Execute(t, true);
    // d appears here, unlike in the dialog test, because the finder knows nothing of folders that
    // are already listed.
    EXPECT_EQ(found, (QStringList{t + "/.hidden", t + "/a", t + "/a/b", t + "/d"}));
    // Starting inside a skipped root searches it.
    found.clear();
    // A new finder, so that neither the masks nor the skipped device of the first one play a part.
    TFontFolderFinder inside;
    inside.setMasks("*.ttc");
    inside.setSkippedRoots({t + "/f"});
    inside.OnFontFolder = [&](const QString& f) { found << f; };
    inside.Execute(t + "/f", true);
    EXPECT_EQ(found, QStringList{t + "/f/g/h"});
    // Letter case is ignored, but the mask has to cover the whole name: ".ttc.txt" contains the
    // extension and still does not match.
    EXPECT_TRUE(inside.matches("A.TTC"));
    EXPECT_FALSE(inside.matches(".ttc.txt"));
}

TEST(FontFolderFinder, DoesNotEnterProc) {
    if (!QFileInfo("/proc/self").isDir())
        GTEST_SKIP() << "no /proc";
    const QString t = gmtest::makeTempDir("proclink");
    // The link offers a way into /proc from an ordinary folder, so keeping out must work for a
    // link target as well as for a path that starts with /proc.
    QFile::link("/proc", t + "/proclink");
    touch(t + "/x.ttf");
    TFontFolderFinder finder;
    finder.setMasks("*.ttf");
    QStringList entered;
    // Records the folders the finder goes into, whether or not they hold fonts. Looking at found
    // fonts alone would not show a visit to /proc.
    finder.OnNewFolder = [&](const QString& f) { entered << f; };
    finder.Execute(t, true);
    EXPECT_EQ(entered, QStringList{t});
}

// --- search dialog ----------------------------------------------------------------------------

TEST(FontSearchDlg, DefaultsAndRefusesAMissingFolder) {
    // Without stored values the dialog falls back to the home folder with subfolders on. A folder
    // remembered from another test would spoil the two checks.
    gmtest::resetSettings();
    TPBPathList paths;
    paths.SetSubDirDocSettings("Tavelin/Glyphmoor");
    paths.LoadFromReg("Software/Tavelin/Glyphmoor");
    TFontSearchDlg dlg(nullptr, &paths);
    EXPECT_EQ(dlg.windowTitle(), "Schriften suchen");
    EXPECT_EQ(dlg.Folder(), QDir::homePath());
    EXPECT_TRUE(dlg.Recursive());
    dlg.show();
    MsgRecorder msgs;
    const QString missing = gmtest::tempRoot() + "/gibt-es-nicht";
    dlg.cbFolder->setEditText(missing);
    dlg.btnOK->click();
    EXPECT_EQ(msgs.texts(), QStringList{QString("Der angegebene Ordner \"%1\" ist ungültig. Bitte "
                                                "geben Sie einen gültigen Ordner an.")
                                            .arg(missing)});
    // A refused folder leaves the dialog open, and the rest of the test goes on with the same
    // dialog.
    EXPECT_TRUE(dlg.isVisible());

    const QString folder = gmtest::makeTempDir("searchhere");
    dlg.chooseFolder = [&](QWidget*, const QString&) { return folder; };
    dlg.btnFolderDlg->click();
    dlg.cbRecursive->setChecked(false);
    dlg.btnOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Stored for the next search.
    TFontSearchDlg again(nullptr, &paths);
    // The second dialog shares nothing with the first but paths and the stored settings, so the
    // values must have been written when OK was accepted.
    EXPECT_EQ(again.Folder(), folder);
    EXPECT_FALSE(again.Recursive());
}

// --- the command around the dialog ------------------------------------------------------------

namespace {

// Runs f on the font folders dialog once it is up (it runs modally inside the command).
void whenDialogUp(std::function<void(TFontDirsDlg&)> f) {
    // On the heap, because this function has returned long before the dialog appears. The handler
    // disposes of the timer itself.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        // The cast gives null while no modal window is up or a different one is, and the timer
        // then tries again 20 ms later.
        auto* dlg = qobject_cast<TFontDirsDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before f runs: f may wait with qWait(), which serves events, and the timer would
        // then start f a second time.
        timer->stop();
        timer->deleteLater();
        f(*dlg);
    });
    timer->start();
}

} // namespace

TEST(AddDirCommand, ConfirmedDialogReplacesAndStoresTheFolders) {
    gmtest::resetSettings();
    TPBPathList paths;
    paths.SetSubDirDocSettings("Tavelin/Glyphmoor");
    paths.LoadFromReg("Software/Tavelin/Glyphmoor");
    const QString root = gmtest::makeTempDir("command");
    for (const char* sub : {"A", "B", "C", "D", "E"})
        QDir().mkpath(root + "/" + sub);
    {
        // Five stored sections before; afterwards three, with 3 and 4 left in the file.
        TZvIni ini(paths.IniName());
        TFontDirList five;
        for (const char* sub : {"A", "B", "C", "D", "E"})
            five.push_back(makeItem(root + "/" + sub, false, true));
        SaveFontDirList(five, ini);
        ASSERT_TRUE(ini.Save());
    }
    TFontListPanel panel;
    // The panel gets the same five folders as the settings file, but as items of its own.
    for (const char* sub : {"A", "B", "C", "D", "E"})
        panel.FontDirList().push_back(makeItem(root + "/" + sub, false, true));
    // Kept for comparison and not to be read through later, since the command replaces the items
    // in the list.
    const TFontDirItem* oldFirst = panel.FontDirList()[0].get();

    MsgRecorder msgs;
    whenDialogUp([&](TFontDirsDlg& dlg) {
        // One answer for each of the two deletions. OK asks nothing, as no edit is left unsaved,
        // so two boxes are expected in all.
        msgs.answers = {true, true};
        dlg.lvFontDirs->setCurrentItem(dlg.lvFontDirs->topLevelItem(4));
        // Longer than the 100 ms timer, so the edit area has caught up with the selection before
        // the button is clicked.
        QTest::qWait(130);
        dlg.btnDel->click();
        QTest::qWait(130);
        // Deleting E at index 4 has selected D at index 3, so the second click removes D and
        // leaves A, B and C.
        dlg.btnDel->click();
        dlg.lvFontDirs->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dlg.btnOK->click();
    });
    EXPECT_TRUE(acAddDirExecute(nullptr, panel, paths));
    EXPECT_EQ(msgs.boxes.size(), 2) << msgs.texts().join('|').toStdString();
    ASSERT_EQ(panel.FontDirList().size(), 3u);
    // A different item for the same folder: the list is filled with new items from the dialog, so
    // pointers to the old ones must not be kept across the command.
    EXPECT_NE(panel.FontDirList()[0].get(), oldFirst);
    EXPECT_FALSE(panel.FontDirList()[0]->Active());
    EXPECT_EQ(panel.FontDirList()[2]->Directory(), root + "/C");
    // Ends the panel's font search, should one be running after the new folders were taken over.
    panel.TerminateFontSearchThread(false);

    TZvIni ini(paths.IniName());
    // Count decides how many sections are valid. It drops from 5 to 3, while the section with
    // index 4 still names E, so a reader must go by Count and not by which sections exist.
    EXPECT_EQ(ini.ReadInteger("FontDirs", "Count", 0), 3);
    EXPECT_EQ(ini.ReadString("FontDirs0", "Directory", ""), root + "/A");
    EXPECT_EQ(ini.ReadString("FontDirs0", "Active", ""), "0");
    EXPECT_EQ(ini.ReadString("FontDirs2", "Directory", ""), root + "/C");
    EXPECT_EQ(ini.ReadString("FontDirs4", "Directory", ""), root + "/E");
}

TEST(AddDirCommand, CancelledDialogChangesNothing) {
    TPBPathList paths;
    paths.SetSubDirDocSettings("Tavelin/Glyphmoor");
    paths.LoadFromReg("Software/Tavelin/Glyphmoor");
    TFontListPanel panel;
    panel.FontDirList().push_back(makeItem(gmtest::makeTempDir("keep"), false, true));
    // After Cancel the very same item must still be in the list; comparing the folder alone would
    // not notice an equal replacement.
    const TFontDirItem* before = panel.FontDirList()[0].get();
    whenDialogUp([](TFontDirsDlg& dlg) { dlg.btnCancel->click(); });
    EXPECT_FALSE(acAddDirExecute(nullptr, panel, paths));
    ASSERT_EQ(panel.FontDirList().size(), 1u);
    EXPECT_EQ(panel.FontDirList()[0].get(), before);
    // Unchanged folders need no new reading of fonts, so a cancelled dialog must not start one.
    EXPECT_FALSE(panel.isScanning());
}

TEST_F(FontDirsDlgTest, DroppedFilesAndFoldersBecomeFolderRows) {
    MsgRecorder boxes;
    QFile file(root + "/C/Schrift.ttf");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QDir().mkpath(root + "/D");
    QMimeData data;
    // A file (its folder is added), a new folder, a listed folder and the file's folder again
    // (neither twice).
    data.setUrls({QUrl::fromLocalFile(root + "/C/Schrift.ttf"), QUrl::fromLocalFile(root + "/D"),
                  QUrl::fromLocalFile(root + "/A"), QUrl::fromLocalFile(root + "/C")});
    // The events are sent by hand, so the drag that comes before a real drop has to be sent too.
    // An accepted enter event is what allows a drop in Qt.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Four dropped entries make two new rows: the file gives C, D is new, A is listed already and
    // C has just been added. 3 + 2 = 5.
    ASSERT_EQ(rows(), 5);
    EXPECT_EQ(row(3)->text(0), root + "/C");
    EXPECT_EQ(row(4)->text(0), root + "/D");
    // Dropped folders include their subfolders, unlike the rows a search adds.
    for (int i : {3, 4}) {
        EXPECT_EQ(row(i)->checkState(0), Qt::Checked);
        EXPECT_TRUE(dlg->itemOf(row(i))->SubDirs());
    }
    // Passed as raw bytes, because the lone byte E9 is not valid UTF-8. Nothing is added, and a
    // message names the reason instead of the entry vanishing silently.
    EXPECT_EQ(dlg->addDroppedFolders({QFile::encodeName(root) + "/caf\xe9"}), 0);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_TRUE(boxes.boxes.back().text.contains(QStringLiteral("kein gültiges UTF-8")));
    EXPECT_EQ(rows(), 5);
}
