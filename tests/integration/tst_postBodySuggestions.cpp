// The post body's suggestions against a real sandbox over HTTPS: a typed topic word finds its
// topics, a typed mention its user, a topic the backend does not know is created and found
// afterwards, and a full page of ten brings the next page while a short one ends the paging.
#include "tst_orders_client.h"

#include "provider/common/appEvents.h"
#include "provider/content/richTextEditingController.h"
#include "services/content/backendPostSuggestionSource.h"
#include "services/content/updateContentServe.h"
#include "utils/clock.h"

#include "testEnvironment.h"

using namespace Qt::StringLiterals;
using namespace OrdersTestClient;

class PostBodySuggestionsTest : public QObject {
    Q_OBJECT

    SandboxProcess m_sandbox;
    // Starts at the real time: the backend checks the signature's time.
    ManualClock m_clock{QDateTime::currentMSecsSinceEpoch()};
    AppEvents m_events;
    QStringList m_errors;
    std::unique_ptr<RichTextEditingController> m_controller;

    // Typed at the end, one character at a time, past the request guard.
    void type(const QString &text) {
        for (const QChar c : text) {
            m_clock.advance(600);
            const QString next = m_controller->text() + c;
            QCoro::waitFor(m_controller->textEdited(next, next.size()));
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(OrdersTestClient::connect(m_sandbox));
        connect(&m_events, &AppEvents::errorToastRequested, this,
                [this](const QString &t) { m_errors << t; });
        Clock::install(&m_clock);
    }
    void cleanupTestCase() { Clock::install(nullptr); }

    void init() {
        signIn(m_sandbox, demoSeller);
        m_errors.clear();
        m_controller = std::make_unique<RichTextEditingController>(
            std::make_shared<BackendPostSuggestionSource>(m_events));
    }
    void cleanup() { m_controller.reset(); }

    void topicWordFindsTopicsAndCompletes() {
        type(u"晨光 #西湖"_s);
        QVERIFY(m_controller->panelVisible().value());
        QVERIFY(!m_controller->showUserList().value());
        QVERIFY(!m_controller->topics().value().isEmpty());
        QCOMPARE(m_controller->topics().value().first().topic, u"西湖"_s);
        QVERIFY(m_controller->completeTopic(m_controller->topics().value().first().topic));
        QCOMPARE(m_controller->text(), u"晨光 #西湖 "_s);
    }

    void mentionFindsTheUserAndCarriesTheId() {
        type(u"@陈小雨"_s);
        QVERIFY(m_controller->showUserList().value());
        QCOMPARE(m_controller->users().value().size(), 1);
        const SearchUserListData user = m_controller->users().value().first();
        QCOMPARE(user.id, demoBuyer);
        QVERIFY(m_controller->completeMention(user.name, user.id));
        QCOMPARE(m_controller->text(), u"@陈小雨{{{%1}}}"_s.arg(demoBuyer));
    }

    void unknownTopicIsCreatedAndFoundAfterwards() {
        type(u"#雨夜断桥"_s);
        QVERIFY(m_controller->panelVisible().value());
        QVERIFY(m_controller->topics().value().isEmpty());
        QCoro::waitFor(m_controller->addTopic());
        QCOMPARE(m_controller->text(), u"#雨夜断桥 "_s);
        QVERIFY(m_errors.isEmpty());

        m_controller->setText({});
        type(u"#雨夜"_s);
        QCOMPARE(m_controller->topics().value().size(), 1);
        QCOMPARE(m_controller->topics().value().first().topic, u"雨夜断桥"_s);
    }

    void tenTopicsPageOnAndAShortPageEnds() {
        for (int i = 1; i <= 13; ++i)
            QVERIFY(QCoro::waitFor(UpdateContentServe::createTopic(m_events, u"分页话题%1"_s.arg(i))));
        type(u"#分页话题"_s);
        QCOMPARE(m_controller->topics().value().size(), 10);
        QVERIFY(m_controller->topicHasMore().value());
        m_clock.advance(600);
        QCoro::waitFor(m_controller->loadMoreTopics());
        QCOMPARE(m_controller->topics().value().size(), 13);
        QVERIFY(!m_controller->topicHasMore().value());
        QCOMPARE(m_controller->topicPage(), 3);
    }
};

TW_TEST_GUILESS_MAIN(PostBodySuggestionsTest)
#include "tst_postBodySuggestions.moc"
