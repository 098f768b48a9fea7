/*
 * Builds the details text by joining nine label and value pairs with line breaks; an empty value
 * still keeps its labelled line, and a price of 12.5 reads 12.50 before its unit.
 */
#include "pages/orderPages/orderCardTexts.h"

#include "services/format/formatDate.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString OrderCardTexts::details(const ManageOrderData &order) {
    return QStringList{
        u"主题："_s + order.theme,
        u"价格："_s + QString::number(order.totalPrice, 'f', 2) + u"元"_s,
        u"买家："_s + order.buyerName,
        u"卖家："_s + order.sellerName,
        u"买家阶段："_s + order.buyerPhaseGuide,
        u"卖家阶段："_s + order.sellerPhaseGuide,
        u"开始时间："_s + FormatDate::int2DateTime(order.beginTime),
        u"结束时间："_s + FormatDate::int2DateTime(order.endTime),
        u"约定地点："_s + order.locationName,
    }
        .join(u'\n');
}
