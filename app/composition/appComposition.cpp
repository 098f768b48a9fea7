#include "composition/appComposition.h"

#include "composition/appNavigationServices.h"
#include "composition/appRefinedDesktop.h"
#include "composition/appWorkspaceDesktop.h"
#include "composition/dialogLoginCaptcha.h"
#include "pages/calendar/calendarPage.h"
#include "pages/chat/chatDirectoryPage.h"
#include "pages/chat/chatPage.h"
#include "pages/chat/conversationListPage.h"
#include "pages/contentPages/editContentPage.h"
#include "pages/contentPages/manageContentPage.h"
#include "pages/editScriptPage/editScriptPage.h"
#include "pages/file/filePage.h"
#include "pages/login/loginPage.h"
#include "pages/navigationPage/navigationPage.h"
#include "pages/orderPages/manageImagePage.h"
#include "pages/orderPages/manageOrderPage.h"
#include "pages/placeholders/counterPage.h"
#include "pages/placeholders/textPages.h"
#include "pages/transferList/transferListPage.h"
#include "provider/calendar/calendarBackend.h"
#include "provider/calendar/calendarPageState.h"
#include "provider/chat/appChatBackend.h"
#include "provider/chat/chatDirectoryState.h"
#include "provider/chat/chatPageState.h"
#include "provider/chat/conversationListController.h"
#include "provider/chat/conversationListState.h"
#include "provider/chat/customStickerPackageData.h"
#include "provider/chat/localSetting.h"
#include "provider/common/appEvents.h"
#include "provider/common/cloudDiskPictures.h"
#include "provider/common/counter.h"
#include "provider/common/networkImages.h"
#include "provider/content/contentEditBackend.h"
#include "provider/content/contentListBackend.h"
#include "provider/content/editContentPageState.h"
#include "provider/content/manageContentPageState.h"
#include "provider/file/filePageState.h"
#include "provider/login/loginBackendImpl.h"
#include "provider/navigation/navigationPageState.h"
#include "provider/order/appOrderListSource.h"
#include "provider/order/manageOrderPageState.h"
#include "provider/script/appScriptBackend.h"
#include "provider/script/editScriptPageState.h"
#include "provider/transfer/transfersProvider.h"
#include "provider/workspace/appWorkspaceServices.h"
#include "provider/workspace/orderTransferRecorder.h"
#include "provider/workspace/refinedPictures.h"
#include "router/routeParams.h"
#include "router/router.h"
#include "services/backend/backendClient.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/constantData/constantUserId.h"
#include "services/route/simpleRouteService.h"
#include "services/txim/tximCore.h"
#include "utils/hostHandles.h"
#include "utils/typeRegistry.h"

#include <QListView>

#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {
template <typename Page> PageBuilder textPage() {
    return [](const RouteLocation &) -> QWidget * { return new Page; };
}
template <typename Page> PageBuilder counterPage(TypeRegistry &shared) {
    return [&shared](const RouteLocation &) -> QWidget * { return new Page(shared.get<Counter>()); };
}

} // namespace

LoginPage *createSignInPage(AppEvents &events, std::shared_ptr<LoginBackend> backend,
                            std::shared_ptr<LoginCaptcha> captcha) {
    std::shared_ptr<DialogLoginCaptcha> puzzle;
    if (!captcha)
        captcha = puzzle = std::make_shared<DialogLoginCaptcha>();
    auto *page = new LoginPage(new LoginPageState(std::move(backend), std::move(captcha)));
    if (puzzle)
        puzzle->showOver(page);
    QObject::connect(page, &LoginPage::signedIn, &events, &AppEvents::showMainWindow);
    return page;
}

FilePage *createFilePage(AppEvents &events) {
    return new FilePage(new FilePageState(events), events);
}

namespace {

// What the retouched side of one workspace needs, kept with its page.
class RefinedSide : public QObject {
public:
    RefinedSide(ManageImagePage &page, ManageImagePageState &workspace,
                std::shared_ptr<BaiduDiskManager> manager, NetworkImageCache &pictures, WorkspaceChat &chat,
                AppEvents &events)
        : QObject(&page)
        , m_disk(std::move(manager))
        , m_desktop(&page, events, pictures)
        , m_refined(RefinedPictures::Services{workspace.refinedHost(), m_disk, m_desktop, chat, events}) {
        workspace.setRefinedPictures(&m_refined);
    }

private:
    ManagerRefinedDisk m_disk;
    AppRefinedDesktop m_desktop;
    RefinedPictures m_refined;
};

void attachRefinedSide(ManageImagePage &page, ManageImagePageState &workspace,
                       std::shared_ptr<BaiduDiskManager> manager, NetworkImageCache &pictures,
                       WorkspaceChat &chat, AppEvents &events) {
    new RefinedSide(page, workspace, std::move(manager), pictures, chat, events);
}

} // namespace

ManageImagePage *createManageImagePage(qint64 orderId, bool isBuyer, TypeRegistry &shared,
                                       std::function<void()> goBack) {
    AppEvents &events = shared.get<AppEvents>();
    AppWorkspaceServices &services = AppWorkspaceServices::from(shared);
    // The desktop (dialogs over the page, pickers, clipboard) lives as long as the page.
    auto desktop = std::make_shared<AppWorkspaceDesktop>(events);
    auto state = std::make_unique<ManageImagePageState>(
        orderId, isBuyer,
        ManageImagePageState::Services{*services.orders, *services.disk, *desktop,
                                       TransfersProvider::from(shared), OrderTransferRecorder::from(shared),
                                       events});
    ManageImagePageState *workspace = state.get();
    // The retouched side of the seller's disk of the token the state learns, with the page. The
    // page starts the load as it is made, so the token may come before the page is there: the
    // side then waits for it.
    struct RefinedSideFor {
        QPointer<ManageImagePage> page;
        std::shared_ptr<BaiduDiskManager> waitingManager;
        NetworkImageCache *waitingPictures = nullptr;
    };
    auto side = std::make_shared<RefinedSideFor>();
    auto *page = new ManageImagePage(
        std::move(state),
        [&clients = CloudDiskClients::from(shared), &events, chat = services.chat, workspace,
         side](const QString &token) {
            auto manager = std::make_shared<BaiduDiskManager>(clients, token);
            auto pictures = std::make_unique<CloudDiskPictures>(manager);
            if (side->page) {
                attachRefinedSide(*side->page, *workspace, manager, pictures->cache(), *chat, events);
            } else {
                side->waitingManager = manager;
                side->waitingPictures = &pictures->cache();
            }
            return pictures;
        },
        std::move(goBack), desktop);
    side->page = page;
    if (side->waitingManager)
        attachRefinedSide(*page, *workspace, std::exchange(side->waitingManager, nullptr),
                          *side->waitingPictures, *services.chat, events);
    desktop->setPage(page);
    return page;
}

ManageOrderPage *createManageOrderPage(const QList<int> &statusCodes, OrderListSource &source,
                                       NetworkImageCache &images, AppEvents &events) {
    auto *state = new ManageOrderPageState(source);
    return new ManageOrderPage(state, statusCodes, images, events);
}

ManageContentPage *createManageContentPage(const QList<int> &statusCodes, BackendClient &client,
                                           NetworkImageCache &images, AppEvents &events) {
    auto *state = new ManageContentPageState(std::make_shared<BackendContentListBackend>(client));
    return new ManageContentPage(state, statusCodes, images, events);
}

CalendarPage *createCalendarPage(qint64 userId, AppEvents &events, NetworkImageCache &images) {
    auto *state = new CalendarPageState(std::make_shared<AppCalendarBackend>(events), events, userId);
    return new CalendarPage(state, images);
}

EditContentPage *createEditContentPage(qint64 contentId, AppEvents &events, NetworkImageCache &images,
                                       std::function<void()> goBack) {
    auto *state =
        new EditContentPageState(contentId, std::make_shared<AppContentEditBackend>(events), events);
    return new EditContentPage(state, events, images, std::move(goBack));
}

ChatPage *createChatPage(ChatBackend &backend, bool showReadStatus, NetworkImageCache &images,
                         std::function<void()> goBack) {
    return new ChatPage(new ChatPageState(backend, showReadStatus), images, std::move(goBack));
}

namespace {

ChatBackend &chatBackend(TypeRegistry &shared) {
    return shared.getOr<ChatBackend>([&shared] {
        return std::make_unique<AppChatBackend>(TximCore::from(shared).sdk(), shared.get<AppEvents>());
    });
}

ConversationListController &conversationList(TypeRegistry &shared) {
    // Start-up puts the run's list into the registry; a run without it (tests) gets one here.
    return shared.getOr<ConversationListController>(
        [&shared] { return std::make_unique<ConversationListController>(TximCore::from(shared).sdk()); });
}

void installChatPages(Router &router, TypeRegistry &shared) {
    RouteTable &table = router.table();
    table.setBuilder(u"/conversationListPage"_s, [&shared](const RouteLocation &) -> QWidget * {
        ChatBackend &backend = chatBackend(shared);
        auto *chat = createChatPage(backend, shared.get<LocalSetting>().isShowReadingStatus(),
                                    NetworkImages::shared(), {});
        chat->state().setCustomStickerPackages(
            shared.get<CustomStickerPackageData>().customStickerPackageList());
        return new ConversationListPage(new ConversationListState(conversationList(shared)), chat,
                                        NetworkImages::shared());
    });
    table.setBuilder(u"/contactListPage"_s, [&shared](const RouteLocation &) -> QWidget * {
        return new ChatDirectoryPage(
            new ChatDirectoryState(chatBackend(shared), ChatDirectoryState::Kind::Contacts), false,
            NetworkImages::shared());
    });
    table.setBuilder(u"/chatGroupListPage"_s, [&shared](const RouteLocation &) -> QWidget * {
        return new ChatDirectoryPage(
            new ChatDirectoryState(chatBackend(shared), ChatDirectoryState::Kind::Groups), true,
            NetworkImages::shared());
    });
    table.setBuilder(u"/chatPage"_s, [&shared, &router](const RouteLocation &location) -> QWidget * {
        ChatBackend &backend = chatBackend(shared);
        const QJsonObject record =
            SimpleRouteService::decodeConversation(location.query.value(u"selectedConversation"_s));
        auto *page = createChatPage(backend, shared.get<LocalSetting>().isShowReadingStatus(),
                                    NetworkImages::shared(), [&router] { router.back(); });
        page->state().setCustomStickerPackages(
            shared.get<CustomStickerPackageData>().customStickerPackageList());
        page->setConversation(im::ImConversation::fromJson(record, backend.selfID()));
        return page;
    });
}

} // namespace

EditScriptPage *createEditScriptPage(qint64 orderId, AppEvents &events, NetworkImageCache &images,
                                     std::function<void()> goBack) {
    auto *state = new EditScriptPageState(
        orderId, std::make_shared<AppScriptBackend>(BackendClient::shared(), events), events);
    return new EditScriptPage(state, events, images, std::move(goBack));
}

void installAppPages(Router &router, TypeRegistry &shared) {
    AppEvents &events = shared.get<AppEvents>();
    // The run's one transfer queue exists before any page asks for it, and so does what follows
    // its finished transfers: an upload retried from the transfer list gets its backend record
    // whether or not a workspace was opened.
    TransfersProvider &transfers = TransfersProvider::from(shared);
    OrderTransferRecorder::from(shared);
    RouteTable &table = router.table();
    table.setBuilder(u"/login"_s, [&events, &shared](const RouteLocation &) {
        return createSignInPage(events, std::make_shared<LoginBackendImpl>(TximCore::from(shared)));
    });
    table.setBuilder(
        u"/manageOrder"_s, [&events, &transfers, &shared](const RouteLocation &location) -> QWidget * {
            auto *page =
                createManageOrderPage(RouteParams::status(location), shared.get<AppOrderListSource>(),
                                      NetworkImages::shared(), events);
            // The order list is drawn again whenever the transfer queue changes.
            QWidget *cards = page->grid()->viewport();
            QObject::connect(&transfers, &TransfersProvider::changed, cards, [cards] { cards->update(); });
            return page;
        });
    table.setBuilder(u"/manageImage"_s, [&router, &shared](const RouteLocation &location) {
        return createManageImagePage(RouteParams::orderId(location), RouteParams::isBuyer(location), shared,
                                     [&router] { router.back(); });
    });
    table.setBuilder(u"/manageContent"_s, [&events](const RouteLocation &location) -> QWidget * {
        return createManageContentPage(RouteParams::status(location), BackendClient::shared(),
                                       NetworkImages::shared(), events);
    });
    table.setBuilder(u"/editContent"_s, [&events, &router](const RouteLocation &location) -> QWidget * {
        return createEditContentPage(RouteParams::contentId(location), events, NetworkImages::shared(),
                                     [&router] { router.back(); });
    });
    table.setBuilder(
        u"/editScript"_s, [&events, &router, &transfers](const RouteLocation &location) -> QWidget * {
            auto *page = createEditScriptPage(RouteParams::orderId(location), events, NetworkImages::shared(),
                                              [&router] { router.back(); });
            // The page redraws whenever the transfer queue changes.
            QObject::connect(&transfers, &TransfersProvider::changed, page, [page] { page->update(); });
            return page;
        });
    table.setBuilder(u"/transferList"_s, [&events, &transfers](const RouteLocation &location) -> QWidget * {
        return new TransferListPage(RouteParams::status(location), transfers, events);
    });
    table.setBuilder(u"/file"_s,
                     [&events](const RouteLocation &) -> QWidget * { return createFilePage(events); });
    table.setBuilder(u"/calendar"_s, [&events](const RouteLocation &) -> QWidget * {
        return createCalendarPage(ConstantUserId::currentUserId(), events, NetworkImages::shared());
    });
    installChatPages(router, shared);
    table.setBuilder(u"/photo"_s, counterPage<PhotoPage>(shared));
    table.setBuilder(u"/favorites"_s, counterPage<FavoritesPage>(shared));
    table.setBuilder(u"/password"_s, textPage<PasswordPage>());
    table.setBuilder(u"/settings"_s, textPage<SettingsPage>());
    table.setBuilder(u"/subscribe"_s, textPage<SubscribePage>());
    table.setBuilder(u"/recentlyPlayed"_s, textPage<RecentlyPlayedPage>());
    table.setBuilder(u"/myProfile"_s, textPage<MyProfilePage>());
    table.setBuilder(u"/recycle"_s, textPage<RecyclePage>());

    router.setFrameBuilder([&shared, &events, &transfers]() -> RouteFrame * {
        NavigationServices &services = shared.getOr<NavigationServices>([&shared, &events, &transfers] {
            return std::make_unique<AppNavigationServices>(events, transfers, CloudDiskClients::from(shared));
        });
        return new NavigationPage(new NavigationPageState(events, services), HostHandles::current().frame);
    });
}
