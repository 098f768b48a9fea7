/*
 * Runs the three static calls of LocalFilePicker as coroutines against a fake host plugin, with no
 * real dialog. The fake sits in a plugin registry that the current HostHandles points to, so a
 * call finds it by the file selector's plugin name, passes a method and arguments, and gets the
 * canned answer back. Tests set the answer, wait for the coroutine, then read what the fake
 * recorded. The handles are process-wide state, so they are installed again before each test.
 */
#include "services/upload/localFilePicker.h"
#include "utils/hostHandles.h"

#include "hostapi/hostPlugin.h"
#include "hostapi/pluginNames.h"
#include "hostapi/pluginRegistry.h"

#include "testEnvironment.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The host's file selector, answering what a user would have chosen (null: cancelled) and
// keeping what it was asked.
class FakeFileSelector : public hostapi::HostPlugin {
public:
    QVariant answer;
    QString method;
    QVariantMap arguments;
    QString name() const override { return hostapi::pluginNames::fileSelector(); }
    // Replies before returning, so the awaiting coroutine gets its answer without a running event
    // loop. A null answer is still sent as a success, which is how a cancelled dialog is told from
    // a failed call.
    void invokeMethod(const QString &called, const QVariantMap &given, hostapi::ReplyHandler reply) override {
        method = called;
        arguments = given;
        reply(hostapi::MethodReply::success(answer));
    }
};

} // namespace

class LocalFilePickerTest : public QObject {
    Q_OBJECT

    hostapi::PluginRegistry m_plugins;
    // Borrowed: m_plugins owns the selector once it is registered, and both live as long as the
    // test object.
    FakeFileSelector *m_selector = nullptr;

    void installSelector() {
        HostHandles handles;
        handles.plugins = &m_plugins;
        HostHandles::setCurrent(handles);
    }

private slots:
    void initTestCase() {
        auto selector = std::make_unique<FakeFileSelector>();
        m_selector = selector.get();
        m_plugins.registerPlugin(std::move(selector));
    }
    void init() { installSelector(); }
    void cleanupTestCase() { HostHandles::setCurrent({}); }

    void dialogsAskTheHostWithTheirTitle_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("chosen"); // empty: nothing
        const QString title = u"请选择保存文件目录"_s;
        QTest::newRow("folder chosen")
            << false << QVariant(u"/home/u/图片"_s) << u"getDirectoryPath"_s << u"/home/u/图片"_s;
        QTest::newRow("folder dialog cancelled") << false << QVariant() << u"getDirectoryPath"_s << QString();
        QTest::newRow("save path chosen")
            << true << QVariant(u"/home/u/a.jpg"_s) << u"getSavePath"_s << u"/home/u/a.jpg"_s;
        QTest::newRow("save dialog cancelled") << true << QVariant() << u"getSavePath"_s << QString();
        // The host may answer with an empty string instead of null; both must come back as no
        // value.
        QTest::newRow("an empty answer counts as cancelled")
            << true << QVariant(QString()) << u"getSavePath"_s << QString();
    }
    void dialogsAskTheHostWithTheirTitle() {
        QFETCH(bool, save);
        QFETCH(QVariant, answer);
        QFETCH(QString, method);
        QFETCH(QString, chosen);
        m_selector->answer = answer;
        const std::optional<QString> result =
            save ? QCoro::waitFor(LocalFilePicker::chooseSaveFile(u"请选择保存文件目录"_s, u"a.jpg"_s))
                 : QCoro::waitFor(LocalFilePicker::chooseFolder(u"请选择保存文件目录"_s));
        QCOMPARE(m_selector->method, method);
        QCOMPARE(m_selector->arguments.value(u"title"_s).toString(), u"请选择保存文件目录"_s);
        if (save)
            QCOMPARE(m_selector->arguments.value(u"suggestedName"_s).toString(), u"a.jpg"_s);
        QCOMPARE(result.value_or(QString()), chosen);
        // value_or alone would let an engaged but empty optional pass as cancelled, so the
        // presence of a value is compared too.
        QCOMPARE(result.has_value(), !chosen.isEmpty());
    }

    void withoutAHostPickerNothingIsChosen() {
        // Replaces the handles that init() installed, leaving no plugin registry to ask; the next
        // init() restores them.
        HostHandles::setCurrent({});
        QVERIFY(!QCoro::waitFor(LocalFilePicker::chooseFolder(u"t"_s)));
        QVERIFY(!QCoro::waitFor(LocalFilePicker::chooseSaveFile(u"t"_s, u"a.jpg"_s)));
        QVERIFY(QCoro::waitFor(LocalFilePicker::pick(true)).isEmpty());
    }
};

TW_TEST_GUILESS_MAIN(LocalFilePickerTest)
#include "tst_localFilePicker.moc"
