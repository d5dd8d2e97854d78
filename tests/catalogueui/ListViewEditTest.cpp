// The list edit component on a bare list: deferred loading, the new and row states, saving from
// the question, the failed save, and disabling.
#include "catalogueui/ListViewEdit.h"

#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The callbacks stand in for an editor: most of them write a word to `log`, so a test can check
// which ran and in what order. `valid` and `saveAnswer` decide how the check and the question end.
class ListViewEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.setColumnCount(1);
        list.setSelectionMode(QAbstractItemView::SingleSelection);
        for (const char* text : {"eins", "zwei", "drei"}) {
            // The constructor appends the row to the list, which then owns it.
            auto* row = new QTreeWidgetItem(&list, QStringList{QString::fromLatin1(text)});
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, Qt::Unchecked);
        }
        edit.SetListView(&list);
        edit.OnNew = [this](TListViewEdit*, bool) { log << "new"; };
        edit.OnSelectItem = [this](TListViewEdit*, QTreeWidgetItem* r) {
            log << "load " + r->text(0);
        };
        // Leaves no trace in the log, so a save stopped here shows as "ask" without a "post" after
        // it.
        edit.OnPostCheck = [this](TListViewEdit*, QTreeWidgetItem*, bool& doIt) { doIt = valid; };
        // Writes the edited text into the row it is given, be it a newly appended one or the
        // loaded one.
        edit.OnPost = [this](TListViewEdit*, QTreeWidgetItem* r) {
            r->setText(0, editText);
            log << "post " + editText;
        };
        edit.OnPostQuery = [this](TListViewEdit*, QTreeWidgetItem*, bool& doIt) {
            log << "ask";
            doIt = saveAnswer;
        };
        edit.OnCancel = [this](TListViewEdit*, QTreeWidgetItem*) { log << "cancel"; };
    }
    void select(int i) { list.setCurrentItem(list.topLevelItem(i)); }
    // Has to outlast the delay of the deferred load. qWait() keeps the event loop running, without
    // which the timer could not fire.
    static void settle() { QTest::qWait(140); }

    QTreeWidget list;
    TListViewEdit edit;
    QStringList log;
    QString editText = "neu";
    bool valid = true;
    bool saveAnswer = true;
};

} // namespace

TEST_F(ListViewEditTest, LoadsDeferredAndOnlyTheLastRow) {
    select(0);
    select(2);
    EXPECT_TRUE(edit.TimerPending());
    EXPECT_TRUE(log.isEmpty());
    // Both selections fell into one delay, so "zwei" and "eins" are never loaded: a single load
    // follows, for the row selected last.
    settle();
    EXPECT_EQ(log, QStringList{"load drei"});
    EXPECT_EQ(edit.LastSelected(), list.topLevelItem(2));
    edit.New();
    settle();
    EXPECT_EQ(log.last(), "new");
    EXPECT_EQ(edit.LastSelected(), nullptr);
}

TEST_F(ListViewEditTest, PostAppendsInTheNewStateAndChangesInTheRowState) {
    edit.New();
    settle();
    // Set after settle() on purpose: changes reported while the values are being filled in do not
    // count.
    edit.SetChanged(true);
    ASSERT_TRUE(edit.Post());
    ASSERT_EQ(list.topLevelItemCount(), 4);
    QTreeWidgetItem* added = list.topLevelItem(3);
    EXPECT_EQ(added->text(0), "neu");
    EXPECT_TRUE(added->isSelected());
    EXPECT_TRUE(added->flags() & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(edit.ChangedAnyTime());
    EXPECT_FALSE(edit.Changed());
    // The appended row is selected and loaded after the delay. From then on it is the row being
    // edited, so the next Post() changes it and the count stays at four.
    settle();
    EXPECT_EQ(edit.LastSelected(), added);

    editText = "geändert";
    edit.SetChanged(true);
    ASSERT_TRUE(edit.Post());
    EXPECT_EQ(list.topLevelItemCount(), 4);
    EXPECT_EQ(added->text(0), "geändert");

    valid = false;
    edit.SetChanged(true);
    // A refused check makes Post() return false and keeps the changed mark, so the edit can still
    // be saved or dropped.
    EXPECT_FALSE(edit.Post());
    EXPECT_TRUE(edit.Changed());
}

TEST_F(ListViewEditTest, LeavingAskedSaveAppendsWithoutSelecting) {
    edit.New();
    settle();
    edit.SetChanged(true);
    select(1);
    // Entry 0 is "new". Question and save run inside select() itself, before any waiting; just the
    // load of the target row is deferred.
    EXPECT_EQ(log.mid(1, 2), (QStringList{"ask", "post neu"}));
    EXPECT_EQ(list.topLevelItemCount(), 4);
    // The user is on the way to "zwei", so here the appended row must not take the selection,
    // unlike after a direct Post().
    EXPECT_FALSE(list.topLevelItem(3)->isSelected());
    EXPECT_TRUE(list.topLevelItem(1)->isSelected());
    settle();
    EXPECT_EQ(log.last(), "load zwei");
}

TEST_F(ListViewEditTest, AFailedSaveKeepsTheEditUntilTheNextSelection) {
    select(0);
    settle();
    log.clear();
    edit.SetChanged(true);
    valid = false;
    // The question is answered with yes, but the check refuses, so the log ends at "ask".
    select(1); // leaving "eins" fails
    EXPECT_EQ(log, QStringList{"ask"});
    EXPECT_TRUE(edit.Changed());
    settle();
    EXPECT_EQ(log, QStringList{"ask"}); // nothing loaded over the unsaved values
    // The list already stands on "zwei" while the edit still belongs to "eins".
    EXPECT_EQ(edit.LastSelected(), list.topLevelItem(0));
    // Discarding goes on normally.
    edit.Cancel();
    EXPECT_FALSE(edit.Changed());
    settle();
    EXPECT_EQ(log.last(), "load zwei");
}

TEST_F(ListViewEditTest, NoToTheQuestionDiscards) {
    select(0);
    settle();
    edit.SetChanged(true);
    saveAnswer = false;
    select(1);
    settle();
    // Entry 0 is "load eins". Answering no runs the cancel step before the new row is loaded, and
    // without a post the text of "eins" stays as it was.
    EXPECT_EQ(log.mid(1), (QStringList{"ask", "cancel", "load zwei"}));
    EXPECT_EQ(list.topLevelItem(0)->text(0), "eins");
}

TEST_F(ListViewEditTest, DisabledIgnoresSelectionAndNeverAsks) {
    edit.SetEnabled(false);
    select(1);
    EXPECT_FALSE(edit.TimerPending());
    edit.SetChanged(true);
    // True means that the caller may go on. While disabled it is the answer even after
    // SetChanged(true), and no question is logged.
    EXPECT_TRUE(edit.PostAskIfChanged(nullptr));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ListViewEditTest, ChangesWhileFillingDoNotCount) {
    edit.OnSelectItem = [this](TListViewEdit* s, QTreeWidgetItem*) {
        s->SetChanged(true); // what a text-change handler does when the row is loaded
        EXPECT_FALSE(s->AllowSetChanged());
    };
    select(2);
    settle();
    EXPECT_FALSE(edit.Changed());
}

TEST_F(ListViewEditTest, IsUniqueAndCheckedChanged) {
    QTreeWidgetItem* one = list.topLevelItem(1);
    // The first argument is the index where a value was found, -1 for nowhere; the second is the
    // row being edited, null for a new one. A hit is harmless just when it is the edited row
    // itself: index 1 is `one`, index 2 is another row.
    EXPECT_TRUE(edit.IsUnique(-1, nullptr));
    EXPECT_FALSE(edit.IsUnique(1, nullptr));
    EXPECT_TRUE(edit.IsUnique(1, one));
    EXPECT_FALSE(edit.IsUnique(2, one));
    // Remembers the check state of this moment. CheckedChanged() compares with it: still unchecked
    // gives false, checked afterwards gives true.
    edit.ItemWasChecked(one);
    EXPECT_FALSE(edit.CheckedChanged(one));
    one->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(edit.CheckedChanged(one));
}

TEST_F(ListViewEditTest, DeleteAsksAndSelectsTheNeighbour) {
    bool answer = false;
    int deleted = 0;
    edit.OnDeleteQuery = [&](TListViewEdit*, QTreeWidgetItem*, bool& doIt) { doIt = answer; };
    edit.OnDelete = [&](TListViewEdit*, QTreeWidgetItem*) { ++deleted; };
    // With no row selected this does nothing; the later count of one deletion includes this call.
    edit.Delete(); // nothing selected
    select(1);
    edit.Delete();
    EXPECT_EQ(list.topLevelItemCount(), 3);
    answer = true;
    edit.Delete();
    EXPECT_EQ(deleted, 1);
    ASSERT_EQ(list.topLevelItemCount(), 2);
    // With "zwei" gone, "drei" moves up from index 2 to 1. It gets the selection and is loaded
    // after the usual delay.
    EXPECT_TRUE(list.topLevelItem(1)->isSelected());
    settle();
    EXPECT_EQ(log.last(), "load drei");
}
