#pragma once

#include "services/backend/backendClient.h"
#include "services/logger/loggerManager.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// How every paged content list is read: a reply counts only with code 0 and a non-empty array
// as "data"; then the session token is renewed and the page decoded. Code 0 with an empty array
// means there are no more pages (an empty list, no renewal). Anything else — no reply, a refusal,
// a reply that does not decode — is a failure (nothing), logged under `what`; the screen shows
// nothing for it and keeps its state.
template <typename Model>
QCoro::Task<std::optional<decltype(Model::data)>> fetchContentPage(BackendClient &client, QString path,
                                                                   QVariantMap query, QString what) {
    using Rows = decltype(Model::data);
    const auto fail = [&what](const QString &detail) {
        LoggerManager::instance().warning(what + QStringLiteral(": ") + detail);
        return std::optional<Rows>();
    };
    auto reading =
        client.read<Model>(path, query, [](const BackendOutcome &outcome, const std::optional<Model> &model) {
            return BackendAccept::succeededWithRows(outcome) && model.has_value();
        });
    BackendRead<Model> read = co_await reading;
    if (BackendAccept::noMoreRows(read.outcome))
        co_return Rows();
    if (!read.accepted)
        co_return fail(read.failure());
    Rows rows = std::move(read.model->data);
    co_return rows;
}
