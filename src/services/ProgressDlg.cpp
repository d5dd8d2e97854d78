/*
 * Keeps caption, position and maximum of three bars as plain data and mirrors them into a window
 * that Show creates. A setter stores its value first and redraws only when there is a window, so
 * values given before Show are not lost: Show pushes the stored state into the new window. The
 * bars are numbered 0 main, 1 sub and 2 second sub throughout. With an owner Show returns at once
 * and the setters pump the event queue; without one it blocks in the dialog's own loop until the
 * window closes.
 */
#include "services/ProgressDlg.h"

#include "services/Progress.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <memory>

namespace {
// The upper end of the range of a scaled bar; it must equal the 2147483647 that scaleToBar maps
// the maximum to, or a finished bar would not look full.
constexpr int kBarMax = std::numeric_limits<qint32>::max();
}

TProgressDlg::TProgressDlg(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("ProgressDlg"));
}

// The callback is emptied first because release destroys the window only after the current event;
// until then a cancel could still call into an owner that is going away.
TProgressDlg::~TProgressDlg() {
    if (FForm) {
        FForm->FOnCancel = {};
        FForm->release();
    }
}

bool TProgressDlg::posInCaption(int bar) const {
    switch (bar) {
    case 0:
        return PosInCaptionMain;
    case 1:
        return PosInCaptionSub;
    default:
        return PosInCaptionSub2;
    }
}

namespace {
QProgressBar* barOf(TProgressForm* form, int bar) {
    return bar == 0 ? form->pBarMain : bar == 1 ? form->pBarSub : form->pBarSub2;
}
QLabel* labelOf(TProgressForm* form, int bar) {
    return bar == 0 ? form->lMain : bar == 1 ? form->lSub : form->lSub2;
}
// Reads the form's copies of the options, which Show combines with the visibility of the bar, not
// the public fields of this class.
bool marqueeOf(TProgressForm* form, int bar) {
    return bar == 0   ? form->FShowProgressMarquee
           : bar == 1 ? form->FShowSubProgressMarquee
                      : form->FShowSub2ProgressMarquee;
}
} // namespace

// Draws the stored 64-bit position on the 32-bit bar. With a maximum of 3000000000 the bar is
// scaled, and position 1000000000 is drawn as 715827882 of 2147483647.
void TProgressDlg::displayBar(int bar) {
    if (!FForm)
        return;
    QProgressBar* w = barOf(FForm, bar);
    if (marqueeOf(FForm, bar) && w->minimum() == 0 && w->maximum() == 0)
        return; // a moving bar has no position
    const Bar& b = FBars[bar];
    // Qt draws the range 0..0 as a moving bar; an empty bar uses 0..1 instead.
    const int max = b.maximum <= 0 ? 1 : (b.scaled ? kBarMax : int(b.maximum));
    // The range goes first because QProgressBar ignores a value outside its current range. For the
    // same reason the value is capped: position 12 of 10 is drawn as 10.
    w->setRange(0, max);
    w->setValue(std::min(ProgressText::scaleToBar(b.position, b.maximum), max));
}

// The width comes from the label, so the layout must have been applied before the text can be
// shortened correctly.
void TProgressDlg::displayCaption(int bar) {
    if (!FForm)
        return;
    const Bar& b = FBars[bar];
    QLabel* label = labelOf(FForm, bar);
    const TProgressForm* form = FForm;
    // The n/m text shows the owner's own 64-bit numbers, also when the bar itself is scaled.
    label->setText(ProgressText::displayCaption(
        b.caption, posInCaption(bar), b.position, b.maximum, form->labelWidth(label),
        [form](const QString& t) { return form->textWidth(t); }));
}

void TProgressDlg::displayOperation() {
    if (!FForm)
        return;
    const TProgressForm* form = FForm;
    FForm->lOperation->setText(
        ProgressText::shortenPath(FOpCaption, form->labelWidth(form->lOperation),
                                  [form](const QString& t) { return form->textWidth(t); }));
}

// Handles waiting events, so the cancel callback or even Close may run in here and FForm may be
// null afterwards. Callers therefore pump as their last step. In modal mode exec already runs an
// event loop.
void TProgressDlg::pump() {
    if (FForm && !FForm->FIsShowModal)
        QCoreApplication::processEvents();
}

void TProgressDlg::MainCaption(const QString& text) {
    FBars[0].caption = text;
    if (FForm) {
        displayCaption(0);
        pump();
    }
}

void TProgressDlg::SubCaption(const QString& text) {
    FBars[1].caption = text;
    if (FForm) {
        displayCaption(1);
        pump();
    }
}

void TProgressDlg::Sub2Caption(const QString& text) {
    FBars[2].caption = text;
    if (FForm) {
        displayCaption(2);
        pump();
    }
}

void TProgressDlg::OpCaption(const QString& text) {
    FOpCaption = text;
    if (FForm) {
        displayOperation();
        pump();
    }
}

// Sets the position back to 0, so the maximum has to be given before the position.
void TProgressDlg::setMax(int bar, qint64 maximum) {
    Bar& b = FBars[bar];
    b.position = 0;
    b.maximum = maximum;
    b.scaled = ProgressText::needsScaling(maximum);
    if (FForm) {
        displayBar(bar);
        // Without the n/m text the caption does not depend on the numbers and need not be redrawn.
        if (posInCaption(bar))
            displayCaption(bar);
        pump();
    }
}

// The position is stored as given, even beyond the maximum; only displayBar limits what is drawn.
void TProgressDlg::setPosition(int bar, qint64 position) {
    FBars[bar].position = position;
    if (FForm) {
        displayBar(bar);
        if (posInCaption(bar))
            displayCaption(bar);
        pump();
    }
}

// The light step for tight loops: just the bar moves. An n/m text stays as it is and no events are
// handled until a caption, maximum or position call.
void TProgressDlg::next(int bar) {
    ++FBars[bar].position;
    displayBar(bar);
}

void TProgressDlg::InitBars(qint64 mainMaxValue, qint64 subMaxValue, qint64 sub2MaxValue) {
    MainMax(mainMaxValue);
    SubMax(subMaxValue);
    Sub2Max(sub2MaxValue);
}

// The flag is kept here as well, so that a parented window created by a later Show stays hidden
// until HideTempEnd.
void TProgressDlg::HideTempBegin() {
    FHideTemp = true;
    if (FForm) {
        FForm->HideTemp = true;
        FForm->hide();
    }
}

void TProgressDlg::HideTempEnd() {
    FHideTemp = false;
    if (FForm) {
        FForm->HideTemp = false;
        FForm->show();
    }
}

void TProgressDlg::Show(QWidget* parentForm, bool resetPos) {
    if (FForm) {
        // A window is never reused.
        FForm->FOnCancel = {};
        // The old window is destroyed later, so the pointer is cleared by hand to keep the display
        // methods off it.
        FForm->release();
        FForm = nullptr;
    }
    FParentForm = parentForm;
    FVisible = true;
    FCancel = false;
    FShowAni = !AviRessource.isEmpty();

    const bool parented = parentForm != nullptr;
    // Modal mode: the window has no owner and is not stay-on-top. The modal mode's form is
    // destroyed below when its loop ends; the parented one by its owner or by Close.
    std::unique_ptr<TProgressForm> modalForm;
    TProgressForm* form = nullptr;
    if (parented) {
        form = new TProgressForm(parentForm, true);
    } else {
        modalForm = std::make_unique<TProgressForm>(nullptr, false);
        form = modalForm.get();
    }
    // Must be set before the display calls below, which do nothing without a window.
    FForm = form;
    connect(form, &TProgressForm::firstShown, this, &TProgressDlg::windowShown);
    form->FSetEventName = SetEventName;

    // Only positions are reset; captions and maxima carry over from before.
    if (resetPos) {
        for (Bar& b : FBars)
            b.position = 0;
    }
    if (!Caption.isEmpty())
        form->setWindowTitle(Caption);
    if (ShowTitle && !Title.isEmpty())
        form->lTitle->setText(Title);

    QMovie* movie = nullptr;
    if (FShowAni) {
        // The label is the movie's parent, so the movie is destroyed together with the window.
        movie = new QMovie(AviRessource, QByteArray(), form->Animate);
        if (!movie->isValid()) {
            FShowAni = false;
        } else {
            form->Animate->setMovie(movie);
        }
    }

    const QFontMetrics fm = form->fontMetrics();
    const int labelHeight = std::max(15, fm.height());
    ProgressLayoutInput in;
    in.showHeadIcon = ShowHeadIcon;
    in.showTitle = ShowTitle;
    in.showAni = FShowAni;
    in.aviInHead = AviInHead;
    in.showProgress = ShowProgress;
    in.showTime = ShowTime;
    in.showSubProgress = ShowSubProgress;
    in.showSub2Progress = ShowSub2Progress;
    in.showOperation = ShowOperation;
    in.showBtnCancel = ShowBtnCancel;
    QLabel* title = form->lTitle;
    // Asked by the layout once it knows the label width; the title text must therefore be set by
    // now. The font height is the lower limit, so one line always fits.
    in.titleHeightForWidth = [title](int width) {
        return std::max(title->heightForWidth(width), title->fontMetrics().height());
    };
    in.mainLabelHeight = in.timeLabelHeight = in.subLabelHeight = in.sub2LabelHeight =
        in.operationLabelHeight = labelHeight;
    in.barHeight = std::max(16, form->pBarMain->minimumSizeHint().height());
    if (movie && FShowAni) {
        // Loads the first frame so that its size is known before the layout; an empty frame leaves
        // the default of 272 × 60.
        movie->jumpToFrame(0);
        const QSize size = movie->currentPixmap().size();
        if (!size.isEmpty()) {
            in.aniWidth = size.width();
            in.aniHeight = size.height();
        }
    }
    in.btnPanelHeight = std::max(43, form->btnAbort->sizeHint().height() + 18);
    // From here on the labels have their final widths, which the caption calls below need for
    // shortening.
    form->applyLayout(layoutProgress(in));

    form->FShowProgressMarquee = ShowProgress && ShowProgressMarquee;
    form->FShowSubProgressMarquee = ShowSubProgress && ShowSubProgressMarquee;
    form->FShowSub2ProgressMarquee = ShowSub2Progress && ShowSub2ProgressMarquee;
    displayOperation();
    for (int bar = 0; bar < 3; ++bar) {
        displayBar(bar);
        displayCaption(bar);
    }
    if (ShowProgress && ShowTime)
        form->startTimeLine();

    // A copy: assigning OnCancel later does not affect a window that is already up.
    form->FOnCancel = OnCancel;
    form->HideTemp = FHideTemp;
    if (movie && FShowAni) {
        form->Animate->setProperty("gmActive", true);
        movie->start();
    }

    // Centred on the screen of the owner.
    QScreen* screen = parented ? parentForm->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
    }

    if (parented) {
        form->FIsShowModal = false;
        // Window modality blocks the owner and still leaves this window's "Abbrechen" working.
        form->setWindowModality(Qt::WindowModal);
        if (!FHideTemp)
            form->show();
        pump();
    } else {
        form->FIsShowModal = true;
        form->setWindowModality(Qt::ApplicationModal);
        // Blocks until the window closes. FForm is cleared before the window is destroyed.
        form->exec();
        FVisible = false;
        FForm = nullptr;
        modalForm.reset();
    }
}

// Does nothing without a window, so it can be called on every way out, also twice.
void TProgressDlg::Close() {
    if (!FForm)
        return;
    TProgressForm* form = FForm;
    form->ThreadDone = true;
    if (!form->FIsShowModal) {
        FVisible = false;
        // Cleared before release, so a new Show can start while the old window still awaits its
        // destruction.
        FForm = nullptr;
        form->release();
        if (FParentForm) {
            FParentForm->activateWindow();
            FParentForm->raise();
        }
    } else {
        form->FAskAtClose = false;
        FVisible = false;
        // Ends the exec in Show, which then clears FForm and destroys the window. It must not be
        // released here, since a unique_ptr in Show owns it.
        form->done(QDialog::Accepted);
    }
}

TProgressForm* TProgressDlg::prForm() const {
    return FForm.data();
}
