#pragma once

#include "fakeBackendTransport.h"
#include "models/content/contentSuggestionData.h"
#include "provider/common/appEvents.h"
#include "provider/content/richTextEditingController.h"
#include "services/backend/backendClient.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <memory>

// Suggestion pages for the post body's tests: `count` topics or users named prefix + 1, 2, …
namespace PostSuggestionFixtures {

QList<ContentTopicListData> topics(int count, const QString &prefix = QStringLiteral("话题"));
QList<SearchUserListData> users(int count, const QString &prefix = QStringLiteral("用户"));

// The records as the backend sends them in "data".
template <typename Record> QJsonArray toJson(const QList<Record> &records) {
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return array;
}

// A controller on the real suggestion calls over a scripted backend, installed as the shared
// client for as long as it lives.
struct ScriptedBackend {
    FakeBackendTransport *fake = nullptr;
    std::unique_ptr<BackendClient> client;
    AppEvents events;
    std::unique_ptr<RichTextEditingController> controller;

    ScriptedBackend();
    ~ScriptedBackend();
};

} // namespace PostSuggestionFixtures
