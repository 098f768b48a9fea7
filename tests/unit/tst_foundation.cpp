/*
 * Checks the small building blocks the program rests on: values that signal changes, a registry of
 * single instances, and a replaceable clock with timers. Most timer tests use a ManualClock, where
 * time moves only through advance, so they need no waiting. Clock::install sets a clock for the
 * whole process, so tests that install one put the system clock back with nullptr before their
 * local clock goes out of scope. The last test relies on that, as it uses real time and the event
 * loop.
 */
#include "utils/clock.h"
#include "utils/clockTimer.h"
#include "utils/observable.h"
#include "utils/typeRegistry.h"

#include "testEnvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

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
        // The list is edited in place inside the callback, and one update gives one signal.
        list.update([](QList<int> &items) { items.append(1); });
        QCOMPARE(listSpy.count(), 1);
        QCOMPARE(list.value(), QList<int>{1});
    }

    void registryGivesOneInstancePerTypeAndDestroysInReverseOrder() {
        // Static because the local classes below cannot use the function's automatic variables.
        static QStringList destroyed;
        struct First {
            ~First() { destroyed << QStringLiteral("first"); }
        };
        struct Second {
            ~Second() { destroyed << QStringLiteral("second"); }
        };
        destroyed.clear();
        {
            // The inner scope ends the registry before the check, so its destructor has filled the
            // list. First was created first and is destroyed last; asking for it again returns the
            // same object.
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
        Clock::install(nullptr);
        // The manual clock stood at 1500, so a value this large can only come from the system
        // clock.
        QVERIFY(Clock::instance().nowMs() > 1'600'000'000'000);
    }

    void manualClockFiresDueTimersInOrder() {
        ManualClock clock(0);
        QObject context;
        QStringList fired;
        // The name is captured by value because the argument is gone when the timer fires.
        // Appending nowMs shows that the clock stands at each timer's due time while it fires, not
        // at the end of the step.
        auto record = [&](const QString &name) {
            return [&fired, &clock, name] { fired << name + u'@' + QString::number(clock.nowMs()); };
        };
        clock.singleShot(300, &context, record(QStringLiteral("c")));
        clock.singleShot(100, &context, record(QStringLiteral("a")));
        clock.singleShot(300, &context, record(QStringLiteral("d"))); // same time: after c
        // Fires at 100, so nested falls due at 250, inside the step to 300, and later at 600,
        // beyond it.
        clock.singleShot(100, &context, [&] {
            fired << QStringLiteral("b@%1").arg(clock.nowMs());
            // Set while firing and due within the step: fires in the same step.
            clock.singleShot(150, &context, record(QStringLiteral("nested")));
            clock.singleShot(500, &context, record(QStringLiteral("later")));
        });
        clock.advance(99);
        QVERIFY(fired.isEmpty());
        // 99 + 201 reaches exactly 300, and timers due at that moment fire too.
        clock.advance(201);
        QCOMPARE(fired,
                 (QStringList{QStringLiteral("a@100"), QStringLiteral("b@100"), QStringLiteral("nested@250"),
                              QStringLiteral("c@300"), QStringLiteral("d@300")}));
        QCOMPARE(clock.nowMs(), 300);
        QCOMPARE(clock.pendingTimers(), 1);
        clock.advance(300);
        QCOMPARE(fired.last(), QStringLiteral("later@600"));
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void manualClockDropsTimersOfDestroyedContexts() {
        ManualClock clock(0);
        auto context = std::make_unique<QObject>();
        int fired = 0;
        clock.singleShot(10, context.get(), [&] { ++fired; });
        context.reset();
        clock.advance(10);
        QCOMPARE(fired, 0);
        // The entry of a destroyed context is also removed, not just skipped.
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void clockTimerRestartsStopsAndRepeats() {
        ManualClock clock(0);
        Clock::install(&clock);
        ClockTimer timer;
        QSignalSpy timeouts(&timer, &ClockTimer::timeout);
        timer.setSingleShot(true);
        timer.start(100);
        clock.advance(60);
        // At 60 the timer is set anew and falls due at 160. The next step ends at 120 without a
        // timeout, and 40 more reach it.
        timer.start(100); // restarted: the first start no longer counts
        clock.advance(60);
        QCOMPARE(timeouts.count(), 0);
        clock.advance(40);
        QCOMPARE(timeouts.count(), 1);
        QVERIFY(!timer.isActive());

        timer.start(100);
        timer.stop();
        clock.advance(500);
        QCOMPARE(timeouts.count(), 1);

        timer.setSingleShot(false);
        timer.start(100);
        // One step of 350 covers three intervals, so the count goes from 1 to 4. The next timeout
        // is still pending and the timer stays active.
        clock.advance(350);
        QCOMPARE(timeouts.count(), 4);
        QVERIFY(timer.isActive());
        timer.stop();
        clock.advance(500);
        QCOMPARE(timeouts.count(), 4);
        Clock::install(nullptr);
    }

    void systemClockTimersRunOnTheEventLoop() {
        auto context = std::make_unique<QObject>();
        bool fired = false;
        // Starts true and is cleared by the callback, so it stays true only if the timer of the
        // destroyed context does not fire.
        bool dropped = true;
        Clock::instance().singleShot(1, context.get(), [&] { fired = true; });
        auto goneSoon = std::make_unique<QObject>();
        Clock::instance().singleShot(1, goneSoon.get(), [&] { dropped = false; });
        goneSoon.reset();
        // Runs the event loop until the first timer has fired; without it neither callback could
        // run.
        QTRY_VERIFY(fired);
        QVERIFY(dropped);
    }
};

TW_TEST_GUILESS_MAIN(FoundationTest)
#include "tst_foundation.moc"
