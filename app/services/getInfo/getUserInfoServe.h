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

    // What preparing a seller's watermark came to. A download that asks for the watermark draws it
    // only when it was prepared for that seller just now, saves without it when the seller has
    // none, and fails rather than save an unmarked copy when the seller's profile or picture could
    // not be loaded.
    enum class Watermark { Prepared, None, Failed };

    // Loads the seller's profile and prepares its watermark picture (upright, 200 pixels high,
    // alpha at 90 %) off the UI thread, held as `watermarkImage`. None without a request for
    // seller 0 and for a profile without a watermark; Failed when the profile or the picture
    // cannot be loaded or decoded. Only Prepared replaces the held picture.
    static QCoro::Task<Watermark> setSellerWatermark(qint64 sellerId);

    static std::optional<MyUserInfoData> myUserInfo();
    static bool isOverdue();
    static std::optional<QImage> watermarkImage();
};
