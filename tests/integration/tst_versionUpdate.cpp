// The update flow against a real sandbox: which releases are offered, what the dialog says, and
// what happens to the installer — downloaded, checked against the publisher key, run or refused.
#include "answerCopy.h"
#include "services/init/initAppConfig.h"
#include "services/init/initDeviceInfo.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"
#include "services/versionControl/semanticVersion.h"
#include "services/versionControl/versionServe.h"
#include "utils/console.h"

#include "sandboxProcess.h"
#include "testEnvironment.h"
#include "testPublisher.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records what the user would see and answers the dialog as told.
class ScriptedUpdateUi : public VersionUpdateUi {
public:
    // The default accepts the update, so the download tests run on past the dialog. False declines
    // it, and an empty optional stands for a dialog closed without an answer.
    std::optional<bool> answer = true;
    QStringList events;
    QString confirmText;
    bool confirmForced = false;
    // The two starting values differ on purpose: if no progress is ever reported, comparing
    // lastReceived with lastTotal fails instead of matching by accident, and the check for a total
    // above zero fails too.
    qint64 lastReceived = -1;
    qint64 lastTotal = -2;
    QStringList toasts;

    // The text and the flag are stored before the answer is returned, so a test can read them
    // after update() whatever the answer was.
    QCoro::Task<std::optional<bool>> confirm(const QString &text, bool isForced) override {
        events << u"confirm"_s;
        confirmText = text;
        confirmForced = isForced;
        co_return answerCopy(answer);
    }
    void openProgress() override { events << u"openProgress"_s; }
    // Only the latest pair is kept and nothing is added to events, because the number of progress
    // reports depends on how the data arrives and would make the event order unpredictable.
    void updateProgress(qint64 received, qint64 total) override {
        lastReceived = received;
        lastTotal = total;
    }
    void closeProgress() override { events << u"closeProgress"_s; }
    void showErrorToast(const QString &text) override { toasts << text; }
};

// Makes a separate TestPublisher and keeps only its public PEM text. The row that uses it expects
// a correctly signed installer to be refused, since this key is not the one that signed it.
QByteArray strangerKeyPem() {
    return TestPublisher().publicPem();
}

} // namespace

class VersionUpdateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    // Shared by the whole run: it holds the preferences database and the support folder. Downloads
    // would therefore carry over from one row to the next if init() did not delete them.
    QTemporaryDir m_dir;
    QStringList m_console;
    QList<int> m_exits;

    // QVERIFY2 returns only from this helper. A refused request marks the test as failed, but the
    // calling test goes on with its next statement.
    void release(const QJsonObject &fields) {
        const auto response =
            m_sandbox->call("POST", u"sandbox/account/release"_s, QJsonDocument(fields).toJson());
        QVERIFY2(response.status == 200, response.raw.constData());
    }

    // Publishes under the platform name that InitDeviceInfo reports, not under a fixed one, so the
    // client under test is the one that finds the release. InitDeviceInfo::call() must have run
    // before this is used.
    void linuxRelease(const QString &version, const QString &variant = u"valid"_s, bool forced = false,
                      const QString &notes = u"修复若干问题"_s) {
        release({{u"platform"_s, InitDeviceInfo::platform()},
                 {u"version"_s, version},
                 {u"variant"_s, variant},
                 {u"is_forced"_s, forced},
                 {u"update_content"_s, notes}});
    }

    // Leaves publisherKeyPem untouched, which is the "configured" case of the signature test. The
    // other key cases overwrite the field on the returned copy.
    VersionServe::Options options(const QString &current = u"1.4.2"_s) {
        VersionServe::Options options;
        options.currentVersion = current;
        options.supportDir = m_dir.filePath(u"support"_s);
        // Records the exit status in place of ending the process, which would stop the test run in
        // the middle of a row.
        options.endClient = [this](int status) { m_exits << status; };
        return options;
    }

    QString downloads() const { return m_dir.filePath(u"support/Downloads"_s); }

private slots:
    // The order matters: the settings path comes from the running sandbox, and the later steps
    // work with those settings and with the opened storage. The console sink goes in last, so the
    // lines of the setup itself are not collected.
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
        QVERIFY(DeploymentSettings::loadFromFile(m_sandbox->settingsPath()));
        QVERIFY(!DeploymentSettings::installerPublisherKeyFile().isEmpty());
        QVERIFY2(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))),
                 qPrintable(Storage::instance().errorString()));
        QVERIFY(QCoro::waitFor(InitAppConfig::initEncrypt()));
        QVERIFY(QCoro::waitFor(InitDeviceInfo::call()));
        Console::setSink([this](const QString &line) { m_console << line; });
    }

    // Qt Test calls this before each data row as well as before each plain test, so console lines,
    // exit codes and downloaded files belong to one row only.
    void init() {
        m_console.clear();
        m_exits.clear();
        QDir(downloads()).removeRecursively();
    }

    // The sink captures this object, so it has to be removed before the object is destroyed.
    void cleanupTestCase() { Console::setSink(nullptr); }

    // The rows follow semantic version precedence. As text, "1.4.10" sorts before "1.4.2", but as
    // numbers 10 is greater than 2. A pre-release ranks below its own release, so 1.4.2-rc.1 is
    // older than 1.4.2, while 1.5.0-rc.1 is newer. Build metadata does not count.
    void offersOnlyANewerVersion_data() {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("offered");
        QTest::newRow("1.4.10 after 1.4.2: numbers, not text") << u"1.4.10"_s << true;
        QTest::newRow("the running version") << u"1.4.2"_s << false;
        QTest::newRow("an older version") << u"1.4.1"_s << false;
        QTest::newRow("next minor's pre-release") << u"1.5.0-rc.1"_s << true;
        QTest::newRow("this version's pre-release") << u"1.4.2-rc.1"_s << false;
        QTest::newRow("same version, other build") << u"1.4.2+build.9"_s << false;
    }
    void offersOnlyANewerVersion() {
        QFETCH(QString, latest);
        QFETCH(bool, offered);
        linuxRelease(latest);
        auto ui = std::make_shared<ScriptedUpdateUi>();
        // Declining keeps the row to the decision alone: a "confirm" event shows that the release
        // was offered, and no download may follow.
        ui->answer = false;
        VersionServe serve(ui, options());
        QCoro::waitFor(serve.update());
        QCOMPARE(ui->events, offered ? QStringList{u"confirm"_s} : QStringList{});
        QCOMPARE(m_console.contains(u"暂不用更新"_s), !offered);
        QCOMPARE(m_console.contains(u"res:false"_s), offered);
        // The requested version is expected as SemanticVersion prints it, not as the raw text. The
        // parse result is dereferenced directly, so a new row here needs a version that parses;
        // unparsable ones belong to aCheckThatFailsLooksLikeNoUpdate.
        QVERIFY(m_console.contains(u"桌面端_版本:1.4.2,请求_版本:"_s +
                                   SemanticVersion::parse(latest)->toString() + u",是否有最新的版本:"_s +
                                   (offered ? u"true"_s : u"false"_s)));
        QVERIFY(!QDir(downloads()).exists() || QDir(downloads()).isEmpty());
        QVERIFY(m_exits.isEmpty());
    }

    void theDialogCarriesTheNotesAndTheForcedFlag_data() {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("ending");
        QTest::newRow("optional update") << false << u"是否立即更新？"_s;
        QTest::newRow("forced update") << true << u"此版本为强制性更新，请您及时获取新版本。"_s;
    }
    void theDialogCarriesTheNotesAndTheForcedFlag() {
        QFETCH(bool, forced);
        QFETCH(QString, ending);
        // The backend sends line breaks as the two characters "\" and "n".
        linuxRelease(u"2.0.0"_s, u"valid"_s, forced, u"1. 批量下载\\n2. 修复问题"_s);
        auto ui = std::make_shared<ScriptedUpdateUi>();
        ui->answer = std::nullopt; // closed without an answer: treated as no
        VersionServe serve(ui, options());
        QCoro::waitFor(serve.update());
        // The literal sent above holds a backslash and an "n" as two characters, and here a real
        // line break is expected in their place. The ending follows the notes on a line of its
        // own.
        QCOMPARE(ui->confirmText, u"检测到新版本，更新内容为：\n\n1. 批量下载\n2. 修复问题\n"_s + ending);
        QCOMPARE(ui->confirmForced, forced);
        QCOMPARE(serve.isForced(), forced);
        QVERIFY(m_console.contains(u"res:null"_s));
        QCOMPARE(ui->events, QStringList{u"confirm"_s});
    }

    void aCheckThatFailsLooksLikeNoUpdate_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("line");
        QTest::newRow("no release for this platform") << u"none"_s << u"暂不用更新"_s;
        QTest::newRow("only another platform has one") << u"windows"_s << u"暂不用更新"_s;
        QTest::newRow("a version that does not parse") << u"1.4"_s << u"检查版本更新出错：无法解析版本 1.4"_s;
        QTest::newRow("backend unreachable") << u"down"_s << u"暂不用更新"_s;
    }
    void aCheckThatFailsLooksLikeNoUpdate() {
        QFETCH(QString, setup);
        QFETCH(QString, line);
        // The sandbox keeps releases between tests, so the one left by an earlier test is
        // withdrawn first. Without this the "none" and "windows" rows would find an update for
        // this platform.
        release({{u"platform"_s, InitDeviceInfo::platform()}, {u"remove"_s, true}});
        if (setup == u"windows")
            release({{u"platform"_s, u"windows"_s}, {u"version"_s, u"9.9.9"_s}});
        else if (setup == u"1.4")
            linuxRelease(u"1.4"_s);
        else if (setup == u"down")
            QVERIFY(m_sandbox->setFault(u"/mobileapp/settings/version/get_latest_version"_s,
                                        {{u"status"_s, 503}, {u"times"_s, 1}}));
        // Empties the request log, so that the request examined below can only come from this
        // row's check.
        m_sandbox->clearRequests();
        auto ui = std::make_shared<ScriptedUpdateUi>();
        VersionServe serve(ui, options());
        QVERIFY(!QCoro::waitFor(serve.isNewVersions()));
        QVERIFY(ui->events.isEmpty());
        // Only the row with the unparsable version has a message of its own to look for. The
        // others are judged by the false result and the absence of dialog events.
        if (line != u"暂不用更新")
            QVERIFY2(m_console.contains(line), qPrintable(m_console.join(u" | "_s)));
        // The request named this platform, so a Linux client is never offered a Windows installer.
        const auto request = m_sandbox->lastRequest(u"/mobileapp/settings/version/get_latest_version"_s);
        QVERIFY(request);
        QVERIFY2(request->value(u"query"_s).toString().contains(u"platform="_s + InitDeviceInfo::platform()),
                 qPrintable(request->value(u"query"_s).toString()));
        // Withdraws the other platform's release and drops any fault, so the following rows and
        // tests start from a sandbox without them.
        release({{u"platform"_s, u"windows"_s}, {u"remove"_s, true}});
        m_sandbox->clearFaults();
    }

    // A refused signature and a missing key give the "下载出错！" toast, while a failed transfer such
    // as the 404 gives "下载失败，请重试！". The console line tells apart the causes that share a toast.
    void theInstallerRunsOnlyWhenItsSignatureHolds_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("key"); // "configured", "none", "stranger"
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("line");
        QTest::newRow("genuine installer")
            << u"valid"_s << u"configured"_s << true << QString()
            << u"安装完成：Tarnwick 1.4.10 sandbox installer: nothing to install.\n"_s;
        QTest::newRow("tampered installer") << u"tampered"_s << u"configured"_s << false << u"下载出错！"_s
                                            << u"下载出错：安装包签名校验失败"_s;
        QTest::newRow("installer missing (404)") << u"missing"_s << u"configured"_s << false
                                                 << u"下载失败，请重试！"_s << u"下载失败，状态码：404"_s;
        QTest::newRow("no publisher key configured")
            << u"valid"_s << u"none"_s << false << u"下载出错！"_s << u"下载出错：未配置安装包发布者公钥"_s;
        QTest::newRow("signed by someone else")
            << u"valid"_s << u"stranger"_s << false << u"下载出错！"_s << u"下载出错：安装包签名校验失败"_s;
    }
    void theInstallerRunsOnlyWhenItsSignatureHolds() {
        QFETCH(QString, variant);
        QFETCH(QString, key);
        QFETCH(bool, runs);
        QFETCH(QString, toast);
        QFETCH(QString, line);
        linuxRelease(u"1.4.10"_s, variant);
        auto ui = std::make_shared<ScriptedUpdateUi>();
        VersionServe::Options settings = options();
        if (key == u"none")
            settings.publisherKeyPem = QByteArray();
        else if (key == u"stranger")
            settings.publisherKeyPem = strangerKeyPem();
        VersionServe serve(ui, settings);
        QCoro::waitFor(serve.update());

        const QString installer = downloads() + u"/tarnwick-setup-1.4.10.sh"_s;
        // Only the first two events are fixed exactly. The next check then needs closeProgress at
        // a later index; if it is absent, indexOf gives -1, which is below the index 1 of
        // openProgress, and the check fails.
        QCOMPARE(ui->events.mid(0, 2), (QStringList{u"confirm"_s, u"openProgress"_s}));
        QVERIFY(ui->events.indexOf(u"closeProgress"_s) > ui->events.indexOf(u"openProgress"_s));
        QVERIFY2(m_console.contains(line), qPrintable(m_console.join(u" | "_s)));
        QCOMPARE(ui->toasts, toast.isEmpty() ? QStringList{} : QStringList{toast});
        // A successful run ends the client exactly once with status 0. After a refusal the list
        // stays empty, meaning the client keeps running.
        QCOMPARE(m_exits, runs ? QList<int>{0} : QList<int>{});
        QCOMPARE(m_console.filter(u"安装完成："_s).size(), runs ? 1 : 0);
        QVERIFY(m_console.filter(u"tampered installer ran"_s).isEmpty());
        // With a 404 no file is ever completed. In every other row the download finishes, even
        // when the signature is refused afterwards, so the completion line and full progress are
        // expected there too.
        if (variant == u"missing") {
            QVERIFY(!m_console.filter(u"文件下载完成："_s).size());
        } else {
            QVERIFY(m_console.contains(u"文件下载完成："_s + installer));
            QCOMPARE(ui->lastReceived, ui->lastTotal);
            QVERIFY(ui->lastTotal > 0);
        }
        // Only an installer that passed its check is kept, and only it may be executed.
        QCOMPARE(QFile::exists(installer), runs);
        if (runs)
            QVERIFY(QFileInfo(installer).isExecutable());
    }

    // The fault cuts the installer short once. This counts as a failed transfer, not a bad
    // signature, so the retry toast is expected, the client is not ended and no partial file may
    // remain under the installer's name.
    void aBrokenDownloadIsReportedAndNothingInstalled() {
        linuxRelease(u"1.4.10"_s);
        const QString path =
            u"/sandbox-downloads/"_s + InitDeviceInfo::platform() + u"/tarnwick-setup-1.4.10.sh"_s;
        QVERIFY(m_sandbox->setFault(path, {{u"truncate"_s, true}, {u"times"_s, 1}}));
        auto ui = std::make_shared<ScriptedUpdateUi>();
        VersionServe serve(ui, options());
        QCoro::waitFor(serve.update());
        QCOMPARE(ui->toasts, QStringList{u"下载失败，请重试！"_s});
        QVERIFY2(!m_console.filter(u"下载失败："_s).isEmpty(), qPrintable(m_console.join(u" | "_s)));
        QVERIFY(m_exits.isEmpty());
        QVERIFY(!QFile::exists(downloads() + u"/tarnwick-setup-1.4.10.sh"_s));
        m_sandbox->clearFaults();
    }
};

TW_TEST_GUILESS_MAIN(VersionUpdateTest)
#include "tst_versionUpdate.moc"
