/*
 * Reads the theme from the provider and hands it to the chat core on each call.
 */
#include "services/init/initStep.h"

#include "provider/defaultThemeData.h"
#include "services/txim/tximCore.h"

void InitStep::setTheme(TximCore &core, const DefaultThemeData &theme) {
    core.setTheme(theme.theme());
}
