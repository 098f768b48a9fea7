#include "postSuggestionFixtures.h"

QList<ContentTopicListData> PostSuggestionFixtures::topics(int count, const QString &prefix) {
    QList<ContentTopicListData> list;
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
        user.numFans = 15500 * (i + 1);
        list.append(user);
    }
    return list;
}
