/*
 * Runs the client's self-update from the version check to the installer's end. update calls
 * isNewVersions, which stores the address, the notes and the forced flag in members, then asks the
 * user and hands over to downloadUpdate and installUpdate. The installer is saved without the
 * right to execute, and gets it only after its signature has been verified. Failures in the last
 * two steps go through fail and end the flow, while a failed version check only means that no
 * update is offered.
 */
#include "services/versionControl/versionServe.h"

#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/getInfo/plainDownload.h"
#include "services/init/initDeviceInfo.h"
#include "services/settings/deploymentSettings.h"
#include "services/versionControl/installerFileName.h"
#include "services/versionControl/installerSignature.h"
#include "services/versionControl/semanticVersion.h"
#include "utils/console.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

const QString versionPath = u"/mobileapp/settings/version/get_latest_version"_s;

QString boolText(bool value) {
    return value ? u"true"_s : u"false"_s;
}

// A version member "used in its text form": numbers and texts alike.
QString textForm(const QJsonValue &value) {
    // Values that are no text, number or bool, and a missing member, give empty text, which the
    // version parser then refuses.
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return boolText(value.toBool());
    return {};
}

QByteArray readKeyFile(const QString &path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 64 KiB, so a wrong path to a huge file cannot fill the memory. An unreadable
    // file gives empty bytes, which verify reports as a missing key.
    return file.read(64 * 1024);
}

} // namespace

VersionServe::VersionServe(std::shared_ptr<VersionUpdateUi> ui, Options options)
    : m_ui(std::move(ui))
    , m_options(std::move(options)) {
    // An explicit version wins, then the application's own, then the one built in, so the
    // comparison has a text to work with even before the application sets its version.
    if (m_options.currentVersion.isEmpty())
        m_options.currentVersion = QCoreApplication::applicationVersion().isEmpty()
                                       ? QStringLiteral(TARNWICK_VERSION)
                                       : QCoreApplication::applicationVersion();
    if (!m_options.endClient)
        m_options.endClient = [](int status) { QCoreApplication::exit(status); };
    if (m_options.supportDir.isEmpty())
        m_options.supportDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

VersionServe::~VersionServe() = default;

void VersionServe::startUpdate(std::shared_ptr<VersionUpdateUi> ui, Options options) {
    // The coroutine's frame owns the service until the flow has finished.
    [](std::shared_ptr<VersionUpdateUi> ui, Options options) -> QCoro::Task<void> {
        // The lambda captures nothing, since its closure object is gone after this statement while
        // the coroutine may still be suspended. What the flow needs comes in as parameters, which
        // live in the frame.
        VersionServe serve(std::move(ui), std::move(options));
        co_await serve.update();
    }(std::move(ui), std::move(options));
}

QString VersionServe::offerText(const QString &notes, bool isForced) {
    return u"检测到新版本，更新内容为：\n\n"_s + notes + u'\n' +
           (isForced ? u"此版本为强制性更新，请您及时获取新版本。"_s : u"是否立即更新？"_s);
}

QCoro::Task<bool> VersionServe::isNewVersions() {
    const std::optional<SemanticVersion> current = SemanticVersion::parse(m_options.currentVersion);
    const QVariantMap query{{u"user_id"_s, ConstantUserId::currentUserId()},
                            {u"platform"_s, InitDeviceInfo::platform()}};
    // The options may name a backend of their own; otherwise the shared client is used.
    BackendClient &client = m_options.backend ? *m_options.backend : BackendClient::shared();
    const BackendOutcome outcome = co_await client.get(versionPath, query);
    if (!outcome.succeeded())
        co_return false;
    const QJsonValue data = outcome.data();
    // No data is treated as no update and passes quietly, unlike malformed data, which is logged
    // below.
    if (data.isUndefined() || data.isNull())
        co_return false;

    // toObject gives an empty object for any other type, so the members can be read before the
    // type is checked.
    const QJsonObject latestInfo = data.toObject();
    const QString versionText = textForm(latestInfo.value(u"version"_s));
    const std::optional<SemanticVersion> latest = SemanticVersion::parse(versionText);
    const QJsonValue forced = latestInfo.value(u"is_forced"_s);
    // The tests run from the outermost cause inwards and only the first is reported, so data that
    // is no object is not blamed on its missing version.
    QString error;
    if (!data.isObject())
        error = u"data 不是对象"_s;
    else if (!current)
        error = u"无法解析当前版本 "_s + m_options.currentVersion;
    else if (!latest)
        error = u"无法解析版本 "_s + versionText;
    else if (!forced.isBool())
        error = u"is_forced 缺失或不是布尔值"_s;
    if (!error.isEmpty()) {
        Console::line(u"检查版本更新出错："_s + error);
        co_return false;
    }
    // Stored only once every check has passed, so a refused reply leaves these members untouched.
    m_downloadUrl = latestInfo.value(u"download_url"_s).toString();
    m_updateContent = latestInfo.value(u"update_content"_s).toString();
    m_isForced = forced.toBool();
    Console::line(u"桌面端_版本:"_s + current->toString() + u",请求_版本:"_s + latest->toString() +
                  u",是否有最新的版本:"_s + boolText(*current < *latest));
    // 1.4.10 is offered to 1.4.2, but a version that differs only in its build part is not.
    co_return *latest > *current;
}

QCoro::Task<void> VersionServe::update() {
    if (!co_await isNewVersions()) {
        Console::line(u"暂不用更新"_s);
        co_return;
    }
    // The notes may carry a line break as the two characters backslash and n. replace works in
    // place, so it is applied to a copy.
    const QString notes = QString(m_updateContent).replace(u"\\n"_s, u"\n"_s);
    const QString text = offerText(notes, m_isForced);
    const std::optional<bool> answer = co_await m_ui->confirm(text, m_isForced);
    Console::line(u"res:"_s + (answer ? boolText(*answer) : u"null"_s));
    // A dialog closed without an answer counts as a refusal.
    if (answer.value_or(false))
        co_await downloadUpdate();
}

QCoro::Task<QString> VersionServe::findLocalPath() {
    const QString path = m_options.supportDir + u"/Downloads"_s;
    // mkpath also succeeds when the folder is already there, so this can run before each download.
    QDir().mkpath(path);
    co_return path;
}

void VersionServe::fail(const QString &debugLine, const QString &toast) {
    // installUpdate fails after the progress display has already been closed, so closeProgress
    // must tolerate a second call.
    m_ui->closeProgress();
    Console::line(debugLine);
    m_ui->showErrorToast(toast);
}

QCoro::Task<void> VersionServe::downloadUpdate() {
    m_ui->openProgress();
    const QUrl url(m_downloadUrl);
    const QString folder = co_await findLocalPath();
    const QString path = folder + u'/' + installerFileName(url);

    // The callback holds its own share of the UI and does not refer to this service.
    std::shared_ptr<VersionUpdateUi> ui = m_ui;
    const std::function<void(qint64, qint64)> progress = [ui](qint64 received, qint64 total) {
        ui->updateProgress(received, total);
    };
    const PlainDownload download = co_await PlainDownload::get(url, progress);
    // Three failures are told apart: a 200 whose body broke off, another HTTP status, and, last,
    // no status at all, which is 0 and carries only an error text.
    if (download.status == 200 && !download.error.isEmpty()) {
        fail(u"下载失败："_s + download.error, u"下载失败，请重试！"_s);
        co_return;
    }
    if (download.status != 200 && download.status != 0) {
        fail(u"下载失败，状态码："_s + QString::number(download.status), u"下载失败，请重试！"_s);
        co_return;
    }
    if (!download.succeeded()) {
        fail(u"下载出错："_s + download.error, u"下载出错！"_s);
        co_return;
    }

    // Written owner-only and not executable: nothing runs it before its signature is checked.
    QSaveFile file(path);
    // The order matters: permissions are set before the first byte is written, and commit() puts
    // the file under its final name only when all the steps before it have worked.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(download.body) != download.body.size() || !file.commit()) {
        fail(u"下载出错："_s + file.errorString(), u"下载出错！"_s);
        co_return;
    }
    Console::line(u"文件下载完成："_s + path);
    m_ui->closeProgress();
    co_await installUpdate(path);
}

QCoro::Task<void> VersionServe::installUpdate(QString path) {
    const QUrl signatureUrl = InstallerSignature::signatureUrl(QUrl(m_downloadUrl));
    const PlainDownload signature = co_await PlainDownload::get(signatureUrl);
    QFile file(path);
    // The file is opened only if the signature arrived, so the message below can tell from the
    // signature alone which of the two failed.
    if (!signature.succeeded() || !file.open(QIODevice::ReadOnly)) {
        // Without a signature the installer cannot be checked, so it is removed just like one that
        // fails the check.
        QFile::remove(path);
        fail(u"下载出错："_s + (signature.succeeded() ? file.errorString() : u"无法获取安装包签名"_s),
             u"下载出错！"_s);
        co_return;
    }
    // The whole file is loaded because verify needs the complete message in one piece.
    const QByteArray installer = file.readAll();
    file.close();
    // A key given in the options wins even when it is empty; verify then refuses it, with no
    // fallback to the key file.
    const QByteArray key = m_options.publisherKeyPem
                               ? *m_options.publisherKeyPem
                               : readKeyFile(DeploymentSettings::installerPublisherKeyFile());
    // The future is named: GCC 12 destroys some temporaries of a co_await expression twice.
    QFuture<std::pair<bool, QString>> verifying =
        QtConcurrent::run([installer, signature = signature.body, key] {
            // Runs on a worker thread with captured copies only, so it touches no member of the
            // service.
            QString reason;
            const bool verified = InstallerSignature::verify(installer, signature, key, &reason);
            return std::pair(verified, reason);
        });
    const std::pair<bool, QString> verdict = co_await verifying;
    if (!verdict.first) {
        // An installer that failed its check is not left where it could be started by hand.
        QFile::remove(path);
        fail(u"下载出错："_s + verdict.second, u"下载出错！"_s);
        co_return;
    }
    // Granted only after the check has passed; on Unix the start below would fail without it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Started directly (no shell) and without arguments.
    QProcess process;
    process.setProgram(path);
    process.start();
    // A program that cannot be started is reported here, and the client keeps running.
    if (!co_await qCoro(process).waitForStarted()) {
        fail(u"安装出错："_s + process.errorString(), u"安装失败，请重试！"_s);
        co_return;
    }
    // Waits without a time limit, because destroying the QProcess at the end of this coroutine
    // would kill an installer that is still running.
    co_await qCoro(process).waitForFinished(-1);
    Console::line(u"安装完成："_s + QString::fromLocal8Bit(process.readAllStandardOutput()));
    // Comes last, so the client is asked to quit only after the installer process has ended.
    m_options.endClient(0);
}
