#pragma once

#include <QString>

// A failed backend call. Handlers throw it; the router turns it into the reply envelope with a
// non-zero "code" and the Chinese "message". httpStatus stays 200 for business failures (the
// client shows "message"); protocol-level failures use a real HTTP status.
struct ApiError {
    int code = 40000;
    QString message;
    int httpStatus = 200;
    // Written to the sandbox's own output only, never into a reply.
    QString detail;

    static ApiError badRequest(const QString &what) {
        return {ErrorCode::badRequest, QStringLiteral("请求参数错误: ") + what};
    }
    static ApiError notSignedIn() {
        return {ErrorCode::notSignedIn, QStringLiteral("登录已失效，请重新登录")};
    }
    static ApiError notFound(const QString &what) { return {ErrorCode::notFound, what}; }
    static ApiError forbidden(const QString &what) { return {ErrorCode::forbidden, what}; }
    static ApiError internal(const QString &detail) {
        return {ErrorCode::internal, QStringLiteral("服务器内部错误"), 500, detail};
    }

    // The codes the sandbox uses. The client only tells 0 from the rest; the values are here so
    // tests and modules agree on them.
    struct ErrorCode {
        static constexpr int badRequest = 40000;
        static constexpr int badSignature = 40001;
        static constexpr int badTime = 40002;
        static constexpr int forbidden = 40300;
        static constexpr int notSignedIn = 40100;
        static constexpr int notFound = 40400;
        static constexpr int methodNotAllowed = 40500;
        static constexpr int tooLarge = 41300;
        static constexpr int internal = 50000;
    };
};
