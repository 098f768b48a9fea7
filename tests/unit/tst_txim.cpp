// The chat glue without a chat service: which kit notices reach the user, the signature reply's
// checks, the display settings, the theme the chat screens end up with, and an SDK that cannot
// be initialised.
#include "config.h"
#include "models/txim/userSigModel.h"
#include "provider/chat/customStickerPackageData.h"
#include "provider/chat/defaultThemeData.h"
#include "provider/chat/localSetting.h"
#include "provider/common/appEvents.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/init/initStep.h"
#include "services/init/initTxim.h"
#include "services/storage/storage.h"
#include "services/txim/toastUtils.h"
#include "services/txim/tximCore.h"
#include "utils/console.h"
#include "utils/typeRegistry.h"

#include "testEnvironment.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in declaration order and calls a function once per row of its
// _data partner. Storage is one shared instance, so values written by one function are still there
// for the next, whereas each AppEvents or TypeRegistry is built inside the function that uses it
// and starts fresh.
class TestTximUnit : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs before the other functions, and a failure here makes Qt Test skip them all, which suits
    // tests that rely on an open store. The database lies in a temporary directory that is deleted
    // along with the test object.
    void initTestCase() {
        QVERIFY2(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))),
                 qPrintable(Storage::instance().errorString()));
    }

    // The notice type travels as an int column and is cast back to the enum in the test. An empty
    // toasts list means the user must see nothing.
    void kitNotices_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("toasts");
        const int info = int(TximCallbackInfo::Type::info);
        const int apiError = int(TximCallbackInfo::Type::apiError);
        const int other = int(TximCallbackInfo::Type::other);
        QTest::newRow("information") << info << 0 << u"对方已撤回"_s << QStringList{u"对方已撤回"_s};
        // The translated toast needs both the code 10004 and the @all wording. The next two rows
        // each keep one half and change the other, and there the original text must come through
        // untouched.
        QTest::newRow("@all unsupported") << apiError << 10004 << u"group type not support @all"_s
                                          << QStringList{u"当前群组不支持@全体成员"_s};
        QTest::newRow("10004 with another text")
            << apiError << 10004 << u"invalid parameter"_s << QStringList{u"invalid parameter"_s};
        QTest::newRow("@all text with another code")
            << apiError << 10007 << u"not support @all"_s << QStringList{u"not support @all"_s};
        // The codes -1 and -4 stay silent even though a text is present, so the code has to be
        // weighed before the text.
        QTest::newRow("-1 silent") << apiError << -1 << u"cancelled"_s << QStringList{};
        QTest::newRow("-4 silent") << apiError << -4 << u"superseded"_s << QStringList{};
        // With an empty message the number itself becomes the toast, so 6014 is shown as "6014".
        QTest::newRow("no text: the code") << apiError << 6014 << QString() << QStringList{u"6014"_s};
        QTest::newRow("other notices only logged") << other << 0 << u"something"_s << QStringList{};
    }
    void kitNotices() {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QStringList, toasts);
        AppEvents events;
        QStringList shown;
        connect(&events, &AppEvents::toastRequested, this,
                [&shown](const QString &toast) { shown << toast; });
        QSignalSpy errorToasts(&events, &AppEvents::errorToastRequested);
        TximCallbackInfo notice;
        notice.type = TximCallbackInfo::Type(type);
        notice.errorCode = code;
        // Both text fields get the same string, so a row holds whichever of the two the handler
        // reads for that type.
        notice.errorMsg = text;
        notice.infoRecommendText = text;
        InitTxim::onKitCallback(events, notice);
        QCOMPARE(shown, toasts);
        // No row may raise an error toast, API errors included; their text arrives through
        // toastRequested.
        QCOMPARE(errorToasts.size(), 0);
    }

    void consoleNote() {
        QStringList lines;
        Console::setSink([&lines](const QString &line) { lines << line; });
        ToastUtils::log(u"即时通信服务连接成功"_s);
        // The sink captures the local list by reference, so it is removed before the comparison,
        // which returns from the function when it fails. Left installed, it would later write to a
        // destroyed list.
        Console::setSink(nullptr);
        const QString rule(35, u'=');
        QCOMPARE(lines, (QStringList{rule, u"TENCENT_IM_PRINT:即时通信服务连接成功"_s, rule}));
    }

    // Each refused row is well-formed JSON with a single field wrong or missing. Malformed JSON
    // would parse to an empty object and be refused for a different reason, hiding the check under
    // test.
    void signatureReply_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        const QByteArray data = R"("data":{"sig":"abc.123","appid":1400000001})";
        QTest::newRow("complete") << R"({"code":0,)" + data +
                                         R"(,"exdata":null,"message":"","time":1,"token":"t"})"
                                  << true;
        // The exdata key must be present and must be null: an empty object fails here, and leaving
        // the key out fails in the next row.
        QTest::newRow("exdata not null")
            << R"({"code":0,)" + data + R"(,"exdata":{},"message":"","time":1,"token":"t"})" << false;
        QTest::newRow("exdata missing")
            << R"({"code":0,)" + data + R"(,"message":"","time":1,"token":"t"})" << false;
        QTest::newRow("sig not a text") << QByteArray(R"({"code":0,"data":{"sig":5,"appid":1},"exdata":null,)"
                                                      R"("message":"","time":1,"token":"t"})")
                                        << false;
        QTest::newRow("appid as text")
            << QByteArray(R"({"code":0,"data":{"sig":"s","appid":"1"},"exdata":null,)"
                          R"("message":"","time":1,"token":"t"})")
            << false;
        QTest::newRow("no data") << QByteArray(R"({"code":0,"data":null,"exdata":null,"message":"","time":1,)"
                                               R"("token":"t"})")
                                 << false;
    }
    void signatureReply() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QString error;
        const std::optional<UserSigModel> model =
            UserSigModel::fromJson(QJsonDocument::fromJson(json).object(), &error);
        QCOMPARE(model.has_value(), decodes);
        if (decodes) {
            QCOMPARE(model->data.sig, u"abc.123"_s);
            QCOMPARE(model->data.appid, 1400000001);
        } else {
            // A refusal has to explain itself through the error argument as well as return no
            // model.
            QVERIFY(!error.isEmpty());
        }
    }

    void displaySettings_data() {
        QTest::addColumn<QJsonValue>("online");
        QTest::addColumn<QJsonValue>("reading");
        QTest::addColumn<bool>("showOnline");
        QTest::addColumn<bool>("showReading");
        QTest::newRow("absent") << QJsonValue() << QJsonValue() << false << false;
        QTest::newRow("both on") << QJsonValue(true) << QJsonValue(true) << true << true;
        // Different values for the two keys reveal a mix-up between them, which equal values would
        // not.
        QTest::newRow("one on") << QJsonValue(false) << QJsonValue(true) << false << true;
        // Only a JSON boolean counts: the text "true" and the number 1 both read as off.
        QTest::newRow("not a flag") << QJsonValue(u"true"_s) << QJsonValue(1) << false << false;
    }
    void displaySettings() {
        QFETCH(QJsonValue, online);
        QFETCH(QJsonValue, reading);
        QFETCH(bool, showOnline);
        QFETCH(bool, showReading);
        for (const auto &[key, value] :
             {std::pair{u"isShowOnlineStatus"_s, online}, std::pair{u"isShowReadingStatus"_s, reading}}) {
            if (value.isUndefined())
                QVERIFY(QCoro::waitFor(Storage::instance().remove(key)));
            else
                QVERIFY(QCoro::waitFor(Storage::instance().setData(key, value)));
        }
        // Built after both writes have finished, so it cannot hold values from the previous row.
        const LocalSetting settings;
        QCOMPARE(settings.isShowOnlineStatus(), showOnline);
        QCOMPARE(settings.isShowReadingStatus(), showReading);
    }

    // The post-login pass must not take the client's theme away from the chat screens, and an
    // SDK that cannot start says so once per attempt and is tried again by the next call.
    void themeAndFailedInitialisation() {
        ConstConfig::reset(); // no chat app id: the SDK cannot be initialised
        QCoro::waitFor(TokenService::clearData());
        QCoro::waitFor(ConstantUserId::clearData());
        TypeRegistry shared;
        TximCore &core = TximCore::from(shared);
        QStringList toasts;
        // Connected before the first attempt, on the AppEvents of the same registry the core came
        // from; a separate instance would not carry its toasts.
        connect(&shared.get<AppEvents>(), &AppEvents::toastRequested, this,
                [&toasts](const QString &toast) { toasts << toast; });

        InitTxim start(core);
        QCoro::waitFor(start.initIMSDKAndAddIMListeners());
        // The built-in theme is in place even though the initialisation failed.
        QCOMPARE(core.theme(), std::optional(TximKitTheme::builtInDefault()));
        QVERIFY(!start.initialized());
        QCOMPARE(toasts, QStringList{u"即时通信 SDK初始化失败"_s});

        const DefaultThemeData &theme = shared.get<DefaultThemeData>();
        QCOMPARE(theme.themeType(), ThemeType::brisk);
        // QColor built from a number ignores the alpha byte and is opaque, so 0xFF147AFF compares
        // as red 20, green 122, blue 255.
        QCOMPARE(theme.theme().primaryColor, QColor(0xFF147AFF));
        QCOMPARE(theme.theme().selfMessageBubbleColor, QColor(0xFFD1E3FF));
        InitStep::setTheme(core, theme);
        QCOMPARE(core.theme(), std::optional(theme.theme()));

        QCoro::waitFor(start.initIMSDKAndAddIMListeners());
        // A second toast proves the second call really tried again instead of remembering the
        // failure.
        QCOMPARE(toasts.size(), 2);
        // The theme set between the two attempts survives the second one; falling back to the
        // built-in default would fail here.
        QCOMPARE(core.theme(), std::optional(theme.theme()));
    }

    void stickerPackagesStartEmpty() {
        TypeRegistry shared;
        CustomStickerPackageData &stickers = shared.get<CustomStickerPackageData>();
        QVERIFY(stickers.customStickerPackageList().isEmpty());
        QSignalSpy changed(&stickers, &ObservableBase::changed);
        stickers.setCustomStickerPackageList({{u"默认"_s, {u"https://127.0.0.1/s1.png"_s}}});
        // One assignment gives exactly one change signal, even though the list is replaced as a
        // whole.
        QCOMPARE(changed.size(), 1);
        // Compares addresses: a registry hands out the same object on every request for a type, so
        // the list set above is visible to later callers.
        QCOMPARE(&shared.get<CustomStickerPackageData>(), &stickers);
        QCOMPARE(stickers.customStickerPackageList().first().name, u"默认"_s);
    }
};

// A Q_OBJECT class defined in a source file needs its generated moc code included after the
// definition, hence the include that follows.
TW_TEST_GUILESS_MAIN(TestTximUnit)
#include "tst_txim.moc"
