/*
 * Builds numbered topics and users, and wires an editing controller to a scripted transport
 * through a real client.
 */
#include "postSuggestionFixtures.h"

#include "services/content/backendPostSuggestionSource.h"

QList<ContentTopicListData> PostSuggestionFixtures::topics(int count, const QString &prefix) {
    QList<ContentTopicListData> list;
    // topics(2, "t") gives t1 with 1 and 100, then t2 with 2 and 200.
    for (int i = 0; i < count; ++i)
        list.append({i + 1, 100 * (i + 1), prefix + QString::number(i + 1)});
    return list;
}

QList<SearchUserListData> PostSuggestionFixtures::users(int count, const QString &prefix) {
    QList<SearchUserListData> list;
    for (int i = 0; i < count; ++i) {
        SearchUserListData user;
        user.id = 100 + i;
        user.name = prefix + QString::number(i + 1);
        // Grows per user: 15500, then 31000.
        user.numFans = 15500 * (i + 1);
        list.append(user);
    }
    return list;
}

PostSuggestionFixtures::ScriptedBackend::ScriptedBackend() {
    auto transport = std::make_unique<FakeBackendTransport>();
    // Taken before the move; the pointer stays usable as long as `client` owns the transport.
    fake = transport.get();
    client = std::make_unique<BackendClient>(std::move(transport));
    BackendClient::install(client.get());
    controller = std::make_unique<RichTextEditingController>(
        std::make_shared<BackendPostSuggestionSource>(events, *client));
}

PostSuggestionFixtures::ScriptedBackend::~ScriptedBackend() {
    // The controller goes first because its suggestion source refers to the client.
    controller.reset();
    fake->release();
}
