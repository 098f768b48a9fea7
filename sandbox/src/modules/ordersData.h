#pragma once

#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// Shared pieces of the orders module: the phase texts, the demo records and bulk generation.
namespace OrdersData {

// The status codes of the navigation's groups: 0 in progress, 1 completed, the rest ended.
bool isEnded(int status);

struct PhaseTexts {
    QString buyerAction, buyerGuide, buyerRoute;
    QString sellerAction, sellerGuide, sellerRoute;
};
// What each side is told about a phase (texts follow the status for finished orders).
PhaseTexts phaseTexts(int phaseSort, int status);

// A new order with made-up but plausible content; `index` varies theme, place, price and time.
struct GeneratedOrder {
    qint64 id = 0;
    qint64 sellerId = 0;
    qint64 buyerId = 0;
    int status = 0;
    int phase = 5;
    int goodsTypeId = 1;
    int isCleared = 0;
    int isClearing = 0;
    int index = 0;
};
void insertOrder(const QSqlDatabase &db, const GeneratedOrder &order, qint64 nowSeconds);

void seedDemo(const QSqlDatabase &db, qint64 nowSeconds);

} // namespace OrdersData
