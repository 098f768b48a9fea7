#pragma once

#include "models/user/myUserInfoData.h"

#include <QCoro/QCoroTask>
#include <QImage>

#include <optional>

// Loads user profiles from the backend and keeps, for the whole run, the profile loaded last,
// its overdue flag (the transfer queue holds uploads while it is set) and the seller's watermark
// picture drawn on watermarked downloads. Sign-out clears none of them.
class GetUserInfoServe {
public:
    // The profile of `userId`, or absent when there is no reply, the reply refuses, or it does
    // not decode (then the kept values stay as they were).
    static QCoro::Task<std::optional<MyUserInfoData>> call(qint64 userId);

    // Loads the seller's profile and prepares its watermark picture (upright, 200 pixels high,
    // alpha at 90 %) off the UI thread. False without a request for seller 0; false when the
    // profile has no watermark or the picture cannot be fetched or decoded (the previous
    // watermark then stays).
    static QCoro::Task<bool> setSellerWatermark(qint64 sellerId);

    static std::optional<MyUserInfoData> myUserInfo();
    static bool isOverdue();
    static std::optional<QImage> watermarkImage();
};
