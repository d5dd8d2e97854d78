#pragma once
// The update check in the main window: the automatic run when the window is first shown and the
// command "Nach neuer Version suchen..." (acOnlineUpdate).
class TMainDlg;
class TZVOnlineUpdate;

// Creates the update component as a child of the window (so it lives with it) and binds it to
// the window's hooks. The command line's "debug" switch is taken from the application.
TZVOnlineUpdate* wireOnlineUpdate(TMainDlg& window);
