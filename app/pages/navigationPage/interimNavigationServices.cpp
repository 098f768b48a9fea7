/*
 * Gives the navigation frame answers it can handle without a profile, version or disk service:
 * empty optionals, an error toast, and tasks that finish at once. Sign-out is the one hook that
 * waits for other work.
 */
#include "pages/navigationPage/interimNavigationServices.h"

#include "controls/dialogs/customSnackbar.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "utils/logCategories.h"

using namespace Qt::Literals::StringLiterals;

QCoro::Task<std::optional<ProfileSummary>> InterimNavigationServices::loadProfile(qint64 userId) {
    qCWarning(lcUi) << "获取用户信息失败: 个人资料服务未接入, 用户" << userId;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QImage>> InterimNavigationServices::loadPicture(QString) {
    co_return std::nullopt;
}

QCoro::Task<void> InterimNavigationServices::checkForUpdate(QWidget *context) {
    customSnackbar::showErrorToast(context, updateUnavailableText());
    co_return;
}

QCoro::Task<void> InterimNavigationServices::logout() {
    // One after the other: the user id is cleared once the token's task has finished, and the
    // caller resumes after both.
    co_await TokenService::clearData();
    co_await ConstantUserId::clearData();
}

QCoro::Task<void> InterimNavigationServices::loadCloudSpaceInfo() {
    co_return;
}

QCoro::Task<void> InterimNavigationServices::initBaiduDisk() {
    co_return;
}

QCoro::Task<void> InterimNavigationServices::initTransferList() {
    co_return;
}

QString InterimNavigationServices::updateUnavailableText() {
    return u"暂时无法检测更新"_s;
}
