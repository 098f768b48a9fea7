/*
 * Passes the kit theme held by `theme` to the chat core.
 */
#include "services/init/initStep.h"

#include "provider/chat/defaultThemeData.h"
#include "services/txim/tximCore.h"

void InitStep::setTheme(TximCore &core, const DefaultThemeData &theme) {
    core.setTheme(theme.theme());
}
