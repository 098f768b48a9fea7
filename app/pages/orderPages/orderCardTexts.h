#pragma once

#include "models/order/manageOrderData.h"

#include <QString>

// The texts the order list shows about one order.
namespace OrderCardTexts {

// The details panel: nine lines, each a label directly followed by its value.
QString details(const ManageOrderData &order);

} // namespace OrderCardTexts
