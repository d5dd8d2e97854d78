#pragma once
// TListViewEdit: the editing rules of a list with one edit area under it. The edit area serves
// both a new row (no row selected: "save" appends) and the selected row ("save" changes it);
// leaving a row with unsaved changes asks whether to save them, and a failed save keeps the
// values in the edit area. Loading the edit area after a selection change is deferred by a
// 100 ms one-shot timer, so quick selection changes load only the last row.
//
// The owner supplies the edit area through the events (fill it in OnNew / OnSelectItem, check it
// in OnPostCheck, store it in OnPost) and reports edits through SetChanged(true).
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class TListViewEdit : public QObject {
    Q_OBJECT
public:
    using TRow = QTreeWidgetItem;
    using TNotifyEvent = std::function<void(TListViewEdit* sender)>;
    using TNewEvent = std::function<void(TListViewEdit* sender, bool calledByUser)>;
    using TRowEvent = std::function<void(TListViewEdit* sender, TRow* row)>;
    using TRowsEvent = std::function<void(TListViewEdit* sender, const QList<TRow*>& rows)>;
    using TQueryEvent = std::function<void(TListViewEdit* sender, TRow* row, bool& doIt)>;
    using TEnableEvent = std::function<void(TListViewEdit* sender, bool enable)>;

    explicit TListViewEdit(QObject* owner = nullptr);
    ~TListViewEdit() override;

    // The list edited; its selection changes are forwarded to SelectItem. New rows appended by
    // Post get a check box when the list has check boxes (NewRowsCheckable).
    void SetListView(QTreeWidget* listView);
    QTreeWidget* ListView() const;
    bool NewRowsCheckable = true;

    TRowEvent OnCancel;
    TNewEvent OnNew;
    TRowEvent OnDelete;
    TRowsEvent OnPostMulti;
    TRowEvent OnPost;
    TQueryEvent OnDeleteQuery;
    TRowEvent OnSelectItem;
    TQueryEvent OnPostQuery;
    TQueryEvent OnPostCheck;
    TEnableEvent OnEnableCancel;
    TEnableEvent OnEnableDelete;
    TEnableEvent OnEnablePost;

    // Leaves the current row for the new state.
    void New();
    // Saves the edit area; false when OnPostCheck refused.
    bool Post();
    // Discards the edit area and reloads it from the selected row (or the new state).
    void Cancel();
    // Deletes the selected row after OnDeleteQuery.
    void Delete();
    // The list's selection-change entry (called for the old row with false, then for the new
    // row with true).
    void SelectItem(TRow* row, bool selected);
    void SetChanged(bool value);
    bool Changed() const { return FChanged; }
    bool ChangedAnyTime() const { return FChangedAnyTime; }
    void SetChangedAnyTime(bool value) { FChangedAnyTime = value; }
    bool AllowSetChanged() const { return FAllowSetChanged; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    // True when nothing is unsaved; otherwise asks (OnPostQuery) and saves or discards.
    bool PostAskIfChanged(TRow* row);
    // The key index found is no conflict: not found, or the row being edited itself.
    bool IsUnique(int index, TRow* row) const;
    // Remember a row's check-box state before a change / whether it differs now.
    void ItemWasChecked(TRow* row);
    bool CheckedChanged(TRow* row) const;

    // The row whose values the edit area holds (null in the new state).
    TRow* LastSelected() const { return FLastSelected; }
    const QList<TRow*>& LastSelection() const { return FLastSelection; }
    bool IsNew() const { return FIsNew; }
    bool TimerPending() const;

private:
    void onSelectionChanged();
    void onTimer();
    TRow* selectedRow() const;
    QList<TRow*> selectedRows() const;
    void enablePost(bool on);
    void enableCancel(bool on);
    void enableDelete(bool on);
    void forget(TRow* row);

    QPointer<QTreeWidget> FListView;
    bool FChanged = false;
    bool FChangedAnyTime = false;
    bool FAllowSetChanged = true;
    bool FEnabled = true;
    bool FIsNew = false;
    TRow* FTimerSelItem = nullptr;
    TRow* FLastSelected = nullptr;
    QList<TRow*> FLastSelection;
    QTimer* NewOrSelTimer = nullptr;
    bool FError = false;
    bool FCheckedOld = false;
    TRow* FErrorItem = nullptr;
    bool FNewCalledByUser = false;
    bool FAlwaysSelect = false;
    bool FPostFromAsk = false;
    // The selection as last reported, to turn the list's change signal into per-row calls.
    QList<TRow*> FKnownSelection;
    // While the old row's deselection is reported, no row counts as selected yet.
    bool FDeselectPhase = false;
};
