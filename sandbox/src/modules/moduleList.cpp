#include "moduleList.h"

#include "appConfigModule.h"
#include "ordersModule.h"
#include "usersModule.h"

std::vector<std::unique_ptr<SandboxModule>> createModules() {
    std::vector<std::unique_ptr<SandboxModule>> modules;
    // Users first: other modules' tables and demo data refer to them.
    modules.push_back(std::make_unique<UsersModule>());
    modules.push_back(std::make_unique<AppConfigModule>());
    modules.push_back(std::make_unique<OrdersModule>());
    // Add new modules here, one line each.
    return modules;
}
