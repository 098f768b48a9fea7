/*
 * Gives the user a message by kind of outcome, with transport and HTTP failures sharing the
 * network text.
 */
#include "services/backend/backendOutcome.h"

using namespace Qt::StringLiterals;

QString BackendOutcome::networkFailureMessage() {
    return u"网络异常，请稍后重试"_s;
}

QString BackendOutcome::malformedReplyMessage() {
    return u"服务器返回的数据格式错误"_s;
}

QString BackendOutcome::message() const {
    switch (kind) {
    case Kind::TransportFailed:
    case Kind::HttpStatus:
        return networkFailureMessage();
    case Kind::Undecodable:
        return malformedReplyMessage();
    case Kind::Refused:
        // Refused needs an envelope, which decode() has set by then; an empty server message gets
        // a general text.
        return envelope->message.isEmpty() ? u"操作失败"_s : envelope->message;
    case Kind::Succeeded:
        return {};
    }
    return {};
}
