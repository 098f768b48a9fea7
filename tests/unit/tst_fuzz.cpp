// Random and mutated input for the decoders that see outside data: the payload decryption and
// every reply decoder of the configuration and envelope. Fixed seeds, bounded iterations: the
// same inputs every run. Nothing may crash or throw, and damaged payloads must be refused.
#include "models/common/replyEnvelope.h"
#include "models/init/appConfigData.h"
#include "services/secure/decryptServe.h"

#include "configPayload.h"
#include "testEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Shared by sealing and decryption, so the unchanged payload can be opened and a refusal comes
// from the damage and not from a wrong key.
const QByteArray key = "fuzz-key-0123456789-ABCDEFGHIJKL";

// The upper bound of bounded() is exclusive, hence the + 1: lengths run from 0 to maxLength, and
// an empty array is a valid result. The array starts uninitialised, so the loop has to write each
// byte. Adding or removing a draw here changes all later inputs of the same generator.
QByteArray randomBytes(QRandomGenerator &random, int maxLength) {
    QByteArray bytes(random.bounded(maxLength + 1), Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

QJsonValue randomJson(QRandomGenerator &random, int depth) {
    // At depth 0 the draw stops at case 5, which leaves scalars only. Cases 6 and 7 pass depth - 1
    // down, so the recursion ends after at most depth nested containers.
    switch (random.bounded(depth > 0 ? 8 : 6)) {
    case 0:
        return QJsonValue::Null;
    case 1:
        return random.bounded(2) == 1;
    case 2:
        // The random shift spreads the sizes: a shift of 0 keeps a full 64-bit value, a shift of
        // 63 leaves 0 or -1. The results are whole numbers, many of them too large for a double to
        // hold exactly.
        return double(qint64(random.generate64()) >> random.bounded(64));
    case 3:
        return random.generateDouble() * 1e6 - 5e5;
    case 4:
        // Bytes that are not valid UTF-8 become replacement characters, so the text is odd but
        // still a proper QString.
        return QString::fromUtf8(randomBytes(random, 12));
    case 5:
        // Text that looks like a number, such as 417.3, to catch a decoder that converts text
        // where it expects a number.
        return QString(QString::number(random.bounded(1000)) + u'.' + QString::number(random.bounded(100)));
    case 6: {
        QJsonArray array;
        for (int i = random.bounded(4); i > 0; --i)
            array.append(randomJson(random, depth - 1));
        return array;
    }
    default: {
        QJsonObject object;
        // Up to three inserts with names from 0 to 4. A repeated name overwrites the earlier
        // member, so the object can end up smaller than the count drawn.
        for (int i = random.bounded(4); i > 0; --i)
            object.insert(QString::number(random.bounded(5)), randomJson(random, depth - 1));
        return object;
    }
    }
}

// Each name from keys() first gets a text value, then the members of another type or with special
// content are overwritten. The loop must stay first, or it would undo those values. A new member
// that is not text needs its own line here.
QJsonObject validConfig() {
    QJsonObject json;
    for (const QString &name : AppConfigData::keys())
        json[name] = u"v"_s;
    json[u"TximAppId"_s] = u"1400000000"_s;
    json[u"AssistantPrice"_s] = 1.5;
    json[u"CreatorPortion"_s] = 0.5;
    json[u"DistributorPortion"_s] = 0.25;
    json[u"CloudPricePerGB"_s] = 3;
    json[u"AllowPay"_s] = false;
    return json;
}

// Runs every decoder on one object; they must return, whatever it holds.
void decodeAll(const QJsonObject &object) {
    // The results are dropped on purpose: here it counts that the calls return. The callers turn
    // an escaping exception into a test failure.
    AppConfigData::fromJson(object);
    AppConfigData::fromMap(object);
    ReplyEnvelope::fromJson(object);
    ReplyModel<AppConfigData>::fromJson(
        object, [](const QJsonValue &data) { return AppConfigData::fromJson(data.toObject()); });
}

} // namespace

class FuzzTest : public QObject {
    Q_OBJECT

private slots:
    void randomTextNeverDecrypts() {
        QRandomGenerator random(20240611);
        try {
            for (int i = 0; i < 4000; ++i) {
                const QByteArray bytes = randomBytes(random, 200);
                // Valid Base64 of random bytes: reaches the cipher, and must fail its tag check.
                QVERIFY(!DecryptServe::decryptAES(QString::fromLatin1(bytes.toBase64()), key));
                // Raw random text: mostly not Base64 at all.
                QVERIFY(!DecryptServe::decryptAES(QString::fromLatin1(bytes), key));
                // Read as UTF-8, the same bytes can also give characters above U+00FF, which the
                // Latin-1 reading above cannot produce.
                QVERIFY(!DecryptServe::decryptAES(QString::fromUtf8(bytes), key));
            }
        } catch (...) {
            QFAIL("an exception escaped decryptAES");
        }
    }

    void everyMutationOfASealedPayloadIsRefused() {
        QRandomGenerator random(7);
        // The payload is kept as raw bytes and encoded after each mutation. The Base64 is
        // therefore well formed every time, and the refusal has to come from the decryption
        // itself.
        const QByteArray sealed = ConfigPayload::sealRaw(key, QJsonDocument(validConfig()).toJson());
        // The unchanged payload must open first; otherwise the refusals below would prove nothing.
        QVERIFY(DecryptServe::decryptAES(QString::fromLatin1(sealed.toBase64()), key));
        try {
            for (int i = 0; i < 3000; ++i) {
                QByteArray mutated = sealed;
                switch (random.bounded(4)) {
                case 0: { // one to three flipped bits
                    for (int flips = random.bounded(1, 4); flips > 0; --flips) {
                        const int index = random.bounded(int(mutated.size()));
                        mutated[index] = char(mutated[index] ^ (1 << random.bounded(8)));
                    }
                    break;
                }
                case 1:
                    mutated.truncate(random.bounded(int(mutated.size())));
                    break;
                case 2:
                    // The position may equal the size, which appends. The extra x guarantees at
                    // least one new byte even when the random part is empty.
                    mutated.insert(random.bounded(int(mutated.size()) + 1), randomBytes(random, 8) + 'x');
                    break;
                default:
                    mutated.remove(random.bounded(int(mutated.size())), random.bounded(1, 8));
                    break;
                }
                // Two flips can hit the same bit and cancel out, which restores the original, and
                // that one must decrypt. Truncating, inserting and removing change the length, so
                // they do not end up here.
                if (mutated == sealed)
                    continue;
                QVERIFY(!DecryptServe::decryptAES(QString::fromLatin1(mutated.toBase64()), key));
            }
        } catch (...) {
            QFAIL("an exception escaped decryptAES");
        }
    }

    void decodersSurviveRandomJson() {
        QRandomGenerator random(99);
        try {
            for (int i = 0; i < 3000; ++i) {
                const QJsonValue value = randomJson(random, 4);
                decodeAll(value.toObject());
                // Random values under the real envelope names get past a missing-member check and
                // reach the type checks. The plain random object above has no such names at its
                // top level.
                decodeAll(QJsonObject{{u"code"_s, randomJson(random, 1)},
                                      {u"data"_s, value},
                                      {u"message"_s, randomJson(random, 1)},
                                      {u"time"_s, randomJson(random, 1)},
                                      {u"token"_s, randomJson(random, 1)}});
                // Random bytes rarely parse as JSON. The document is then null and object()
                // returns an empty object, so the decoders also see input without members.
                const QJsonDocument document = QJsonDocument::fromJson(randomBytes(random, 120));
                decodeAll(document.object());
            }
        } catch (...) {
            QFAIL("an exception escaped a decoder");
        }
    }

    void aConfigWithOneMemberReplacedDecodesOnlyWhenTheTypeFits() {
        QRandomGenerator random(4242);
        const QStringList reals{u"AssistantPrice"_s, u"CreatorPortion"_s, u"DistributorPortion"_s};
        for (int i = 0; i < 3000; ++i) {
            QJsonObject json = validConfig();
            // The bound is tied to the length of keys(): with fewer than 23 names at() would be
            // out of range, and names beyond the 23rd would not be drawn.
            const QString member = AppConfigData::keys().at(random.bounded(23));
            const QJsonValue replacement = randomJson(random, 2);
            json[member] = replacement;
            const std::optional<AppConfigData> fromPayload = AppConfigData::fromJson(json);
            // States the type rules a second time, apart from the decoder. The cloud price must be
            // whole and within 2^53, up to which a double holds each integer exactly: 3 fits, 3.5
            // and the text 3 do not.
            bool fits;
            if (reals.contains(member))
                fits = true; // reals fall back to 0.0
            else if (member == u"CloudPricePerGB"_s)
                fits = replacement.isDouble() &&
                       replacement.toDouble() == std::trunc(replacement.toDouble()) &&
                       std::fabs(replacement.toDouble()) <= 9007199254740992.0;
            else if (member == u"AllowPay"_s)
                fits = replacement.isBool();
            else
                fits = replacement.isString();
            // Compared in both directions, so a decoder that refuses a fitting value fails just
            // like one that accepts a wrong type.
            QCOMPARE(bool(fromPayload), fits);
            if (fromPayload) // what decodes from the payload can always be cached and read back
                QVERIFY(AppConfigData::fromMap(fromPayload->toJson()) == fromPayload);
        }
    }
};

TW_TEST_GUILESS_MAIN(FuzzTest)
#include "tst_fuzz.moc"
