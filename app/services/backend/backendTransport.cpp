/*
 * Turns a failure kind into the Chinese text for logs and console lines; None gives an empty
 * string.
 */
#include "services/backend/backendTransport.h"

using namespace Qt::StringLiterals;

QString transportFailureText(TransportFailure failure) {
    // Without a default label, compilers can warn when a new kind has no case; the return below
    // catches out-of-range values.
    switch (failure) {
    case TransportFailure::None:
        return {};
    case TransportFailure::ConnectTimeout:
        return u"连接超时"_s;
    case TransportFailure::ReceiveTimeout:
        return u"接收超时"_s;
    case TransportFailure::Tls:
        return u"TLS 错误"_s;
    case TransportFailure::Refused:
        return u"连接被拒绝"_s;
    case TransportFailure::HostNotFound:
        return u"找不到服务器"_s;
    case TransportFailure::Redirect:
        return u"重定向被拒绝"_s;
    case TransportFailure::Other:
        return u"网络错误"_s;
    }
    return u"网络错误"_s;
}
