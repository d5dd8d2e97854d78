#pragma once
// TWndStateSaver keeps a window's size (and optionally position) and its normal / minimized /
// maximized state in section "WndStates" of the settings file, keyed by the window's class name
// ("TMainDlgHeight", "TMainDlgWidth", "TMainDlgState").
//
//   // in TMainDlg's constructor (TMainDlg has Q_OBJECT, so its class name is "TMainDlg"):
//   WndStateSaver = new TWndStateSaver(this);       // owned by the window
//   WndStateSaver->SetDefWidth(1000);
//   WndStateSaver->SetDefHeight(750);
//   WndStateSaver->SetIniNameAndFormat(Paths);      // after Paths.LoadFromReg
//   WndStateSaver->LoadWndState();                  // or leave AutoLoad on: loads at first show
//   // AutoSave (default on) writes the geometry when the window is destroyed; call
//   // SaveWndState() yourself to do it earlier (e.g. in closeEvent).
#include "settings/ZvIni.h"

#include <QObject>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;
class TPBPathList;

// The geometry arithmetic of loading, free of widgets.
struct TWndGeometryInput {
    QRect workArea;            // available area of the primary screen
    QSize current;             // the window's present (designed) size
    std::optional<int> height; // stored "Height", absent when not stored
    std::optional<int> width;  // stored "Width"
    std::optional<int> top;    // stored "Top"
    std::optional<int> left;   // stored "Left"
    bool saveSize = true;
    bool savePosition = false;
    int defWidth = 0; // used when no width is stored; 0 keeps the current width
    int defHeight = 0;
};
// The window's new geometry (position of its top-left corner and size).
QRect computeWndGeometry(const TWndGeometryInput& in);

// Stored "State" -> window state: 1 minimized, 2 maximized, anything else normal.
Qt::WindowState wndStateFromStored(int stored);
// Window state -> stored value; a minimized window is stored as normal unless storeMinimized.
int wndStateToStored(Qt::WindowStates state, bool storeMinimized);

class TWndStateSaver : public QObject {
    Q_OBJECT
public:
    // Owned by (a child of) the window; create it in the window's constructor, so the class name
    // it keys by is the window's own. SaveState defaults on; SaveSize defaults on unless the
    // window already has a fixed size when the saver is created.
    explicit TWndStateSaver(QWidget* window);
    ~TWndStateSaver() override;

    void SetIniNameAndFormat(TPBPathList& paths);
    void LoadWndState(TPBPathList& paths);
    void LoadWndState();
    // Writes the geometry; false with a German text in *error when writing the file fails.
    bool SaveWndState(QString* error = nullptr);
    void LoadFromIni(TCustomIniFile& ini);
    void SaveToIni(TCustomIniFile& ini);
    // Applies the restored state once (for windows loaded with AutoLoadStateProp off).
    void SetWindowStateProperty();

    // The key prefix: the window's class name, or its object name with SaveInstance.
    QString KeyPrefix() const;

    bool SavePosition() const { return FSavePosition; }
    void SetSavePosition(bool on) { FSavePosition = on; }
    bool SaveState() const { return FSaveState; }
    void SetSaveState(bool on) { FSaveState = on; }
    bool SaveSize() const { return FSaveSize; }
    void SetSaveSize(bool on) { FSaveSize = on; }
    bool SaveInstance() const { return FSaveInstance; }
    void SetSaveInstance(bool on) { FSaveInstance = on; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on) { FEnabled = on; }
    Qt::WindowState DefState() const { return FDefState; }
    void SetDefState(Qt::WindowState state) { FDefState = state; }
    int DefWidth() const { return FDefWidth; }
    void SetDefWidth(int width) { FDefWidth = width; }
    int DefHeight() const { return FDefHeight; }
    void SetDefHeight(int height) { FDefHeight = height; }
    bool StoreMinimized() const { return FStoreMinimized; }
    void SetStoreMinimized(bool on) { FStoreMinimized = on; }
    bool AutoLoad() const { return FAutoLoad; }
    void SetAutoLoad(bool on) { FAutoLoad = on; }
    bool AutoSave() const { return FAutoSave; }
    void SetAutoSave(bool on) { FAutoSave = on; }
    bool AutoLoadStateProp() const { return FAutoLoadStateProp; }
    void SetAutoLoadStateProp(bool on) { FAutoLoadStateProp = on; }
    TZvIniFormat IniFormat() const { return FIniFormat; }
    void SetIniFormat(TZvIniFormat format) { FIniFormat = format; }
    QString IniName() const { return FIniName; }
    void SetIniName(const QString& name) { FIniName = name; }

    // The state read by the last load, when one was read or defaulted.
    bool WindowStateValid() const { return FWindowStateValid; }
    Qt::WindowState WindowState() const { return FWindowState; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window() const;

    Qt::WindowState FWindowState = Qt::WindowNoState;
    bool FWindowStateDone = false;
    bool FWindowStateValid = false;
    bool FLoaded = false;
    bool FSavePosition = false;
    bool FSaveState = true;
    bool FSaveSize = true;
    bool FSaveInstance = false;
    bool FEnabled = true;
    Qt::WindowState FDefState = Qt::WindowNoState;
    int FDefWidth = 0;
    int FDefHeight = 0;
    bool FStoreMinimized = false;
    bool FAutoLoad = true;
    bool FAutoSave = true;
    bool FAutoLoadStateProp = true;
    TZvIniFormat FIniFormat = sifUnicode;
    QString FIniName;
    QString FClassName; // taken while the window is fully constructed
};
