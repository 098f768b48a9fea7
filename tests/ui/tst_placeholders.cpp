// The placeholder routes: their texts, and the counter pages sharing one counter.
#include "answerCopy.h"
#include "composition/appComposition.h"
#include "composition/appNavigationServices.h"
#include "controls/dialogs/toast.h"
#include "myApp.h"
#include "pages/navigationPage/navigationEntries.h"
#include "pages/navigationPage/navigationPage.h"
#include "pages/placeholders/counterPage.h"
#include "pages/placeholders/textPages.h"
#include "provider/common/appEvents.h"
#include "provider/common/counter.h"
#include "provider/navigation/navigationServices.h"
#include "router/appRoutes.h"
#include "router/router.h"
#include "utils/typeRegistry.h"

#include "testEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {
// Lets the navigation frame be built without a backend: the tasks finish at once, with no profile,
// no picture and no side effect.
class QuietServices : public NavigationServices {
public:
    QCoro::Task<std::optional<ProfileSummary>> loadProfile(qint64) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QImage>> loadPicture(QString) override { co_return std::nullopt; }
    QCoro::Task<void> checkForUpdate(QWidget *) override { co_return; }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<void> loadCloudSpaceInfo() override { co_return; }
    QCoro::Task<void> initBaiduDisk() override { co_return; }
    QCoro::Task<void> initTransferList() override { co_return; }
};

QCoro::Task<bool> signedIn() {
    co_return true;
}

// A router with the application's real routes and pages, over a registry of its own, so that one
// test's counter and pages do not reach another test.
struct App {
    TypeRegistry shared;
    std::unique_ptr<Router> router;

    App() {
        // Goes in before installAppPages, so the pages and the frame find the quiet services
        // instead of needing the application's own.
        shared.put<NavigationServices>(std::make_unique<QuietServices>());
        router = std::make_unique<Router>(createAppRoutes([] { return signedIn(); }));
        installAppPages(*router, shared);
        router->resize(1000, 600);
        router->show();
    }
    // The router and its pages go while `shared` is still alive, since the pages use objects held
    // there. The member order gives the same result, so keep `router` declared after `shared`.
    ~App() { router.reset(); }

    // Blocks until navigation has finished. With `push` the new page lies over the current one,
    // which back() can return to; otherwise the location is opened in its place. A refused
    // navigation gives nullptr, which the callers' qobject_cast checks then report.
    QWidget *openPage(const QString &path, bool push = false) {
        const RouteLocation location{path, {}};
        if (!QCoro::waitFor(push ? router->push(location) : router->open(location)))
            return nullptr;
        return router->currentPage();
    }
};

// Reads the first label found below the page. Without a label the result is an empty string, so
// the comparison fails instead of crashing.
QString shownText(QWidget *page) {
    auto *label = page->findChild<QLabel *>();
    return label ? label->text() : QString();
}
} // namespace

class PlaceholdersTest : public QObject {
    Q_OBJECT

private slots:
    void textPagesShowTheirLine_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("password") << u"/password"_s << u"我是一个order页面"_s;
        QTest::newRow("settings") << u"/settings"_s << u"我是一个setting页面"_s;
        QTest::newRow("subscribe") << u"/subscribe"_s << u"SubscribePage"_s;
        QTest::newRow("recently played") << u"/recentlyPlayed"_s << u"RecentlyPlayedPage"_s;
        QTest::newRow("my profile") << u"/myProfile"_s << u"MyProfilePage"_s;
        QTest::newRow("recycle") << u"/recycle"_s << u"RecyclePage"_s;
    }
    void textPagesShowTheirLine() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        App app;
        QWidget *page = app.openPage(path);
        QVERIFY(qobject_cast<TextPage *>(page));
        QCOMPARE(shownText(page), text);
        QCOMPARE(page->findChild<QLabel *>()->alignment(), Qt::AlignCenter);
        // Framed like every page but sign-in.
        QVERIFY(qobject_cast<NavigationPage *>(app.router->frame()));
        QVERIFY(app.router->frame()->isAncestorOf(page));
    }

    void counterPagesShareOneCounter() {
        App app;
        // The reference is taken from the same registry the pages were installed with, so it sees
        // their clicks. Counting starts at 1, which the expected texts below build on.
        Counter &counter = app.shared.get<Counter>();
        QCOMPARE(counter.count(), 1);

        auto *photo = qobject_cast<PhotoPage *>(app.openPage(u"/photo"_s));
        QVERIFY(photo);
        QCOMPARE(photo->text(), u"PhotoPage--1"_s);
        auto *text = photo->findChild<QLabel *>(u"counterText"_s);
        QCOMPARE(text->font().pointSize(), 20);
        QVERIFY(!photo->increaseButton()->text().isEmpty());
        // Centred: the text's middle is the page's middle, the button right below it.
        const QPoint middle = text->geometry().center();
        // One pixel of slack covers integer rounding. A label at x 350 with width 100 has its
        // QRect centre at 399, while half of an 800 wide page is 400.
        QVERIFY(qAbs(middle.x() - photo->width() / 2) <= 1);
        QVERIFY(photo->increaseButton()->y() > text->geometry().bottom());

        QTest::mouseClick(photo->increaseButton(), Qt::LeftButton);
        QCOMPARE(photo->text(), u"PhotoPage--2"_s);
        QCOMPARE(counter.count(), 2);

        // "/favorites" over "/photo": both show the one counter, whichever page increases it.
        auto *favorites = qobject_cast<FavoritesPage *>(app.openPage(u"/favorites"_s, true));
        QVERIFY(favorites);
        // The favorites page shows the same "PhotoPage--" prefix as the photo page, so the text
        // cannot tell the two apart; the qobject_cast above does.
        QCOMPARE(favorites->text(), u"PhotoPage--2"_s);
        QTest::mouseClick(favorites->increaseButton(), Qt::LeftButton);
        QTest::mouseClick(favorites->increaseButton(), Qt::LeftButton);
        QCOMPARE(favorites->text(), u"PhotoPage--4"_s);
        // `photo` is still valid because the page was pushed over, not replaced. It follows the
        // two clicks made on the other page, 2 + 2 = 4, even while covered.
        QCOMPARE(photo->text(), u"PhotoPage--4"_s);
        QVERIFY(app.router->back());
        QCOMPARE(app.router->currentPage(), photo);

        // A fresh page starts from the shared value, not from 1.
        auto *again = qobject_cast<PhotoPage *>(app.openPage(u"/photo"_s));
        QCOMPARE(again->text(), u"PhotoPage--4"_s);
    }

    void rootShowsThePagesInTheFrame() {
        auto shared = std::make_unique<TypeRegistry>();
        shared->put<NavigationServices>(std::make_unique<QuietServices>());
        // Fetched before the registry is handed over. Moving the unique_ptr does not move the
        // registry or the counter in it, so the reference stays good while `root` lives.
        Counter &counter = shared->get<Counter>();
        MyApp root(std::move(shared), [] { return signedIn(); });
        QVERIFY(QCoro::waitFor(root.start()));
        // With a valid session, start() ends on the order page, the first page in the frame.
        QCOMPARE(root.router().currentLocation().path, u"/manageOrder"_s);
        QVERIFY(qobject_cast<NavigationPage *>(root.router().frame()));

        QVERIFY(QCoro::waitFor(root.router().openNamed(u"favorites"_s)));
        auto *page = qobject_cast<FavoritesPage *>(root.router().currentPage());
        QVERIFY(page);
        QCOMPARE(page->text(), u"PhotoPage--1"_s);
        // Changed directly, without a button. The next line reads the label without turning the
        // event loop, so the page has to update within this call.
        counter.incCount();
        QCOMPARE(page->text(), u"PhotoPage--2"_s);
    }

    void rootFallsBackToTheAppServices() {
        // With a null registry MyApp provides its own, reachable through shared(). The services
        // are absent at first and are put in by start(), which is why contains() is checked on
        // both sides of it.
        MyApp root(nullptr, [] { return signedIn(); });
        QVERIFY(!root.shared().contains<NavigationServices>());
        QVERIFY(QCoro::waitFor(root.start()));
        QVERIFY(qobject_cast<NavigationPage *>(root.router().frame()));
        QVERIFY(root.shared().contains<NavigationServices>());
        // The fallback yields only a null pointer, so the object examined next has to be the one
        // start() installed and not one made by this lookup.
        NavigationServices &installed =
            root.shared().getOr<NavigationServices>([] { return std::unique_ptr<NavigationServices>(); });
        QVERIFY(dynamic_cast<AppNavigationServices *>(&installed));
    }

    void rootAnswersTheApplicationEvents() {
        // Static, so the coroutine lambda needs no capture. Captures live in the lambda object and
        // not in the coroutine frame, so a suspended task could outlive them. It is initialised
        // only once and stays false after this test.
        static bool sessionValid = true;
        auto shared = std::make_unique<TypeRegistry>();
        shared->put<NavigationServices>(std::make_unique<QuietServices>());
        MyApp root(std::move(shared), []() -> QCoro::Task<bool> { co_return answerCopy(sessionValid); });
        root.resize(1000, 600);
        root.show();
        QVERIFY(QCoro::waitFor(root.start()));
        // The object the application itself listens to, so the calls below act on `router` without
        // any further wiring.
        AppEvents &events = root.sharedObject<AppEvents>();
        Router &router = root.router();

        events.pushRoute(u"manageImage"_s, {{u"order_id"_s, u"7"_s}});
        // The query map becomes part of the location's text. Depth 2 is the pushed page over the
        // start page.
        QCOMPARE(router.currentLocation().toString(), u"/manageImage?order_id=7"_s);
        QCOMPARE(router.depth(), 2);
        events.openTransferList();
        QCOMPARE(router.currentLocation().toString(), u"/transferList"_s);
        // Opening the transfer list replaces the stack instead of adding to it: the depth falls
        // from 2 to 1.
        QCOMPARE(router.depth(), 1);

        events.showErrorToast(u"网络异常"_s);
        events.showSuccessToast(u"已保存"_s, 3000);
        QStringList texts;
        for (Toast *toast : Toast::activeToasts(&root))
            texts << toast->text();
        // Both toasts stay active together and are listed in the order they were raised; the
        // second does not push out the first.
        QCOMPARE(texts, (QStringList{u"网络异常"_s, u"已保存"_s}));

        // The session ended: the sign-in page, in place of everything.
        sessionValid = false;
        events.showSignInWindow();
        // Polls, because the events above only set the navigation going and the session check is
        // itself a coroutine. The sign-in page stands alone, so the frame must be gone as well.
        QTRY_COMPARE(router.currentLocation().path, u"/login"_s);
        QVERIFY(!router.frame());
        // Signed in again: the first page in the frame.
        events.showMainWindow(u"/manageOrder"_s);
        QTRY_COMPARE(router.currentLocation().path, u"/manageOrder"_s);
        QVERIFY(router.frame());
    }

    // These routes can be opened by path, as the tests above do for them, but must not be offered
    // as entries in the navigation pane.
    void onlySettingsIsInThePane() {
        const QStringList placeholders{u"/photo"_s,          u"/password"_s,  u"/subscribe"_s,
                                       u"/recentlyPlayed"_s, u"/favorites"_s, u"/myProfile"_s,
                                       u"/recycle"_s};
        NavigationEntries entries;
        QStringList paths;
        for (const NavigationEntry &entry : entries.entries())
            paths << entry.target.path;
        for (const QString &path : placeholders)
            QVERIFY2(!paths.contains(path), qPrintable(path));
        QCOMPARE(paths.count(u"/settings"_s), 1);
        // The settings entry is the one the footer index selects. Together with the count of 1
        // this shows it is not listed a second time among the other entries.
        QCOMPARE(entries.entry(NavigationEntries::footerIndex).target.path, u"/settings"_s);
    }
};

TW_TEST_WIDGETS_MAIN(PlaceholdersTest)
#include "tst_placeholders.moc"
