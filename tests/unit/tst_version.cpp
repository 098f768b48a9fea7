/*
 * Covers what a client needs before it runs a downloaded update: reading and ordering version
 * numbers, checking the installer's signature against a public key, and deriving the signature's
 * address and a local file name from the download URL. The version tests go through
 * SemanticVersion::parse(), whose result must be checked before it is dereferenced. The signature
 * tests create their keys through TestPublisher while running, so no key is stored here. Most of
 * the rules stand in the _data tables, one row per case.
 */
#include "services/versionControl/installerFileName.h"
#include "services/versionControl/installerSignature.h"
#include "services/versionControl/semanticVersion.h"

#include "testEnvironment.h"
#include "testPublisher.h"

#include <QTest>

#include <openssl/evp.h>

using namespace Qt::StringLiterals;

namespace {

// Gives a well-formed PEM public key of a type the verifier must refuse, which a text that isn't
// PEM could not test. The PEM is taken before the key is freed, and this function owns the key, so
// the free is needed on the way out.
QByteArray ecdsaPublicPem() {
    EVP_PKEY *key = EVP_EC_gen("P-256");
    const QByteArray pem = TestPublisher::publicPemOf(key);
    EVP_PKEY_free(key);
    return pem;
}

} // namespace

class VersionTest : public QObject {
    Q_OBJECT

private slots:
    void parsesSemanticVersions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("plain") << u"1.4.2"_s << true << u"1.4.2"_s;
        // Spaces around the text are dropped, so toString() gives "1.4.10" without them.
        QTest::newRow("surrounding spaces") << u" 1.4.10 "_s << true << u"1.4.10"_s;
        QTest::newRow("pre-release and build") << u"2.0.0-rc.1+build.7"_s << true << u"2.0.0-rc.1+build.7"_s;
        // Only the first hyphen separates the pre-release; later ones belong to its identifiers,
        // here "x-y" and "3".
        QTest::newRow("hyphen inside pre-release") << u"1.0.0-x-y.3"_s << true << u"1.0.0-x-y.3"_s;
        QTest::newRow("zeros") << u"0.0.0"_s << true << u"0.0.0"_s;
        QTest::newRow("two fields") << u"1.4"_s << false << QString();
        QTest::newRow("four fields") << u"1.4.2.1"_s << false << QString();
        QTest::newRow("leading v") << u"v1.4.2"_s << false << QString();
        QTest::newRow("leading zero") << u"01.4.2"_s << false << QString();
        // An identifier made only of digits may not start with a zero, the same rule as for the
        // three main fields.
        QTest::newRow("numeric pre-release with leading zero") << u"1.4.2-01"_s << false << QString();
        QTest::newRow("empty pre-release") << u"1.4.2-"_s << false << QString();
        QTest::newRow("empty identifier") << u"1.4.2-a..b"_s << false << QString();
        QTest::newRow("bad character") << u"1.4.2-a_b"_s << false << QString();
        QTest::newRow("empty build") << u"1.4.2+"_s << false << QString();
        QTest::newRow("negative") << u"1.-4.2"_s << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("a number in text form") << u"2"_s << false << QString();
        // The minor field has more digits than a 64-bit integer can hold. It must be refused, not
        // wrapped round to some smaller version.
        QTest::newRow("too large") << u"1.99999999999999999999999.0"_s << false << QString();
    }
    void parsesSemanticVersions() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, normalised);
        const auto version = SemanticVersion::parse(text);
        QCOMPARE(bool(version), valid);
        // Rejected texts have no version to print, so their third column stays unused.
        if (version)
            QCOMPARE(version->toString(), normalised);
    }

    // In each row the first version must rank below the second. The pre-release rows follow the
    // precedence rules of Semantic Versioning.
    void comparesByPrecedence_data() {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("higher");
        // As text "10" sorts before "2"; as numbers 10 is above 2, which is the order wanted.
        QTest::newRow("numeric patch, not text") << u"1.4.2"_s << u"1.4.10"_s;
        QTest::newRow("numeric minor") << u"1.9.0"_s << u"1.10.0"_s;
        QTest::newRow("major beats minor") << u"1.99.99"_s << u"2.0.0"_s;
        QTest::newRow("pre-release below release") << u"1.5.0-rc.1"_s << u"1.5.0"_s;
        QTest::newRow("release above its pre-release, below the next") << u"1.4.2"_s << u"1.4.3-alpha"_s;
        // When all shared identifiers are equal, the version with more of them is the higher one.
        QTest::newRow("alpha < alpha.1") << u"1.0.0-alpha"_s << u"1.0.0-alpha.1"_s;
        QTest::newRow("numeric below alphanumeric") << u"1.0.0-alpha.1"_s << u"1.0.0-alpha.beta"_s;
        QTest::newRow("alphanumeric in ASCII order") << u"1.0.0-alpha.beta"_s << u"1.0.0-beta"_s;
        QTest::newRow("numeric identifiers numerically") << u"1.0.0-beta.2"_s << u"1.0.0-beta.11"_s;
        QTest::newRow("rc after beta") << u"1.0.0-beta.11"_s << u"1.0.0-rc.1"_s;
        // 'R' comes before 'r' in ASCII, so a comparison that ignores case would call these equal
        // and fail.
        QTest::newRow("uppercase before lowercase") << u"1.0.0-RC"_s << u"1.0.0-rc"_s;
    }
    void comparesByPrecedence() {
        QFETCH(QString, lower);
        QFETCH(QString, higher);
        const auto a = SemanticVersion::parse(lower);
        const auto b = SemanticVersion::parse(higher);
        // Stops the test on a row that doesn't parse, before the dereferences below.
        QVERIFY(a && b);
        QVERIFY(*a < *b);
        QVERIFY(*b > *a);
        // Checked besides < and >, so that the three operators cannot contradict each other.
        QVERIFY(!(*a == *b));
    }

    // What follows the plus sign is ignored in comparisons: 100 against 7, or against none at all,
    // makes no difference.
    void buildMetadataDoesNotCount() {
        const auto a = SemanticVersion::parse(u"1.4.2+100"_s);
        const auto b = SemanticVersion::parse(u"1.4.2+7"_s);
        const auto c = SemanticVersion::parse(u"1.4.2"_s);
        QVERIFY(a && b && c);
        QVERIFY(*a == *b);
        QVERIFY(*a == *c);
        QVERIFY(!(*a > *c));
    }

    void acceptsOnlyTheGenuineSignature() {
        TestPublisher publisher;
        const QByteArray installer = "#!/bin/sh\necho installing\n";
        const QByteArray signature = publisher.sign(installer);
        QString error;
        QVERIFY2(InstallerSignature::verify(installer, signature, publisher.publicPem(), &error),
                 qPrintable(error));

        QByteArray tampered = installer;
        // The last character is a newline, so size() - 2 is the final 'g' of "installing". The
        // length stays the same and only the content differs.
        tampered[tampered.size() - 2] = 'X';
        QVERIFY(!InstallerSignature::verify(tampered, signature, publisher.publicPem(), &error));
        QVERIFY(!error.isEmpty());

        QByteArray flipped = signature;
        // XOR with 1 flips the lowest bit, so the byte changes whatever its value was; assigning a
        // fixed value could by chance leave it as it was.
        flipped[10] = char(flipped[10] ^ 1);
        QVERIFY(!InstallerSignature::verify(installer, flipped, publisher.publicPem()));

        TestPublisher stranger;
        // A correct signature over the same bytes but from another key pair: it must fail because
        // of who signed, not because of damage.
        QVERIFY(!InstallerSignature::verify(installer, stranger.sign(installer), publisher.publicPem()));
    }

    // The key rows keep the signature at 64 bytes, the length between the refused 63 and 65, and
    // the size rows use a real public key. Each row thus varies one input.
    void refusesWithoutAUsableKeyOrSignature_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("signatureSize");
        TestPublisher publisher;
        QTest::newRow("no key configured") << QByteArray() << 64;
        QTest::newRow("key that is not PEM") << QByteArray("not a key") << 64;
        QTest::newRow("key of another type") << ecdsaPublicPem() << 64;
        QTest::newRow("empty signature") << publisher.publicPem() << 0;
        QTest::newRow("short signature") << publisher.publicPem() << 63;
        QTest::newRow("long signature") << publisher.publicPem() << 65;
    }
    void refusesWithoutAUsableKeyOrSignature() {
        QFETCH(QByteArray, key);
        QFETCH(int, signatureSize);
        QString error;
        QVERIFY(!InstallerSignature::verify("installer", QByteArray(signatureSize, 'x'), key, &error));
        // A refusal must come with a message, also when there is no key at all.
        QVERIFY(!error.isEmpty());
    }

    // ".sig" is added to the path and not to the end of the address, so the query "?x=1" still
    // follows it and "%20" stays encoded.
    void signatureLivesNextToTheInstaller() {
        QCOMPARE(
            InstallerSignature::signatureUrl(QUrl(u"https://127.0.0.1:8443/dl/Tarnwick%20Setup.exe?x=1"_s)),
            QUrl(u"https://127.0.0.1:8443/dl/Tarnwick%20Setup.exe.sig?x=1"_s));
    }

    void installerNameIsASafeBaseName_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"https://h/dl/tarnwick-1.4.10.sh"_s << u"tarnwick-1.4.10.sh"_s;
        // The slash inside the query must not count as a path separator, or the name would become
        // "def".
        QTest::newRow("query ignored") << u"https://h/dl/setup.exe?sig=abc/def"_s << u"setup.exe"_s;
        QTest::newRow("encoded space") << u"https://h/dl/Tarnwick%20Setup.exe"_s << u"Tarnwick Setup.exe"_s;
        QTest::newRow("dot segments") << u"https://h/dl/../../etc/passwd"_s << u"passwd"_s;
        // "%2F" turns into a slash only when decoded, so the name has to be cut at separators
        // after decoding: "../../evil.sh" leaves "evil.sh".
        QTest::newRow("encoded slash") << u"https://h/dl/..%2F..%2Fevil.sh"_s << u"evil.sh"_s;
        // A backslash separates folders on Windows, so it is cut at like a slash.
        QTest::newRow("encoded backslash") << u"https://h/dl/..%5C..%5Cevil.exe"_s << u"evil.exe"_s;
        // Nothing is left once the dots are gone, so the fixed name "installer" is used.
        QTest::newRow("only dots") << u"https://h/dl/.."_s << u"installer"_s;
        QTest::newRow("hidden file") << u"https://h/dl/.bashrc"_s << u"bashrc"_s;
        QTest::newRow("no segment") << u"https://h/"_s << u"installer"_s;
        // Decoded this is "a:b|c?.exe"; each reserved character becomes one underscore.
        QTest::newRow("reserved characters") << u"https://h/dl/a%3Ab%7Cc%3F.exe"_s << u"a_b_c_.exe"_s;
        QTest::newRow("control character") << u"https://h/dl/a%0Ab.exe"_s << u"a_b.exe"_s;
        QTest::newRow("trailing dots") << u"https://h/dl/setup.exe.."_s << u"setup.exe"_s;
    }
    void installerNameIsASafeBaseName() {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(installerFileName(QUrl(url)), name);
    }
};

TW_TEST_GUILESS_MAIN(VersionTest)
#include "tst_version.moc"
