/*
 * Checks the functions that turn the raw fields of a transfer record into what its row shows: the
 * view it belongs to, the kind and name of its file, its time, its progress texts and its buttons.
 * They are called with plain values and no provider or store, so the cases share no state and need
 * no order. Where a method has a partner ending in _data, Qt Test runs it once per row of that
 * table, and QFETCH takes the columns by name, so names and types must agree between the two.
 */
#include "provider/transfer/transferRows.h"

#include "testEnvironment.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::StringLiterals;
using TransferRows::Action;
using TransferRows::FileKind;
using TransferRows::RowAction;
using TransferRows::View;

// Status numbers appear bare in these tables: 1 waiting, 2 running, 3 finished, 4 paused, 5
// failed, as the row names of buttonsPerState_data give them.
class TransferRowsTest : public QObject {
    Q_OBJECT

private slots:
    void viewByFirstStatus_data() {
        QTest::addColumn<QList<int>>("status");
        QTest::addColumn<View>("view");
        QTest::newRow("default [1]") << QList<int>{1} << View::InProgress;
        QTest::newRow("in progress 1,2") << QList<int>{1, 2} << View::InProgress;
        QTest::newRow("finished 3") << QList<int>{3} << View::Finished;
        QTest::newRow("failed 4,5") << QList<int>{4, 5} << View::PausedOrFailed;
        // A leading 2 does not select the in-progress view, although that view does show state 2:
        // of the leading values tried here, 1 picks InProgress and 3 picks Finished, while 2, 4, 5
        // and 9 end in PausedOrFailed.
        QTest::newRow("only the first counts: 2,1") << QList<int>{2, 1} << View::PausedOrFailed;
        QTest::newRow("3 after 5") << QList<int>{5, 3} << View::PausedOrFailed;
        QTest::newRow("unknown 9") << QList<int>{9} << View::PausedOrFailed;
        // An empty list is treated like the default [1], not like an unknown number.
        QTest::newRow("nothing usable") << QList<int>{} << View::InProgress;
    }
    void viewByFirstStatus() {
        QFETCH(QList<int>, status);
        QFETCH(View, view);
        QCOMPARE(TransferRows::viewFor(status), view);
    }

    void statesPerView() {
        const QList<int> states{1, 2, 3, 4, 5};
        // Tries the five states against one view, so a state shown where it does not belong fails
        // the comparison just as a missing one does.
        auto shown = [&](View view) {
            QList<int> result;
            for (int state : states)
                if (TransferRows::shows(view, state))
                    result << state;
            return result;
        };
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma
        // into further macro arguments.
        QCOMPARE(shown(View::InProgress), (QList<int>{1, 2}));
        QCOMPARE(shown(View::Finished), (QList<int>{3}));
        QCOMPARE(shown(View::PausedOrFailed), (QList<int>{4, 5}));
    }

    void fileKinds_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FileKind>("kind");
        QTest::newRow("no extension") << u"/home/me/README"_s << FileKind::Document;
        QTest::newRow("zip") << u"/apps/orders/pack.zip"_s << FileKind::Archive;
        QTest::newRow("upper-case ZIP") << u"/tmp/PACK.ZIP"_s << FileKind::Archive;
        QTest::newRow("txt") << u"notes.txt"_s << FileKind::Text;
        QTest::newRow("jpg") << u"/tmp/a.jpg"_s << FileKind::Picture;
        // The last extension, gz, is neither zip nor txt, so this archive falls into the same
        // default as a picture.
        QTest::newRow("anything else") << u"/tmp/a.tar.gz"_s << FileKind::Picture;
        // The dot belongs to the folder. A search for the last dot in the whole path would take
        // "2/photo" for an extension.
        QTest::newRow("dotted folder, bare file") << u"/tmp/v1.2/photo"_s << FileKind::Document;
    }
    void fileKinds() {
        QFETCH(QString, path);
        QFETCH(FileKind, kind);
        QCOMPARE(TransferRows::fileKind(path), kind);
    }

    void fileNameIsTheLastElement() {
        QCOMPARE(TransferRows::fileName(u"orders/12/北京.jpg"_s), u"北京.jpg"_s);
        QCOMPARE(TransferRows::fileName(u"plain.png"_s), u"plain.png"_s);
    }

    void modifyTimeInLocalTime_data() {
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<QString>("text");
        // The 59 seconds are cut off, not rounded up to 09:08.
        QTest::newRow("padded") << QDateTime(QDate(2025, 3, 5), QTime(9, 7, 59)) << u"2025-03-05 09:07"_s;
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 12, 31), QTime(23, 59)) << u"2024-12-31 23:59"_s;
    }
    void modifyTimeInLocalTime() {
        QFETCH(QDateTime, local);
        QFETCH(QString, text);
        // The function takes microseconds since the epoch as text. The added 999 stay below one
        // millisecond and must not show. Starting from a local QDateTime keeps the expected text
        // the same in whatever time zone the test runs.
        const QString micros = QString::number(local.toMSecsSinceEpoch() * 1000 + 999);
        QCOMPARE(TransferRows::modifyTimeText(micros), text);
        QCOMPARE(TransferRows::modifyTimeText(u"not a time"_s), QString());
    }

    void statusTexts_data() {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("isUpload");
        QTest::addColumn<QString>("finished");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("fraction");
        QTest::newRow("waiting 2 MB upload")
            << qint64(0) << qint64(2'000'000) << true << QString() << u"0 % "_s << 0.0;
        QTest::newRow("half a download")
            << qint64(50) << qint64(100) << false << QString() << u"50 % "_s << 0.5;
        // 2 of 3 is 66.7 percent, rounded to 67 in the text, while the fraction keeps its full
        // value. The space after the percent sign is part of the text.
        QTest::newRow("rounded") << qint64(2) << qint64(3) << true << QString() << u"67 % "_s << 2.0 / 3;
        QTest::newRow("upload done") << qint64(100) << qint64(100) << true << u"已上传"_s << u"100 % "_s
                                     << 1.0;
        QTest::newRow("download done")
            << qint64(7) << qint64(7) << false << u"已下载"_s << u"100 % "_s << 1.0;
        // With size 0 there is nothing to divide by: the progress stays at zero, and 5 bytes sent
        // against a size of 0 must not count as finished.
        QTest::newRow("size not known yet")
            << qint64(5) << qint64(0) << false << QString() << u"0 % "_s << 0.0;
    }
    void statusTexts() {
        QFETCH(qint64, sent);
        QFETCH(qint64, size);
        QFETCH(bool, isUpload);
        QFETCH(QString, finished);
        QFETCH(QString, percent);
        QFETCH(double, fraction);
        QCOMPARE(TransferRows::finishedText(sent, size, isUpload), finished);
        QCOMPARE(TransferRows::percentText(sent, size), percent);
        // QCOMPARE allows doubles a small relative difference, so 2.0 / 3 need not agree to the
        // last bit.
        QCOMPARE(TransferRows::progressFraction(sent, size), fraction);
    }

    void buttonsPerState_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<Action>>("actions");
        // Waiting and finished rows have the same two actions and differ in the second label,
        // which is why texts and actions are compared separately.
        QTest::newRow("waiting") << 1 << QStringList{u"查看"_s, u"移除任务"_s}
                                 << QList<Action>{Action::Open, Action::Remove};
        // A running transfer offers no removal.
        QTest::newRow("running") << 2 << QStringList{u"查看"_s} << QList<Action>{Action::Open};
        QTest::newRow("finished") << 3 << QStringList{u"查看"_s, u"删除记录"_s}
                                  << QList<Action>{Action::Open, Action::Remove};
        QTest::newRow("paused") << 4 << QStringList{u"恢复到队列"_s, u"移除任务"_s}
                                << QList<Action>{Action::Resume, Action::Remove};
        QTest::newRow("failed") << 5 << QStringList{u"恢复到队列"_s, u"移除任务"_s}
                                << QList<Action>{Action::Resume, Action::Remove};
    }
    void buttonsPerState() {
        QFETCH(int, status);
        QFETCH(QStringList, texts);
        QFETCH(QList<Action>, actions);
        QStringList gotTexts;
        QList<Action> gotActions;
        // Splitting the rows into two lists keeps their order, so the position of a button is
        // checked along with its label and action.
        for (const RowAction &row : TransferRows::actionsFor(status)) {
            gotTexts << row.text;
            gotActions << row.action;
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotActions, actions);
    }
};

TW_TEST_GUILESS_MAIN(TransferRowsTest)
#include "tst_transferRows.moc"
