/*
 * Checks that sealed configuration text can be opened again and that altered text is refused. The
 * payload is Base64 over a 12-byte nonce, the ciphertext and a 16-byte tag. ConfigPayload seals it
 * and DecryptServe::decryptAES opens it, with a key passed in or with the one from the deployment
 * settings. A failure gives no value and an error text, parts of which the tests look for, so a
 * change of wording there affects them.
 */
#include "services/secure/decryptServe.h"
#include "services/settings/deploymentSettings.h"

#include "configPayload.h"
#include "testEnvironment.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Exactly 32 bytes, the length the decryption needs, and printable so that it can also be written
// to the settings file.
const QByteArray key = "0123456789abcdefghijABCDEFGHIJ+-";
const QByteArray nonce = QByteArray::fromHex("000102030405060708090a0b");
} // namespace

class DecryptTest : public QObject {
    Q_OBJECT

private slots:
    void decryptsWhatTheBackendSeals_data() {
        QTest::addColumn<QByteArray>("plaintext");
        QTest::addColumn<QString>("expected");
        QTest::newRow("json") << QByteArray(R"({"Encrypt":"salt"})") << u"{\"Encrypt\":\"salt\"}"_s;
        QTest::newRow("chinese") << QString(u"配置 ✓"_s).toUtf8() << u"配置 ✓"_s;
        // 28 bytes in all: nonce and tag around an empty ciphertext.
        QTest::newRow("empty ciphertext") << QByteArray() << QString();
        // The literal is in two parts because "\xffb" would be read as a single hex escape. The
        // stray byte and the cut-off sequence at the end each become U+FFFD; decryption does not
        // fail on them.
        QTest::newRow("malformed utf-8 replaced") << QByteArray("a\xff"
                                                                "b\xc3")
                                                  << u"a\uFFFDb\uFFFD"_s;
        QTest::newRow("large") << QByteArray(300'000, 'x') << QString(300'000, u'x');
    }
    void decryptsWhatTheBackendSeals() {
        QFETCH(QByteArray, plaintext);
        QFETCH(QString, expected);
        const QString payload = QString::fromLatin1(ConfigPayload::seal(key, plaintext, nonce));
        QString error;
        const std::optional<QString> result = DecryptServe::decryptAES(payload, key, &error);
        QVERIFY2(result, qPrintable(error));
        QCOMPARE(*result, expected);
    }

    void rejectsBrokenPayloads_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("reason");
        // The plaintext has 7 bytes, so this is 12 + 7 + 16 = 35 bytes: index 12 is the first
        // ciphertext byte and index 19 the first of the tag. 35 bytes also give Base64 with one
        // padding sign, which the row without padding relies on.
        const QByteArray sealed = ConfigPayload::sealRaw(key, "{\"a\":1}", nonce);
        const auto flipped = [&](qsizetype index, int bit) {
            QByteArray copy = sealed;
            copy[index] = char(copy[index] ^ (1 << bit));
            return QString::fromLatin1(copy.toBase64());
        };
        QTest::newRow("tag last bit") << flipped(sealed.size() - 1, 0) << u"认证标签"_s;
        QTest::newRow("tag first bit") << flipped(sealed.size() - 16, 7) << u"认证标签"_s;
        QTest::newRow("ciphertext bit") << flipped(12, 3) << u"认证标签"_s;
        QTest::newRow("nonce bit") << flipped(0, 0) << u"认证标签"_s;
        QTest::newRow("27 bytes") << QString::fromLatin1(sealed.left(27).toBase64()) << u"28"_s;
        QTest::newRow("empty text") << QString() << u"28"_s;
        const QString good = QString::fromLatin1(sealed.toBase64());
        // Qt's default Base64 decoding skips characters outside the alphabet, so these rows would
        // pass unless the decoding is strict.
        QTest::newRow("whitespace inside") << QString(good.left(8) + u' ' + good.mid(8)) << u"Base64"_s;
        QTest::newRow("trailing newline") << QString(good + u'\n') << u"Base64"_s;
        QTest::newRow("url-safe minus") << QString(u'-' + good.mid(1)) << u"Base64"_s;
        QTest::newRow("url-safe underscore") << QString(good.left(5) + u'_' + good.mid(6)) << u"Base64"_s;
        QTest::newRow("padding removed")
            << QString::fromLatin1(sealed.toBase64(QByteArray::OmitTrailingEquals)) << u"Base64"_s;
        QTest::newRow("padding in the middle") << QString(u"AAAA=AAA"_s + good) << u"Base64"_s;
        QTest::newRow("non-ascii") << QString(good.chopped(4) + u"配置=="_s) << u"Base64"_s;
        // At 8 + 18 + 16 = 42 bytes this passes the length check. Reading a 12-byte nonce then
        // takes in four ciphertext bytes, so the tag does not match.
        const QByteArray shortNonce = ConfigPayload::sealRaw(key, "{\"member\":\"value\"}", nonce.left(8));
        QTest::newRow("sealed with another nonce size")
            << QString::fromLatin1(shortNonce.toBase64()) << u"认证标签"_s;
    }
    void rejectsBrokenPayloads() {
        QFETCH(QString, payload);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!DecryptServe::decryptAES(payload, key, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void wrongKeyIsATagMismatch() {
        const QString payload = QString::fromLatin1(ConfigPayload::seal(key, "{}", nonce));
        QByteArray otherKey = key;
        // Just the last byte differs, so the key still has the right length and the tag check has
        // to catch it. A key of 31 bytes is refused as well.
        otherKey[31] = 'x';
        QString error;
        QVERIFY(!DecryptServe::decryptAES(payload, otherKey, &error));
        QVERIFY(error.contains(u"认证标签"_s));
        QVERIFY(!DecryptServe::decryptAES(payload, key.left(31), &error));
    }

    void usesTheDeploymentKeyAndSaysWhenThereIsNone() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"client.ini"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[backend]\nconfigKey=" + key + "\n");
        // Closing writes out the buffered text before the settings are read from the same path.
        file.close();
        QVERIFY(DeploymentSettings::loadFromFile(path));
        const QString payload = QString::fromLatin1(ConfigPayload::seal(key, "{\"k\":2}"));
        QCOMPARE(DecryptServe::decryptAES(payload).value_or(u"failed"_s), u"{\"k\":2}"_s);

        // The same payload could be opened a moment ago, so the missing key is the sole cause, and
        // the error has to name the setting.
        DeploymentSettings::reset();
        QString error;
        QVERIFY(!DecryptServe::decryptAES(payload, &error));
        QVERIFY2(error.contains(u"configKey"_s), qPrintable(error));
    }
};

TW_TEST_GUILESS_MAIN(DecryptTest)
#include "tst_decrypt.moc"
