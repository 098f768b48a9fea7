/*
 * Answers the client's configuration request with the settings' record, sealed by ConfigCipher
 * under the settings' config key. Test overrides act at different depths: set and removed members
 * change the record, a plaintext override replaces its serialized form before sealing, and a
 * payload override replaces the sealed text itself. The helper route writes these overrides into
 * the module's members, and the client route and dumpState read them on their next call.
 */
#include "appConfigModule.h"

#include "core/configCipher.h"
#include "core/jsonReader.h"
#include "core/jsonResponse.h"
#include "core/sandboxContext.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

// Works on a copy, so a reset brings the configured values back.
QJsonObject AppConfigModule::servedRecord(const SandboxContext &context) const {
    QJsonObject record = context.settings().appConfig();
    for (auto it = m_set.constBegin(); it != m_set.constEnd(); ++it)
        record.insert(it.key(), it.value());
    for (const QString &key : m_removed)
        record.remove(key);
    return record;
}

void AppConfigModule::registerRoutes(Router &router) {
    router.api("GET", u"mobileapp/init/app_config/get_encrypted_app_config"_s,
               ApiOptions{Access::Public, Signing::Initial}, [this](ApiCall &call) -> ApiReply {
                   if (call.query(u"app"_s) != u"quorv"_s)
                       throw ApiError::badRequest(u"未知的应用"_s);
                   // Checked first: this text goes out as it stands, so it wins over the other
                   // overrides.
                   if (m_payload)
                       return QJsonValue(*m_payload);
                   // The argument of value_or is evaluated even when a plaintext override is
                   // present and wins.
                   const QByteArray plaintext = m_plaintext.value_or(
                       QJsonDocument(servedRecord(call.context())).toJson(QJsonDocument::Compact));
                   const std::optional<QByteArray> sealed =
                       ConfigCipher::seal(call.context().settings().configKey().toUtf8(), plaintext);
                   if (!sealed)
                       throw ApiError::internal(u"cannot encrypt the configuration"_s);
                   return QJsonValue(QString::fromLatin1(*sealed));
               });

    // {"reset": true} | {"set": {member: value}} | {"remove": [members]} | {"plaintext": "…"} | {"payload":
    // "…"}
    router.raw("POST", u"/sandbox/app_config"_s, [this](const HttpRequest &request, SandboxContext &context) {
        const JsonReader body = JsonReader::parse(request.body);
        // Runs before the other members, so one body can clear old overrides and install new ones.
        if (body.optionalBoolean(u"reset"_s).value_or(false)) {
            m_set = {};
            m_removed.clear();
            m_plaintext.reset();
            m_payload.reset();
        }
        if (body.has(u"set"_s)) {
            const QJsonObject set = body.object(u"set"_s).object();
            for (auto it = set.constBegin(); it != set.constEnd(); ++it) {
                m_set.insert(it.key(), it.value());
                // Without this, servedRecord would drop the new value again. removeAll also clears
                // repeats, as removals are appended unchecked.
                m_removed.removeAll(it.key());
            }
        }
        // Runs after "set", so a member named in both ends up removed.
        if (body.has(u"remove"_s)) {
            for (const QString &key : body.stringList(u"remove"_s)) {
                m_set.remove(key);
                m_removed.append(key);
            }
        }
        if (const auto plaintext = body.optionalString(u"plaintext"_s))
            m_plaintext = plaintext->toUtf8();
        if (const auto payload = body.optionalString(u"payload"_s))
            m_payload = *payload;
        return jsonResponse(dumpState(context));
    });
}

QJsonObject AppConfigModule::dumpState(SandboxContext &context) const {
    QJsonObject state{{u"record"_s, servedRecord(context)}};
    if (m_plaintext)
        state[u"plaintextOverride"_s] = QString::fromUtf8(*m_plaintext);
    if (m_payload)
        state[u"payloadOverride"_s] = *m_payload;
    return state;
}
