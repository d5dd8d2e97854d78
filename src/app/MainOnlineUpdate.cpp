/*
 * Builds the update component from the program's identity and gives the window two ways to run it:
 * Execute(false) for the automatic check and Execute(true) for the command.
 */
#include "app/MainOnlineUpdate.h"

#include "app/AppSetup.h"
#include "app/MainDlg.h"
#include "services/ZVOnlineUpdate.h"

#include <QCoreApplication>

TZVOnlineUpdate* wireOnlineUpdate(TMainDlg& window) {
    TUpdateIdentity identity;
    identity.name = QString::fromLatin1(kProductName);
    identity.version = QString::fromLatin1(kProductVersion);
    identity.code = QStringLiteral("VKQ");
    auto* update = new TZVOnlineUpdate(identity, &window);
    update->debug = HasDebugSwitch(QCoreApplication::arguments());
    update->dialogParent = &window;
    // Both handlers keep the bare pointer, which the window as parent keeps alive.
    window.hooks().autoUpdateCheck = [update] { update->Execute(false); };
    window.setActionHandler(QStringLiteral("acOnlineUpdate"), [update] { update->Execute(true); });
    return update;
}
