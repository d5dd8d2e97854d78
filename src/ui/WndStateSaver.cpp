#include "ui/WndStateSaver.h"

#include "settings/PBPathList.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

const QString Section = QStringLiteral("WndStates");
constexpr int Absent = -10000;

// One axis of the loaded geometry: size, then position.
struct Axis {
    int start;   // work area's first coordinate
    int extent;  // work area's length
    int current; // the window's present length
    std::optional<int> stored;
    std::optional<int> storedPos;
    int def;
};

int axisSize(const Axis& a, bool saveSize) {
    if (!saveSize)
        return a.current;
    const int end = a.start + a.extent;
    if (a.stored)
        return std::min(*a.stored, end);
    if (a.def > 0)
        return std::min(a.def, a.extent);
    return a.current;
}

int axisPos(const Axis& a, int size, bool savePosition) {
    const int end = a.start + a.extent;
    // Centred on the work area; a window larger than it starts at its edge.
    const int centred = std::max(a.start, a.start + (a.extent - size) / 2);
    if (!savePosition || !a.storedPos)
        return centred;
    int pos = *a.storedPos;
    if (pos < 0)
        pos = 0;
    if (pos + size > end)
        pos = end - size;
    return pos;
}

} // namespace

QRect computeWndGeometry(const TWndGeometryInput& in) {
    const Axis vertical{
        in.workArea.top(), in.workArea.height(), in.current.height(), in.height, in.top,
        in.defHeight};
    const Axis horizontal{
        in.workArea.left(), in.workArea.width(), in.current.width(), in.width, in.left,
        in.defWidth};
    const int h = axisSize(vertical, in.saveSize);
    const int w = axisSize(horizontal, in.saveSize);
    return QRect(axisPos(horizontal, w, in.savePosition), axisPos(vertical, h, in.savePosition), w,
                 h);
}

Qt::WindowState wndStateFromStored(int stored) {
    switch (stored) {
    case 1:
        return Qt::WindowMinimized;
    case 2:
        return Qt::WindowMaximized;
    default:
        return Qt::WindowNoState;
    }
}

int wndStateToStored(Qt::WindowStates state, bool storeMinimized) {
    if (state & Qt::WindowMinimized)
        return storeMinimized ? 1 : 0;
    return (state & Qt::WindowMaximized) ? 2 : 0;
}

TWndStateSaver::TWndStateSaver(QWidget* window) : QObject(window) {
    if (window) {
        FClassName = QString::fromLatin1(window->metaObject()->className());
        // A window of fixed size keeps its designed size.
        FSaveSize = window->minimumSize() != window->maximumSize();
        window->installEventFilter(this);
    }
}

TWndStateSaver::~TWndStateSaver() {
    // The window is being destroyed (the saver is its child): write its geometry now. Never
    // throws; SaveWndState() reports errors to callers that call it themselves.
    if (!FAutoSave)
        return;
    try {
        SaveWndState(nullptr);
    } catch (...) {
    }
}

QWidget* TWndStateSaver::window() const {
    // Only a window has a geometry worth keeping.
    QWidget* w = qobject_cast<QWidget*>(parent());
    return w && w->isWindow() ? w : nullptr;
}

QString TWndStateSaver::KeyPrefix() const {
    const QWidget* w = window();
    if (FSaveInstance && w)
        return w->objectName();
    QString name = FClassName;
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

void TWndStateSaver::SetIniNameAndFormat(TPBPathList& paths) {
    FIniName = paths.IniName();
    FIniFormat = paths.IniFormat();
}

void TWndStateSaver::LoadWndState(TPBPathList& paths) {
    SetIniNameAndFormat(paths);
    LoadWndState();
}

void TWndStateSaver::LoadWndState() {
    Q_ASSERT_X(!FIniName.isEmpty(), "TWndStateSaver", "no settings file name");
    if (FIniName.isEmpty())
        return;
    FLoaded = true;
    TZvIni ini(FIniName, FIniFormat);
    // An unreadable settings file leaves the designed geometry; the window's own reading of its
    // settings reports the file.
    if (ini.Open())
        LoadFromIni(ini);
}

bool TWndStateSaver::SaveWndState(QString* error) {
    if (FIniName.isEmpty() || !FEnabled || !window())
        return true;
    TZvIni ini(FIniName, FIniFormat);
    if (!ini.Open(error))
        return false;
    SaveToIni(ini);
    return ini.Save(error);
}

void TWndStateSaver::LoadFromIni(TCustomIniFile& ini) {
    QWidget* w = window();
    if (!FEnabled || !w)
        return;
    if (w->metaObject() != &QWidget::staticMetaObject)
        FClassName = QString::fromLatin1(w->metaObject()->className());
    const QString prefix = KeyPrefix();

    TWndGeometryInput in;
    const QScreen* screen = QGuiApplication::primaryScreen();
    in.workArea = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    in.current = w->size();
    in.saveSize = FSaveSize;
    in.savePosition = FSavePosition;
    in.defWidth = FDefWidth;
    in.defHeight = FDefHeight;
    auto read = [&](const char* suffix, bool isSize) -> std::optional<int> {
        const int v = ini.ReadInteger(Section, prefix + QLatin1String(suffix), Absent);
        // A size of zero or less would leave no usable window; it counts as not stored.
        if (v == Absent || (isSize && v <= 0))
            return std::nullopt;
        return v;
    };
    if (FSaveSize) {
        in.height = read("Height", true);
        in.width = read("Width", true);
    }
    if (FSavePosition) {
        in.top = read("Top", false);
        in.left = read("Left", false);
    }
    const QRect g = computeWndGeometry(in);
    if (FSaveSize)
        w->resize(g.size());
    w->move(g.topLeft());

    FWindowStateValid = false;
    if (FSaveState) {
        const int stored = ini.ReadInteger(Section, prefix + QStringLiteral("State"), -1);
        if (stored != -1) {
            FWindowState = wndStateFromStored(stored);
            FWindowStateValid = true;
        } else if (FDefState != Qt::WindowNoState) {
            FWindowState = FDefState;
            FWindowStateValid = true;
        }
    }
    if (FAutoLoadStateProp && FWindowStateValid) {
        w->setWindowState(FWindowState);
        FWindowStateDone = true;
    }
}

void TWndStateSaver::SetWindowStateProperty() {
    QWidget* w = window();
    if (!w || !FWindowStateValid || FWindowStateDone)
        return;
    w->setWindowState(FWindowState);
    FWindowStateDone = true;
}

void TWndStateSaver::SaveToIni(TCustomIniFile& ini) {
    QWidget* w = window();
    if (!FEnabled || !w)
        return;
    const QString prefix = KeyPrefix();
    const Qt::WindowStates state = w->windowState();
    if (FSaveState)
        ini.WriteInteger(Section, prefix + QStringLiteral("State"),
                         wndStateToStored(state, FStoreMinimized));
    // A maximized (or full-screen) window keeps the normal size stored before.
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (FSaveSize) {
        ini.WriteInteger(Section, prefix + QStringLiteral("Height"), w->height());
        ini.WriteInteger(Section, prefix + QStringLiteral("Width"), w->width());
    }
    if (FSavePosition) {
        ini.WriteInteger(Section, prefix + QStringLiteral("Top"), w->y());
        ini.WriteInteger(Section, prefix + QStringLiteral("Left"), w->x());
    }
}

bool TWndStateSaver::eventFilter(QObject* watched, QEvent* event) {
    // The first show of the window stands for its creation: load once, unless loaded already.
    if (watched == parent() && event->type() == QEvent::Show && FAutoLoad && !FLoaded &&
        !FIniName.isEmpty()) {
        LoadWndState();
    }
    return QObject::eventFilter(watched, event);
}
