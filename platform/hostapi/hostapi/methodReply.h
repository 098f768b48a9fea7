#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace hostapi {

// The answer to one channel call: a value, an error with a code and a message, or the statement
// that the receiver does not know the method.
class MethodReply {
public:
    enum class Kind { Success, Error, NotImplemented };

    static MethodReply success(QVariant value = {}) {
        return MethodReply(Kind::Success, std::move(value), {}, {});
    }
    static MethodReply error(QString code, QString message) {
        return MethodReply(Kind::Error, {}, std::move(code), std::move(message));
    }
    static MethodReply notImplemented() { return MethodReply(Kind::NotImplemented, {}, {}, {}); }

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }

    const QVariant &value() const { return m_value; }
    const QString &errorCode() const { return m_errorCode; }
    const QString &errorMessage() const { return m_errorMessage; }

private:
    MethodReply(Kind kind, QVariant value, QString code, QString message)
        : m_kind(kind)
        , m_value(std::move(value))
        , m_errorCode(std::move(code))
        , m_errorMessage(std::move(message)) {}

    Kind m_kind;
    QVariant m_value;
    QString m_errorCode;
    QString m_errorMessage;
};

using ReplyHandler = std::function<void(const MethodReply &)>;

} // namespace hostapi
