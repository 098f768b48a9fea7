#include "moduleList.h"

#include "accountModule.h"
#include "appConfigModule.h"
#include "calendarModule.h"
#include "chat/chatModule.h"
#include "contentModule.h"
#include "netdiskModule.h"
#include "ordersModule.h"
#include "ossModule.h"
#include "scriptsModule.h"
#include "usersModule.h"

std::vector<std::unique_ptr<SandboxModule>> createModules() {
    std::vector<std::unique_ptr<SandboxModule>> modules;
    // Users first: other modules' tables and demo data refer to them.
    modules.push_back(std::make_unique<UsersModule>());
    modules.push_back(std::make_unique<AppConfigModule>());
    modules.push_back(std::make_unique<AccountModule>());
    modules.push_back(std::make_unique<OrdersModule>());
    // After orders: every order gets its chat group.
    modules.push_back(std::make_unique<ChatModule>());
    modules.push_back(std::make_unique<NetdiskModule>());
    modules.push_back(std::make_unique<OssModule>());
    // After orders: calendar entries are derived from them.
    modules.push_back(std::make_unique<CalendarModule>());
    modules.push_back(std::make_unique<ContentModule>());
    // After orders and the bucket: scripts belong to orders, their demo pictures lie in the bucket.
    modules.push_back(std::make_unique<ScriptsModule>());
    // Add new modules here, one line each.
    return modules;
}
