/*
 * Pins down how JSON members are read into typed values and how failures are worded. The first
 * table drives single reads of a member "v", choosing the read by name from a map of lambdas; the
 * second decodes nested records to check the path in each message. A reader remembers its first
 * failure while reads go on and return values, so record functions need no checks between reads,
 * and decode withholds the result at the end. Every row therefore gets a reader of its own.
 */
#include "models/common/jsonReader.h"

#include "testEnvironment.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Number = JsonReader::Number;
using Reading = std::function<QVariant(JsonReader &)>;

// Nothing read comes back as an invalid QVariant.
template <typename T> QVariant variant(const std::optional<T> &value) {
    // Keeps "nothing" apart from a real 0 or empty text, which a plain default value would hide.
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Every way of reading the member "v" that the table below uses.
const QHash<QString, Reading> &readings() {
    // Built once, on first use. Required reads return a plain value even when they fail, so such
    // rows expect 0, an empty text or false beside the error. Optional and nullable reads go
    // through variant() so that absence stays visible.
    static const QHash<QString, Reading> all{
        {u"integer"_s, [](JsonReader &r) { return QVariant(r.required<qint64>(u"v"_s)); }},
        {u"int32"_s, [](JsonReader &r) { return QVariant(r.required<int>(u"v"_s)); }},
        {u"optional integer"_s, [](JsonReader &r) { return variant(r.optional<qint64>(u"v"_s)); }},
        {u"nullable integer"_s, [](JsonReader &r) { return variant(r.nullable<qint64>(u"v"_s)); }},
        {u"integer or text"_s,
         [](JsonReader &r) { return QVariant(r.required<qint64>(u"v"_s, Number::OrText)); }},
        {u"real"_s, [](JsonReader &r) { return QVariant(r.required<double>(u"v"_s)); }},
        {u"real or text"_s,
         [](JsonReader &r) { return QVariant(r.required<double>(u"v"_s, Number::OrText)); }},
        {u"real, other text 0"_s,
         [](JsonReader &r) { return QVariant(r.required<double>(u"v"_s, Number::TextElseZero)); }},
        {u"optional real, anything 0"_s,
         [](JsonReader &r) { return variant(r.optional<double>(u"v"_s, Number::AnyElseZero)); }},
        {u"text"_s, [](JsonReader &r) { return QVariant(r.required<QString>(u"v"_s)); }},
        {u"optional text"_s, [](JsonReader &r) { return variant(r.optional<QString>(u"v"_s)); }},
        {u"nullable text"_s, [](JsonReader &r) { return variant(r.nullable<QString>(u"v"_s)); }},
        {u"boolean"_s, [](JsonReader &r) { return QVariant(r.required<bool>(u"v"_s)); }},
    };
    return all;
}

// A small page of records, to see the paths that failures are named by.
struct Note {
    QString text;
    // The shape that record functions share here: take the reader, return a value in every case,
    // and leave any error in the reader.
    static Note read(JsonReader &r) { return {r.required<QString>(u"text"_s)}; }
};
struct Item {
    qint64 orderId = 0;
    static Item read(JsonReader &r) {
        // A missing or mistyped id comes back as 0, which passes the sign check, so the rule below
        // adds nothing to a failure already recorded.
        const qint64 id = r.required<qint64>(u"order_id"_s);
        if (id < 0)
            r.fail(u"order_id"_s, u"不能为负数"_s);
        // Returned even after fail(): the recorded error, not this value, decides whether decoding
        // succeeds.
        return {id};
    }
};
struct Page {
    QList<Item> list;
    std::optional<Note> note;
    static Page read(JsonReader &r) {
        // Braces evaluate their parts from left to right, so the list is read before the note. The
        // "first failure wins" row depends on it; function-call arguments would not guarantee that
        // order.
        return {r.list(u"list"_s, &Item::read), r.optionalRecord(u"note"_s, &Note::read)};
    }
};
struct Reply {
    Page data;
    static Reply read(JsonReader &r) { return {r.record(u"data"_s, &Page::read)}; }
};

} // namespace

class JsonReaderTest : public QObject {
    Q_OBJECT

private slots:
    void members_data() {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QByteArray>("json"); // the JSON text of "v"; empty: "v" is missing
        // Checked for failing rows too, where it is the fallback value of that kind of read.
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("error"); // empty: decodes

        const QVariant nothing;
        // Fixes the type at 64 bits, so small literals don't become int variants.
        const auto integer = [](qint64 value) { return QVariant(value); };
        const QString notInteger = u"字段 v 应为整数"_s;

        QTest::newRow("integer") << u"integer"_s << QByteArray("42") << integer(42) << QString();
        QTest::newRow("integer missing") << u"integer"_s << QByteArray() << integer(0) << u"缺少字段 v"_s;
        QTest::newRow("integer null")
            << u"integer"_s << QByteArray("null") << integer(0) << u"字段 v 不能为 null"_s;
        QTest::newRow("integer as text refused")
            << u"integer"_s << QByteArray(R"("42")") << integer(0) << notInteger;
        QTest::newRow("integer as boolean") << u"integer"_s << QByteArray("true") << integer(0) << notInteger;
        // The bounds ±2^53 are themselves allowed. Up to there a double represents every whole
        // number exactly.
        QTest::newRow("2^53") << u"integer"_s << QByteArray("9007199254740992") << integer(9007199254740992)
                              << QString();
        QTest::newRow("-2^53") << u"integer"_s << QByteArray("-9007199254740992")
                               << integer(-9007199254740992) << QString();
        // As a double this would round to 9007199254740992 and look valid. It must be refused, not
        // silently changed by one.
        QTest::newRow("2^53 + 1") << u"integer"_s << QByteArray("9007199254740993") << integer(0)
                                  << notInteger;
        QTest::newRow("-2^53 - 1") << u"integer"_s << QByteArray("-9007199254740993") << integer(0)
                                   << notInteger;
        // One more than the largest 64-bit signed value, so it can't be held as an integer at all.
        QTest::newRow("2^63") << u"integer"_s << QByteArray("9223372036854775808") << integer(0)
                              << notInteger;
        // A whole number as a double, but far out of range: having no fraction is not enough.
        QTest::newRow("1e300") << u"integer"_s << QByteArray("1e300") << integer(0) << notInteger;
        QTest::newRow("1.5") << u"integer"_s << QByteArray("1.5") << integer(0) << notInteger;
        // A decimal point is no obstacle as long as the value is whole.
        QTest::newRow("4.0 is whole") << u"integer"_s << QByteArray("4.0") << integer(4) << QString();

        QTest::newRow("int32 largest")
            << u"int32"_s << QByteArray("2147483647") << QVariant(2147483647) << QString();
        // Written as a subtraction because 2147483648 doesn't fit in an int; negating that literal
        // would give a wider type.
        QTest::newRow("int32 smallest")
            << u"int32"_s << QByteArray("-2147483648") << QVariant(-2147483647 - 1) << QString();
        // Whole and well within 2^53, so the general integer check passes and the narrower type's
        // own message appears.
        QTest::newRow("int32 overflow")
            << u"int32"_s << QByteArray("2147483648") << QVariant(0) << u"字段 v 应为32位整数"_s;
        QTest::newRow("int32 underflow")
            << u"int32"_s << QByteArray("-2147483649") << QVariant(0) << u"字段 v 应为32位整数"_s;

        // Optional accepts both a missing member and null as nothing. Nullable, tested further
        // down, accepts null but insists that the member is there.
        QTest::newRow("optional missing") << u"optional integer"_s << QByteArray() << nothing << QString();
        QTest::newRow("optional null") << u"optional integer"_s << QByteArray("null") << nothing << QString();
        QTest::newRow("optional present")
            << u"optional integer"_s << QByteArray("5") << integer(5) << QString();
        // Optional covers absence only: a value of the wrong type is still an error, not quietly
        // nothing.
        QTest::newRow("optional of another type")
            << u"optional integer"_s << QByteArray(R"("5")") << nothing << notInteger;
        QTest::newRow("optional fraction")
            << u"optional integer"_s << QByteArray("0.5") << nothing << notInteger;
        QTest::newRow("nullable null") << u"nullable integer"_s << QByteArray("null") << nothing << QString();
        QTest::newRow("nullable missing")
            << u"nullable integer"_s << QByteArray() << nothing << u"缺少字段 v"_s;
        QTest::newRow("nullable present")
            << u"nullable integer"_s << QByteArray("5") << integer(5) << QString();

        const QString notIntegerOrText = u"字段 v 应为整数或数字文本"_s;
        // The inner quotes belong to the JSON, so "v" is the text " 123 ". Spaces around the
        // digits are tolerated.
        QTest::newRow("integer text allowed")
            << u"integer or text"_s << QByteArray(R"(" 123 ")") << integer(123) << QString();
        QTest::newRow("integer number where text allowed")
            << u"integer or text"_s << QByteArray("7") << integer(7) << QString();
        // Text follows the same rules as numbers: 12.5 is neither rounded nor cut to 12, and the
        // 2^53 bound in the next rows but one holds as well.
        QTest::newRow("integer text with a fraction")
            << u"integer or text"_s << QByteArray(R"("12.5")") << integer(0) << notIntegerOrText;
        QTest::newRow("integer text beyond 2^53")
            << u"integer or text"_s << QByteArray(R"("9007199254740993")") << integer(0) << notIntegerOrText;
        QTest::newRow("integer text no number")
            << u"integer or text"_s << QByteArray(R"("abc")") << integer(0) << notIntegerOrText;

        QTest::newRow("real") << u"real"_s << QByteArray("2.5") << QVariant(2.5) << QString();
        QTest::newRow("real from an integer") << u"real"_s << QByteArray("3") << QVariant(3.0) << QString();
        QTest::newRow("real as text refused")
            << u"real"_s << QByteArray(R"("2.5")") << QVariant(0.0) << u"字段 v 应为实数"_s;
        QTest::newRow("real text allowed")
            << u"real or text"_s << QByteArray(R"("1.5e2")") << QVariant(150.0) << QString();
        // Qt's own text conversion accepts "inf" as a double, so a finite check is needed on top
        // of it.
        QTest::newRow("real text not finite")
            << u"real or text"_s << QByteArray(R"("inf")") << QVariant(0.0) << u"字段 v 应为实数或数字文本"_s;
        QTest::newRow("real, other text 0: amount")
            << u"real, other text 0"_s << QByteArray(R"("12.50")") << QVariant(12.5) << QString();
        // Text that is no number gives 0 without an error. The leniency ends at text: the boolean
        // and null rows below still fail.
        QTest::newRow("real, other text 0: no number")
            << u"real, other text 0"_s << QByteArray(R"("免费")") << QVariant(0.0) << QString();
        QTest::newRow("real, other text 0: number")
            << u"real, other text 0"_s << QByteArray("7.75") << QVariant(7.75) << QString();
        QTest::newRow("real, other text 0: boolean")
            << u"real, other text 0"_s << QByteArray("true") << QVariant(0.0) << u"字段 v 应为实数或文本"_s;
        QTest::newRow("real, other text 0: null")
            << u"real, other text 0"_s << QByteArray("null") << QVariant(0.0) << u"字段 v 不能为 null"_s;
        QTest::newRow("anything 0: text")
            << u"optional real, anything 0"_s << QByteArray(R"("4.5")") << QVariant(4.5) << QString();
        // The widest setting turns even booleans and objects into 0. The result is a present 0.0,
        // not nothing, which is kept for the missing member below.
        QTest::newRow("anything 0: boolean")
            << u"optional real, anything 0"_s << QByteArray("true") << QVariant(0.0) << QString();
        QTest::newRow("anything 0: object")
            << u"optional real, anything 0"_s << QByteArray("{}") << QVariant(0.0) << QString();
        // "NaN" is parsed by Qt as a double but must not get through, so it becomes 0 like other
        // unusable text.
        QTest::newRow("anything 0: NaN text")
            << u"optional real, anything 0"_s << QByteArray(R"("NaN")") << QVariant(0.0) << QString();
        QTest::newRow("anything 0: missing")
            << u"optional real, anything 0"_s << QByteArray() << nothing << QString();

        QTest::newRow("text") << u"text"_s << QByteArray(R"("林")") << QVariant(u"林"_s) << QString();
        // Numbers are not turned into text: 5 is refused, not read as "5".
        QTest::newRow("text as number")
            << u"text"_s << QByteArray("5") << QVariant(QString()) << u"字段 v 应为文本"_s;
        QTest::newRow("text null") << u"text"_s << QByteArray("null") << QVariant(QString())
                                   << u"字段 v 不能为 null"_s;
        QTest::newRow("optional text missing") << u"optional text"_s << QByteArray() << nothing << QString();
        QTest::newRow("optional text as number")
            << u"optional text"_s << QByteArray("5") << nothing << u"字段 v 应为文本"_s;
        QTest::newRow("nullable text null")
            << u"nullable text"_s << QByteArray("null") << nothing << QString();
        QTest::newRow("nullable text missing")
            << u"nullable text"_s << QByteArray() << nothing << u"缺少字段 v"_s;

        QTest::newRow("boolean") << u"boolean"_s << QByteArray("false") << QVariant(false) << QString();
        // Only true and false count as booleans; 1 and "true" are not converted.
        QTest::newRow("boolean as 1")
            << u"boolean"_s << QByteArray("1") << QVariant(false) << u"字段 v 应为布尔值"_s;
        QTest::newRow("boolean as text")
            << u"boolean"_s << QByteArray(R"("true")") << QVariant(false) << u"字段 v 应为布尔值"_s;
    }
    void members() {
        QFETCH(QString, reading);
        QFETCH(QByteArray, json);
        QFETCH(QVariant, expected);
        QFETCH(QString, error);
        // Parsed from text, as replies are: Qt keeps integer literals exact, which is what lets
        // 2^53 + 1 be told apart from 2^53.
        const QByteArray text = json.isEmpty() ? QByteArray("{}") : R"({"v": )" + json + '}';
        QJsonParseError parseError;
        const QJsonObject object = QJsonDocument::fromJson(text, &parseError).object();
        // A typing slip in the table would parse to an empty object and pass for a missing member,
        // so it is caught here first.
        QCOMPARE(parseError.error, QJsonParseError::NoError);

        // An unknown name would yield an empty std::function, and calling that throws. This check
        // reports the misspelt row instead.
        QVERIFY(readings().contains(reading));
        JsonReader reader(object);
        const QVariant value = readings().value(reading)(reader);
        // Compared first, since a failed QCOMPARE ends the test and the message says more than a
        // wrong value would.
        QCOMPARE(reader.error(), error);
        QCOMPARE(reader.ok(), error.isEmpty());
        QCOMPARE(value, expected);
    }

    // Paths join members with dots and count list elements from 0, so the fourth element is
    // list[3].
    void failuresNameTheirPath_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty: decodes

        QTest::newRow("all well") << QByteArray(R"({"data": {"list": [{"order_id": 1}, {"order_id": 2}]}})")
                                  << QString();
        QTest::newRow("optional record null")
            << QByteArray(R"({"data": {"list": [], "note": null}})") << QString();
        QTest::newRow("fourth element mistyped")
            << QByteArray(R"({"data": {"list": [{"order_id": 1}, {"order_id": 2}, {"order_id": 3},
                                                 {"order_id": "4"}]}})")
            << u"字段 data.list[3].order_id 应为整数"_s;
        QTest::newRow("element member missing")
            << QByteArray(R"({"data": {"list": [{}]}})") << u"缺少字段 data.list[0].order_id"_s;
        QTest::newRow("element not an object")
            << QByteArray(R"({"data": {"list": [{"order_id": 1}, 2]}})") << u"字段 data.list[1] 应为对象"_s;
        QTest::newRow("a record's own rule")
            << QByteArray(R"({"data": {"list": [{"order_id": 1}, {"order_id": -1}]}})")
            << u"字段 data.list[1].order_id 不能为负数"_s;
        // Three things are wrong here: the text "x", the missing id in the second element and the
        // number as note. Only the first one met while reading is reported.
        QTest::newRow("first failure wins")
            << QByteArray(R"({"data": {"list": [{"order_id": "x"}, {}], "note": 3}})")
            << u"字段 data.list[0].order_id 应为整数"_s;
        QTest::newRow("list not an array")
            << QByteArray(R"({"data": {"list": {}}})") << u"字段 data.list 应为数组"_s;
        QTest::newRow("list missing") << QByteArray(R"({"data": {}})") << u"缺少字段 data.list"_s;
        QTest::newRow("optional record mistyped member")
            << QByteArray(R"({"data": {"list": [], "note": {"text": 1}}})")
            << u"字段 data.note.text 应为文本"_s;
        // An empty array is not taken for an absent note; only null or a missing member is.
        QTest::newRow("optional record not an object")
            << QByteArray(R"({"data": {"list": [], "note": []}})") << u"字段 data.note 应为对象"_s;
        QTest::newRow("record null") << QByteArray(R"({"data": null})") << u"字段 data 不能为 null"_s;
        QTest::newRow("record missing") << QByteArray("{}") << u"缺少字段 data"_s;
    }
    void failuresNameTheirPath() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QJsonParseError parseError;
        const QJsonObject object = QJsonDocument::fromJson(json, &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);

        // A marker no real message equals. It must survive a successful decode, which shows that
        // the error text is written on failure only.
        QString reported = u"untouched"_s;
        const std::optional<Reply> reply = JsonReader::decode(object, &Reply::read, &reported);
        QCOMPARE(reply.has_value(), error.isEmpty());
        QCOMPARE(reported, error.isEmpty() ? u"untouched"_s : error);
    }

    void decodesNestedValues() {
        const QJsonObject json{
            {u"data"_s, QJsonObject{{u"list"_s, QJsonArray{QJsonObject{{u"order_id"_s, 7}},
                                                           QJsonObject{{u"order_id"_s, 9}}}},
                                    {u"note"_s, QJsonObject{{u"text"_s, u"加急"_s}}}}}};
        // The error argument can be left out when the caller needs only success or failure.
        const std::optional<Reply> reply = JsonReader::decode(json, &Reply::read);
        QVERIFY(reply);
        // Checked before indexing, because element 1 of a shorter list would be out of range.
        QCOMPARE(reply->data.list.size(), 2);
        QCOMPARE(reply->data.list[1].orderId, 9);
        QVERIFY(reply->data.note);
        QCOMPARE(reply->data.note->text, u"加急"_s);
    }

    void aValueMustBeAnObjectToDecode() {
        QString error;
        QVERIFY(!JsonReader::decode(QJsonValue(QJsonArray{}), &Reply::read, &error));
        // At the top there is no member to name, so the message speaks of the JSON itself and
        // carries no path.
        QCOMPARE(error, u"JSON 应为对象"_s);
        // A top-level null fails as well, here without a place to put the message.
        QVERIFY(!JsonReader::decode(QJsonValue(QJsonValue::Null), &Reply::read));
    }
};

TW_TEST_GUILESS_MAIN(JsonReaderTest)
#include "tst_jsonReader.moc"
