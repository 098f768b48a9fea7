// Chunked upload of one file to a local sandbox's cloud disk, end to end (digests, precreate,
// parts with five in flight, create), against curl sending the same bytes as the same 4 MiB parts to
// the same upload host: one after another over one connection, and five at a time.
//
//     build/bench/bench_netdisk_upload FILE [--sandbox build/out/tarnwick-sandbox]
//
// The benchmark starts its own sandbox in a temporary data folder and stops it at the end; curl's
// part files go to a temporary folder that is removed afterwards.

#include "benchSupport.h"
#include "netdisk/netdiskClient.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {
// This size cuts the file for the client, for the digests and for curl's part files alike, so both
// sides send identical parts. A 10 MiB file becomes parts of 4, 4 and 2 MiB.
constexpr qint64 partSize = 4 * 1024 * 1024;

// Blocks in a local event loop until the reply finishes, which also happens on a network error. A
// body that isn't JSON comes back as an empty object, so callers looking up a key then get an
// empty string.
QJsonObject post(const QUrl &url, const QSslConfiguration &tls, const QByteArray &body,
                 const QByteArray &type) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    request.setRawHeader("Content-Type", type);
    QNetworkReply *reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject object = QJsonDocument::fromJson(reply->readAll()).object();
    // The loop has returned, so no signal of the reply is still being handled and it can be
    // deleted directly, before its manager goes out of scope.
    delete reply;
    return object;
}
} // namespace

// Exits with 2 on bad usage, 1 when the sandbox, the upload or curl fails, and 0 once the figures
// are printed.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString path;
    QString sandboxBinary = QCoreApplication::applicationDirPath() + u"/../out/tarnwick-sandbox"_s;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        // The bounds check keeps the read of the following argument inside the list. Any other
        // argument is taken as the file, and the last one given wins.
        if (args[i] == u"--sandbox"_s && i + 1 < args.size())
            sandboxBinary = args[++i];
        else
            path = args[i];
    }
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        err << "usage: bench_netdisk_upload FILE [--sandbox PATH]\n";
        return 2;
    }
    const qint64 size = QFileInfo(path).size();
    const double mib = double(size) / (1024.0 * 1024.0);

    // Declared before the process, so it is destroyed after it: the sandbox has ended by the time
    // its data folder is removed.
    QTemporaryDir data;
    QProcess sandbox;
    // With both streams merged, the start-up lines are found whichever one they are printed on.
    sandbox.setProcessChannelMode(QProcess::MergedChannels);
    sandbox.start(sandboxBinary,
                  {u"--data"_s, data.filePath(u"sandbox"_s), u"--port"_s, u"0"_s, u"--seed"_s, u"demo"_s});
    QString baseUrl;
    // The wait ends early if the process exits. The 30 seconds apply to each wait for output, not
    // to the whole start.
    while (sandbox.waitForReadyRead(30'000)) {
        const QString text = QString::fromUtf8(sandbox.readAll());
        for (const QString &line : text.split(u'\n')) {
            if (line.startsWith(u"TARNWICK_SANDBOX_URL="_s))
                baseUrl = line.section(u'=', 1);
        }
        if (text.contains(u"TARNWICK_SANDBOX_READY"_s))
            break;
    }
    if (baseUrl.isEmpty()) {
        err << "the sandbox did not start: " << sandboxBinary << "\n";
        return 1;
    }
    const QString caPath = data.filePath(u"sandbox/ca.pem"_s);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Extends the default certificates instead of replacing them. The client and curl are given
    // the same CA file.
    tls.addCaCertificates(QSslCertificate::fromPath(caPath));
    // The quota is 64 GiB (64 × 1024³ bytes). The returned token authorises both the client's
    // upload and curl's.
    const QString token = post(QUrl(baseUrl + u"sandbox/netdisk/account"_s), tls,
                               R"({"userId":10001,"quotaBytes":68719476736})", "application/json")
                              .value(u"accessToken"_s)
                              .toString();

    // Our client, end to end.
    netdisk::Endpoints endpoints{QUrl(baseUrl), QUrl(baseUrl), QSslCertificate::fromPath(caPath)};
    netdisk::Client client(endpoints, token);
    QElapsedTimer timer;
    timer.start();
    // Progress reaches 0.1 after precreate and 0.9 when the last part is acknowledged: the phases.
    double precreatedSeconds = 0;
    double partsDoneSeconds = 0;
    // Zero means "not recorded yet", so just the first matching report sets each time. Capturing
    // locals by reference works because main stays blocked in waitFor until the upload is over.
    const auto onProgress = [&](double fraction, bool running) {
        const double now = double(timer.nsecsElapsed()) / 1e9;
        if (running && fraction <= 0.1 && precreatedSeconds == 0)
            precreatedSeconds = now;
        if (running && fraction >= 0.9 && partsDoneSeconds == 0)
            partsDoneSeconds = now;
    };
    const auto uploaded =
        QCoro::waitFor(client.uploadFile(path, u"/apps/Tarnwick/bench/client.bin"_s, partSize, onProgress));
    const double clientSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (!uploaded) {
        err << "upload failed: " << uploaded.failure().toString() << "\n";
        return 1;
    }

    // curl: the same parts, as files of their own.
    timer.restart();
    // Timed apart from the upload, whose own time has already been taken. The resulting part list
    // also drives the part files and curl's precreate request.
    const std::optional<netdisk::UploadDigests> digests = netdisk::computeUploadDigests(path, partSize);
    const double digestSeconds = double(timer.nsecsElapsed()) / 1e9;
    QTemporaryDir parts(QDir::tempPath() + u"/bench-parts-XXXXXX"_s);
    QFile source(path);
    source.open(QIODevice::ReadOnly);
    // Reading past the last full part returns just the remainder, so the final file may be
    // shorter. Each QFile closes at the end of its turn, which puts its bytes on disk before curl
    // opens it.
    for (qint64 index = 0; index < digests->partMd5s.size(); ++index) {
        QFile part(parts.filePath(QString::number(index)));
        part.open(QIODevice::WriteOnly);
        part.write(source.read(partSize));
    }
    const QString blockList = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(digests->partMd5s)).toJson(QJsonDocument::Compact));
    // The parts into a session of their own at `remote`, one after another on one connection or
    // five at a time (the client's own window); the seconds taken, or a negative number.
    const auto curlParts = [&](const QByteArray &remote, int inFlight) -> double {
        // The path and the JSON list hold characters such as quotes and brackets that need
        // escaping in a form body.
        const QByteArray precreateBody =
            "path=" + QUrl::toPercentEncoding(QString::fromLatin1(remote)) +
            "&size=" + QByteArray::number(size) +
            "&isdir=0&autoinit=1&rtype=2&block_list=" + QUrl::toPercentEncoding(blockList) +
            "&content-md5=" + digests->contentMd5.toLatin1();
        // Done before the clock starts, so curl's time covers the parts alone.
        const QString uploadId =
            post(QUrl(baseUrl + u"rest/2.0/xpan/file?method=precreate&access_token="_s + token), tls,
                 precreateBody, "application/x-www-form-urlencoded")
                .value(u"uploadid"_s)
                .toString();
        QStringList curlArgs;
        // Without these options curl works through the transfers in order and can reuse the
        // connection.
        if (inFlight > 1)
            curlArgs << u"--parallel"_s << u"--parallel-max"_s << QString::number(inFlight);
        curlArgs << u"--silent"_s << u"--show-error"_s << u"--fail"_s << u"--cacert"_s << caPath;
        for (qint64 index = 0; index < digests->partMd5s.size(); ++index) {
            // Each part needs a request of its own; without --next, all the -F files would go into
            // one form. Since --next resets per-transfer options such as --fail and --cacert, they
            // are repeated.
            if (index > 0)
                curlArgs << u"--next"_s << u"--silent"_s << u"--show-error"_s << u"--fail"_s << u"--cacert"_s
                         << caPath;
            // The index names both the part file and its partseq, which keeps the content matched
            // to its place in the block list.
            curlArgs << u"-o"_s << u"/dev/null"_s << u"-F"_s
                     << u"file=@"_s + parts.filePath(QString::number(index))
                     << baseUrl + u"rest/2.0/pcs/superfile2?method=upload&type=tmpfile&path="_s +
                            QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(remote))) +
                            u"&uploadid="_s + uploadId + u"&partseq="_s + QString::number(index) +
                            u"&access_token="_s + token;
        }
        QProcess curl;
        QElapsedTimer clock;
        clock.start();
        curl.start(u"curl"_s, curlArgs);
        // No time limit, because a large file may well take longer than the default 30 seconds.
        curl.waitForFinished(-1);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (curl.exitCode() != 0) {
            err << "curl failed: " << curl.readAllStandardError() << "\n";
            return -1;
        }
        return seconds;
    };
    const double curlSeconds = curlParts("/apps/Tarnwick/bench/curl.bin", 1);
    const double curlParallelSeconds = curlParts("/apps/Tarnwick/bench/curl5.bin", 5);
    if (curlSeconds < 0 || curlParallelSeconds < 0)
        return 1;

    out << "file: " << path << " (" << QString::number(mib, 'f', 0) << " MiB), 4 MiB parts\n";
    out << "client end to end: " << QString::number(clientSeconds, 'f', 2) << " s, "
        << QString::number(mib / clientSeconds, 'f', 0) << " MiB/s (digests, precreate, parts, create)\n";
    // The phases are differences of times since the start. With 0.40 s at precreate, 2.20 s at the
    // last part and 2.50 s in total, parts take 1.80 s and create 0.30 s.
    out << "  digests and precreate " << QString::number(precreatedSeconds, 'f', 2) << " s, parts "
        << QString::number(partsDoneSeconds - precreatedSeconds, 'f', 2) << " s, create "
        << QString::number(clientSeconds - partsDoneSeconds, 'f', 2) << " s\n";
    out << "  of which the one-pass digests alone take about " << QString::number(digestSeconds, 'f', 2)
        << " s\n";
    out << "curl parts only, one at a time:   " << QString::number(curlSeconds, 'f', 2) << " s, "
        << QString::number(mib / curlSeconds, 'f', 0) << " MiB/s\n";
    out << "curl parts only, five in flight:  " << QString::number(curlParallelSeconds, 'f', 2) << " s, "
        << QString::number(mib / curlParallelSeconds, 'f', 0) << " MiB/s\n";
    // Above 1 means the client was faster: 3.00 s for curl against 2.50 s gives 1.20x. The
    // client's time includes digests, precreate and create, while curl's doesn't.
    out << "ratio: " << QString::number(curlSeconds / clientSeconds, 'f', 2) << "x curl one at a time, "
        << QString::number(curlParallelSeconds / clientSeconds, 'f', 2) << "x curl five in flight\n";
    // The sandbox's peak is looked up by process id, so this has to come before it is stopped.
    out << "peak resident: client " << BenchSupport::rssKb("VmHWM:") / 1024 << " MiB, sandbox "
        << BenchSupport::rssKb("VmHWM:", sandbox.processId()) / 1024 << " MiB\n";
    sandbox.terminate();
    sandbox.waitForFinished(10'000);
    return 0;
}
