/*
 * Keeps an edit area in step with the selection of a tree list, leaving loading, saving and
 * deleting to callbacks. A selection change goes through onSelectionChanged() to SelectItem(),
 * which first saves pending edits and then starts a short timer. Only when the timer fires is the
 * row loaded, or the new-entry state entered. FLastSelected and FLastSelection hold the rows the
 * edit area belongs to, and Post() writes to them or, if there are none, adds a row.
 */
#include "catalogueui/ListViewEdit.h"

#include <QCoreApplication>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

TListViewEdit::TListViewEdit(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("ListViewEdit"));
    NewOrSelTimer = new QTimer(this);
    NewOrSelTimer->setObjectName(QStringLiteral("NewOrSelTimer"));
    NewOrSelTimer->setSingleShot(true);
    // Each selection change restarts the 100 ms, so running through the list with the arrow keys
    // loads only the row where it stops.
    NewOrSelTimer->setInterval(100);
    connect(NewOrSelTimer, &QTimer::timeout, this, &TListViewEdit::onTimer);
}

TListViewEdit::~TListViewEdit() = default;

void TListViewEdit::SetListView(QTreeWidget* listView) {
    if (FListView)
        disconnect(FListView, nullptr, this, nullptr);
    FListView = listView;
    FKnownSelection.clear();
    if (listView) {
        connect(listView, &QTreeWidget::itemSelectionChanged, this,
                &TListViewEdit::onSelectionChanged);
        // Rows already selected count as known, so the next change reports only what differs from
        // them.
        FKnownSelection = listView->selectedItems();
    }
}

QTreeWidget* TListViewEdit::ListView() const {
    return FListView.data();
}

bool TListViewEdit::TimerPending() const {
    return NewOrSelTimer->isActive();
}

QList<TListViewEdit::TRow*> TListViewEdit::selectedRows() const {
    // In the deselect phase the list already has its new selection, but callers must see none
    // until the new rows are reported.
    if (!FListView || FDeselectPhase)
        return {};
    return FListView->selectedItems();
}

TListViewEdit::TRow* TListViewEdit::selectedRow() const {
    const QList<TRow*> rows = selectedRows();
    return rows.isEmpty() ? nullptr : rows.first();
}

void TListViewEdit::enablePost(bool on) {
    if (OnEnablePost)
        OnEnablePost(this, on);
}
void TListViewEdit::enableCancel(bool on) {
    if (OnEnableCancel)
        OnEnableCancel(this, on);
}
void TListViewEdit::enableDelete(bool on) {
    if (OnEnableDelete)
        OnEnableDelete(this, on);
}

// Qt reports only that the selection changed, so the old and new lists are compared: first rows
// that left, then rows that came. Going from A to B gives SelectItem(A, false), which saves A's
// edits and may arm the new-entry timer, then SelectItem(B, true), which replaces that with
// loading B.
void TListViewEdit::onSelectionChanged() {
    if (!FListView)
        return;
    const QList<TRow*> now = FListView->selectedItems();
    const QList<TRow*> before = FKnownSelection;
    FKnownSelection = now;
    FDeselectPhase = true;
    for (TRow* row : before) {
        if (!now.contains(row))
            SelectItem(row, false);
    }
    FDeselectPhase = false;
    for (TRow* row : now) {
        if (!before.contains(row))
            SelectItem(row, true);
    }
}

void TListViewEdit::SelectItem(TRow* row, bool selected) {
    if (!FEnabled || QCoreApplication::closingDown())
        return;
    NewOrSelTimer->stop();
    if (FError) {
        // The edit area keeps the values that failed to be saved.
        if (selected)
            FError = false;
        return;
    }
    // Must come before FLastSelected and FLastSelection change, because Post() saves to the rows
    // they name.
    if (!PostAskIfChanged(row)) {
        FError = true;
        FErrorItem = row;
        return;
    }
    TRow* target = (selected && row) ? row : selectedRow();
    if (target) {
        // A row that is already the target is not loaded again, unless Cancel() asks for it
        // through FAlwaysSelect to restore the old values.
        if (target != FTimerSelItem || FAlwaysSelect) {
            FIsNew = false;
            FTimerSelItem = target;
            NewOrSelTimer->start();
        }
    } else if (OnNew) {
        FIsNew = true;
        FTimerSelItem = nullptr;
        NewOrSelTimer->start();
    }
    FLastSelected = selected ? row : nullptr;
    FLastSelection = selectedRows();
    FChanged = false;
}

void TListViewEdit::onTimer() {
    NewOrSelTimer->stop();
    if (FIsNew) {
        // A row may be selected after all when the timer fires, for instance if one of several
        // selected rows was deselected. The new-entry state is then dropped.
        if (selectedRow())
            return;
        FAllowSetChanged = false;
        if (OnNew)
            OnNew(this, FNewCalledByUser);
        FAllowSetChanged = true;
        enablePost(true);
        enableCancel(false);
        enableDelete(false);
    } else {
        // Filling the edit area makes its controls report changes. SetChanged() ignores them until
        // the flag is set again, so loading a row does not count as an edit.
        FAllowSetChanged = false;
        if (OnSelectItem && FTimerSelItem)
            OnSelectItem(this, FTimerSelItem);
        FAllowSetChanged = true;
        enablePost(false);
        enableCancel(false);
        enableDelete(true);
    }
}

void TListViewEdit::New() {
    FNewCalledByUser = true;
    if (FListView && !FListView->selectedItems().isEmpty()) {
        FListView->clearSelection();
        FListView->setCurrentItem(nullptr);
    } else {
        SelectItem(nullptr, false);
    }
    FNewCalledByUser = false;
}

bool TListViewEdit::Post() {
    bool doIt = true;
    // Without a check callback doIt stays true. A refusal returns before FChanged is cleared, so
    // the edits stay pending.
    if (OnPostCheck)
        OnPostCheck(this, FLastSelected, doIt);
    if (!doIt)
        return false;
    FChangedAnyTime = true;
    // Cleared before the new row is selected below; otherwise that selection change would try to
    // save the same edits again.
    FChanged = false;
    if (!FLastSelected) {
        if (!FListView)
            return false;
        auto* row = new QTreeWidgetItem(FListView.data()); // owned by the list
        if (NewRowsCheckable) {
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, Qt::Unchecked);
        }
        if (OnPost)
            OnPost(this, row);
        if (OnPostMulti)
            OnPostMulti(this, {row});
        // When the save comes from a selection change, the user is already on the way to another
        // row, so the new one is not selected.
        if (!FPostFromAsk) {
            FListView->setCurrentItem(row);
            row->setSelected(true);
            FListView->setFocus();
            FListView->scrollToItem(row);
        }
    } else {
        TRow* first = FLastSelection.isEmpty() ? FLastSelected : FLastSelection.first();
        if (OnPost)
            OnPost(this, first);
        if (OnPostMulti)
            OnPostMulti(this, FLastSelection.isEmpty() ? QList<TRow*>{first} : FLastSelection);
    }
    enablePost(false);
    enableCancel(false);
    enableDelete(selectedRow() != nullptr);
    return true;
}

void TListViewEdit::Cancel() {
    // Cleared first so that SelectItem() does not save the very edits being dropped.
    FChanged = false;
    TRow* row = selectedRow();
    FAlwaysSelect = true;
    SelectItem(row, row != nullptr);
    FAlwaysSelect = false;
    if (OnCancel)
        OnCancel(this, row);
}

// Clears every stored pointer to a row that is about to be deleted.
void TListViewEdit::forget(TRow* row) {
    if (FTimerSelItem == row)
        FTimerSelItem = nullptr;
    if (FLastSelected == row)
        FLastSelected = nullptr;
    if (FErrorItem == row)
        FErrorItem = nullptr;
    FLastSelection.removeAll(row);
    FKnownSelection.removeAll(row);
}

void TListViewEdit::Delete() {
    if (!FListView)
        return;
    TRow* row = selectedRow();
    if (!row)
        return;
    bool doIt = true;
    if (OnDeleteQuery)
        OnDeleteQuery(this, row, doIt);
    if (!doIt)
        return;
    FChanged = false;
    if (OnDelete)
        OnDelete(this, row);
    // The index is needed after the row is gone, to pick its neighbour.
    const int index = FListView->indexOfTopLevelItem(row);
    forget(row);
    NewOrSelTimer->stop();
    {
        // Removing the row may report a selection change; the row is gone from our records.
        std::unique_ptr<QTreeWidgetItem> removed(FListView->takeTopLevelItem(index));
    }
    FKnownSelection = FListView->selectedItems();
    const int count = FListView->topLevelItemCount();
    if (count > 0) {
        // The row that moved up takes the place, or the last one if the end was deleted. With 3
        // rows, deleting index 0 selects the new index 0, deleting index 2 selects index 1.
        TRow* next = FListView->topLevelItem(index < count ? index : count - 1);
        FListView->setCurrentItem(next);
        next->setSelected(true);
    } else {
        SelectItem(nullptr, false);
    }
    FChangedAnyTime = true;
}

void TListViewEdit::SetChanged(bool value) {
    if (!FAllowSetChanged)
        return;
    FChanged = value;
    if (value) {
        enablePost(true);
        enableCancel(selectedRow() != nullptr);
    }
}

// Returns true if the selection may move on: nothing was pending, the save worked, or saving was
// declined. Without OnPostQuery the edits are saved unasked.
bool TListViewEdit::PostAskIfChanged(TRow* row) {
    if (!FChanged || !FEnabled)
        return true;
    bool doIt = true;
    if (OnPostQuery)
        OnPostQuery(this, row, doIt);
    if (doIt) {
        FPostFromAsk = true;
        const bool ok = Post();
        FPostFromAsk = false;
        return ok;
    }
    if (OnCancel)
        OnCancel(this, row);
    return true;
}

// A negative index means no match. A match on the row itself is no duplicate: for the row at 3,
// index 3 gives true and 5 gives false.
bool TListViewEdit::IsUnique(int index, TRow* row) const {
    if (index < 0)
        return true;
    return row && FListView && FListView->indexOfTopLevelItem(row) == index;
}

// Call this before a possible change; CheckedChanged() compares with the state stored here. A
// partly checked box counts as unchecked in both.
void TListViewEdit::ItemWasChecked(TRow* row) {
    FCheckedOld = row && row->checkState(0) == Qt::Checked;
}

bool TListViewEdit::CheckedChanged(TRow* row) const {
    return row && (row->checkState(0) == Qt::Checked) != FCheckedOld;
}
