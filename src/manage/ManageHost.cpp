/*
 * A host that does not override the method reports the default scan masks.
 */
#include "manage/ManageHost.h"

#include "catalogue/FontSearchThread.h"

QString TManageHost::fontExt() const {
    return DefaultFontExt();
}
