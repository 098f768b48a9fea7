/*
 * Verifies the routes that SimpleRouteService requests through AppEvents. A spy on routeRequested
 * records the signal, pushed() picks out name and query of the push requests, and the tests
 * compare them with the expected text. A chat conversation is also decoded again, to show that it
 * survives being carried as a single query value.
 */
#include "services/route/simpleRouteService.h"

#include "testEnvironment.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

class OrdersRouteTest : public QObject {
    Q_OBJECT

    AppEvents m_events;

    // The pushed routes; a route this service opens must always be pushed, so that going back
    // returns to the caller.
    QList<std::pair<QString, SimpleRouteService::Query>> pushed(const QSignalSpy &spy) {
        QList<std::pair<QString, SimpleRouteService::Query>> result;
        for (const QList<QVariant> &args : spy) {
            // The signal's arguments are name, query and mode, in that order. Requests with
            // another mode are skipped here, so the tests first count the raw signals and then the
            // pushed ones; a wrong mode shows up as 1 against 0.
            if (args.at(2).value<AppEvents::RouteMode>() == AppEvents::RouteMode::Push)
                result.append({args.at(0).toString(), args.at(1).value<SimpleRouteService::Query>()});
        }
        return result;
    }

private slots:
    void manageImageRoute_data() {
        QTest::addColumn<bool>("isBuyer");
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<QString>("orderText");
        QTest::addColumn<QString>("isBuyerText");
        QTest::newRow("seller") << false << qint64(1001) << u"1001"_s << u"false"_s;
        // This id is 2^53 - 1, the top of the range in which a double holds each integer exactly.
        // The text must show all its digits, with no exponent or rounding.
        QTest::newRow("buyer, large id")
            << true << qint64(9007199254740991) << u"9007199254740991"_s << u"true"_s;
    }
    void manageImageRoute() {
        QFETCH(bool, isBuyer);
        QFETCH(qint64, orderId);
        QFETCH(QString, orderText);
        QFETCH(QString, isBuyerText);
        // The spy has to exist before the call, since it records only signals emitted after its
        // construction.
        QSignalSpy requests(&m_events, &AppEvents::routeRequested);
        SimpleRouteService(m_events).routeToManageImagePage(isBuyer, orderId);
        QCOMPARE(requests.size(), 1);
        const auto routes = pushed(requests);
        QCOMPARE(routes.size(), 1);
        QCOMPARE(routes[0].first, u"manageImage"_s);
        QCOMPARE(routes[0].second,
                 (SimpleRouteService::Query{{u"order_id"_s, orderText}, {u"is_buyer"_s, isBuyerText}}));
    }

    void chatConversationSurvivesTheRoute() {
        // The texts mix query separators, a percent sign, quotes, blanks and Chinese characters,
        // so missing or doubled escaping would damage the round trip.
        const QJsonObject conversation{{u"conversationID"_s, u"group_@MLRD#1001"_s},
                                       {u"type"_s, 2},
                                       {u"showName"_s, u"毕业照 & 西湖 = 100% \"好\""_s},
                                       {u"draftText"_s, u"a/b?c#d"_s}};
        QSignalSpy requests(&m_events, &AppEvents::routeRequested);
        SimpleRouteService(m_events).routeToChatPage(conversation);
        QCOMPARE(requests.size(), 1);
        const auto routes = pushed(requests);
        QCOMPARE(routes.size(), 1);
        QCOMPARE(routes[0].first, u"chatPage"_s);
        QCOMPARE(routes[0].second.keys(), QStringList{u"selectedConversation"_s});
        const QString value = routes[0].second.value(u"selectedConversation"_s);
        // A URI component: nothing in it can split a query string.
        for (QChar reserved : {u'&', u'=', u'#', u'?', u'/', u'"', u' '})
            QVERIFY2(!value.contains(reserved), qPrintable(value));
        QCOMPARE(SimpleRouteService::decodeConversation(value), conversation);
        // Unescaped, this reads "{not json", which doesn't parse; the result is an empty object,
        // not an error.
        QCOMPARE(SimpleRouteService::decodeConversation(u"%7Bnot json"_s), QJsonObject());
    }
};

TW_TEST_GUILESS_MAIN(OrdersRouteTest)
#include "tst_orders_route.moc"
