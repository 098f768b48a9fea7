#pragma once

#include <QList>

#include <functional>
#include <memory>

class AppEvents;
class BackendClient;
class CalendarPage;
class ChatBackend;
class ChatPage;
class EditContentPage;
class EditScriptPage;
class FilePage;
class ManageContentPage;
class ManageImagePage;
class ManageOrderPage;
class NetworkImageCache;
class OrderListSource;
class LoginBackend;
class LoginCaptcha;
class LoginPage;
class Router;
class TypeRegistry;

// The application's wiring: which page each route shows and which services and shared objects it
// gets, the navigation frame with its services, and the sign-in page. The route table
// (router/appRoutes) and the pages know none of each other; only this place knows both.

// Gives `router` the pages that exist so far and the navigation frame. Pages and services take
// the shared objects of `shared` (AppEvents among them); the frame calls the shared
// NavigationServices (AppNavigationServices unless start-up put others there first) and moves the
// host's window. `shared` must outlive `router`.
void installAppPages(Router &router, TypeRegistry &shared);

// The sign-in page on `backend` with `captcha` (the slider puzzle when none is given). A completed
// sign-in asks `events` for the main window on its first page. What "/login" shows, on the real
// services (LoginBackendImpl) and the run's chat core.
LoginPage *createSignInPage(AppEvents &events, std::shared_ptr<LoginBackend> backend,
                            std::shared_ptr<LoginCaptcha> captcha = {});

// The file page ("/file"); `events` must outlive it.
FilePage *createFilePage(AppEvents &events);

// The order list of `statusCodes` over `source` for the signed-in user, with pictures from
// `images`; `source`, `images` and `events` must outlive the page. "/manageOrder" shows it on the
// backend's list (AppOrderListSource) and the shared picture cache.
ManageOrderPage *createManageOrderPage(const QList<int> &statusCodes, OrderListSource &source,
                                       NetworkImageCache &images, AppEvents &events);

// The picture workspace of order `orderId` for its buyer (`isBuyer`) or seller, on the run's
// workspace services, transfer queue and transfer recorder in `shared`, with thumbnails from the
// order's cloud disk; `goBack` is its back arrow. `shared` must outlive the page.
ManageImagePage *createManageImagePage(qint64 orderId, bool isBuyer, TypeRegistry &shared,
                                       std::function<void()> goBack);

// The seller's posts of `statusCodes` from the backend behind `client`, with pictures from
// `images`; `client`, `images` and `events` must outlive the page.
ManageContentPage *createManageContentPage(const QList<int> &statusCodes, BackendClient &client,
                                           NetworkImageCache &images, AppEvents &events);

// The calendar of `userId` on the backend's calendar (AppCalendarBackend, its failures shown
// through `events`), with avatars from `images`; both must outlive the page.
// The chat page over `backend`; `goBack` leaves it (empty beside the conversation list).
ChatPage *createChatPage(ChatBackend &backend, bool showReadStatus, NetworkImageCache &images,
                         std::function<void()> goBack);

CalendarPage *createCalendarPage(qint64 userId, AppEvents &events, NetworkImageCache &images);

// The post editor of `contentId` (0: a new post) on the backend's posts and the bucket
// (AppContentEditBackend), with pictures from `images`; `goBack` closes it. `events` and `images`
// must outlive the page.
EditContentPage *createEditContentPage(qint64 contentId, AppEvents &events, NetworkImageCache &images,
                                       std::function<void()> goBack);

// The shooting script of order `orderId` on the backend's scripts, the bucket and the history
// (AppScriptBackend, its failures shown through `events`), with pictures from `images`; `goBack`
// closes it. `events` and `images` must outlive the page.
EditScriptPage *createEditScriptPage(qint64 orderId, AppEvents &events, NetworkImageCache &images,
                                     std::function<void()> goBack);
