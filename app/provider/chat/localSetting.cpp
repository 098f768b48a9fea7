/*
 * Reads the chat's display settings from the stored preferences while the object is constructed. A
 * missing value, or one of another JSON type, leaves its setting empty.
 */
#include "provider/chat/localSetting.h"

#include "services/storage/storage.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<bool> storedBool(const QString &key) {
    const std::optional<QJsonValue> value = Storage::instance().getData(key);
    // Only a JSON boolean counts; a stored 1 or the text "true" reads as absent.
    if (!value || !value->isBool())
        return std::nullopt;
    return value->toBool();
}

} // namespace

LocalSetting::LocalSetting(QObject *parent)
    : QObject(parent)
    , m_isShowOnlineStatus(storedBool(u"isShowOnlineStatus"_s))
    , m_isShowReadingStatus(storedBool(u"isShowReadingStatus"_s)) {
    const std::optional<QJsonValue> language = Storage::instance().getData(u"language"_s);
    if (language && language->isString())
        m_language = language->toString();
}
