#pragma once
// TProgressDlg: the progress window a dialog keeps for its long operations. The owner calls
// Show, reports progress through the caption, maximum and position calls (each pumps the event
// queue in parented mode, so the window stays painted and "Abbrechen" works), and ends with
// Close on every way out. A confirmed cancel only raises OnCancel; the owner stops its work.
//
// Everything here runs on the GUI thread.
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class QWidget;
class TProgressForm;

class TProgressDlg : public QObject {
    Q_OBJECT
public:
    // The platform's standard animations have no counterpart on this desktop; the value is
    // kept for owners that set it and only counts as "an animation is shown" together with an
    // animation file in AviRessource.
    enum class TAviCommon {
        None,
        FindFolder,
        FindFile,
        FindComputer,
        CopyFiles,
        CopyFile,
        RecycleFile,
        EmptyRecycle,
        DeleteFile
    };

    explicit TProgressDlg(QObject* owner = nullptr);
    ~TProgressDlg() override;

    // Display options, set before Show.
    QString Caption; // window caption; empty keeps "Fortschritt"
    QString Title;   // bold title line; empty keeps "Bitte warten..."
    bool ShowSubProgress = false;
    bool ShowOperation = false;
    bool ShowTitle = false;
    QString AviRessource; // an animated image file (GIF/MNG) played in the window
    TAviCommon AviCommon = TAviCommon::None;
    bool ShowBtnCancel = true;
    bool ShowSub2Progress = false;
    bool ShowProgress = true;
    bool ShowTime = false;
    bool PosInCaptionSub = false;
    bool PosInCaptionSub2 = false;
    bool PosInCaptionMain = false;
    QString SetEventName; // reported by windowShown when the window is first up
    bool ShowSub2ProgressMarquee = false;
    bool ShowProgressMarquee = false;
    bool ShowSubProgressMarquee = false;
    bool ShowHeadIcon = true;
    bool AviInHead = false;
    // Called when the user confirmed the cancel; the sender is the window.
    std::function<void(QObject* sender)> OnCancel;

    // parentForm: the owner, blocked through window modality while the window is up (parented
    // mode, returns at once). nullptr: modal mode, returns when the window has closed.
    void Show(QWidget* parentForm, bool resetPos);
    void Close();
    bool Visible() const { return FVisible; }

    void MainCaption(const QString& text);
    void SubCaption(const QString& text);
    void Sub2Caption(const QString& text);
    void OpCaption(const QString& text);
    QString MainCaption() const { return FBars[0].caption; }
    QString SubCaption() const { return FBars[1].caption; }
    QString Sub2Caption() const { return FBars[2].caption; }
    QString OpCaption() const { return FOpCaption; }

    void MainMax(qint64 maximum) { setMax(0, maximum); }
    void SubMax(qint64 maximum) { setMax(1, maximum); }
    void Sub2Max(qint64 maximum) { setMax(2, maximum); }
    void MainPosition(qint64 position) { setPosition(0, position); }
    void SubPosition(qint64 position) { setPosition(1, position); }
    void Sub2Position(qint64 position) { setPosition(2, position); }
    void MainNext() { next(0); }
    void SubNext() { next(1); }
    void Sub2Next() { next(2); }
    qint64 MainMax() const { return FBars[0].maximum; }
    qint64 MainPosition() const { return FBars[0].position; }
    qint64 SubPosition() const { return FBars[1].position; }
    qint64 Sub2Position() const { return FBars[2].position; }
    void InitBars(qint64 mainMaxValue, qint64 subMaxValue, qint64 sub2MaxValue);

    void HideTempBegin();
    void HideTempEnd();

    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }

    // The window while it exists (between Show and Close), else null.
    TProgressForm* prForm() const;
    bool ShowAni() const { return FShowAni; }
    bool HideTemp() const { return FHideTemp; }
    bool ProgressMainIsInt64() const { return FBars[0].scaled; }
    bool ProgressSubIsInt64() const { return FBars[1].scaled; }
    bool ProgressSub2IsInt64() const { return FBars[2].scaled; }

Q_SIGNALS:
    void windowShown(const QString& eventName);

private:
    struct Bar {
        QString caption;
        qint64 position = 0; // 64-bit value as the owner gave it
        qint64 maximum = 0;
        bool scaled = false;
    };
    void setMax(int bar, qint64 maximum);
    void setPosition(int bar, qint64 position);
    void next(int bar);
    void displayBar(int bar);
    void displayCaption(int bar);
    void displayOperation();
    void pump();
    bool posInCaption(int bar) const;

    bool FShowAni = false;
    bool FHideTemp = false;
    QPointer<TProgressForm> FForm;
    QPointer<QWidget> FParentForm;
    bool FCancel = false;
    bool FVisible = false;
    std::array<Bar, 3> FBars;
    QString FOpCaption;
};
