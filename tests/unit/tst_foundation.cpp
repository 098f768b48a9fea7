/*
 * Checks three building blocks: observables that signal a change, a registry that creates one
 * object per type, and a clock that can be replaced. Each case builds its own objects, but the
 * installed clock is global and must be put back.
 */
#include "utils/clock.h"
#include "utils/observable.h"
#include "utils/typeRegistry.h"

#include "testEnvironment.h"

#include <QSignalSpy>
#include <QTest>

class FoundationTest : public QObject {
    Q_OBJECT

private slots:
    void observableNotifiesOnlyOnChange() {
        Observable<int> value(238);
        QSignalSpy spy(&value, &ObservableBase::changed);
        value.set(238);
        QCOMPARE(spy.count(), 0);
        value.set(239);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(value.value(), 239);
        ObservableList<int> list;
        QSignalSpy listSpy(&list, &ObservableBase::changed);
        list.update([](QList<int> &items) { items.append(1); });
        QCOMPARE(listSpy.count(), 1);
        QCOMPARE(list.value(), QList<int>{1});
    }

    void registryGivesOneInstancePerTypeAndDestroysInReverseOrder() {
        // Static, because member functions of a local struct cannot use automatic variables of the
        // enclosing function.
        static QStringList destroyed;
        struct First {
            ~First() { destroyed << QStringLiteral("first"); }
        };
        struct Second {
            ~Second() { destroyed << QStringLiteral("second"); }
        };
        destroyed.clear();
        {
            // The inner scope destroys the registry before the order is compared.
            TypeRegistry registry;
            First &a = registry.get<First>();
            QCOMPARE(&registry.get<First>(), &a);
            registry.get<Second>();
            QVERIFY(registry.contains<Second>());
        }
        QCOMPARE(destroyed, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    }

    void installedClockReplacesSystemClock() {
        ManualClock manual(1000);
        Clock::install(&manual);
        QCOMPARE(Clock::instance().nowMs(), 1000);
        manual.advance(500);
        QCOMPARE(Clock::instance().now().toMSecsSinceEpoch(), 1500);
        // Passing null brings the system clock back before the manual clock goes out of scope. The
        // bound below lies in 2020, far above 1500, so a leftover manual clock would fail.
        Clock::install(nullptr);
        QVERIFY(Clock::instance().nowMs() > 1'600'000'000'000);
    }
};

TW_TEST_GUILESS_MAIN(FoundationTest)
#include "tst_foundation.moc"
