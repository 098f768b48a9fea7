/*
 * Reads and writes JSON arrays through the shared Storage: the transfer list under one fixed key,
 * and download lists whose key is built from a prefix and a type. In both cases a stored value
 * that is not an array is treated like an absent one.
 */
#include "services/constantData/constantTransferList.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QJsonArray>> ConstantTransferList::getData() {
    const std::optional<QJsonValue> stored = Storage::instance().getData(storageKey);
    if (!stored || !stored->isArray())
        co_return std::nullopt;
    co_return stored->toArray();
}

QCoro::Task<bool> ConstantTransferList::setData(QJsonArray list) {
    co_return co_await Storage::instance().setData(storageKey, list);
}

QFuture<Storage::WriteOutcome>
ConstantTransferList::setDataInBackground(std::function<QJsonArray()> produce) {
    return Storage::instance().setDataInBackground(storageKey, std::move(produce));
}

QString ConstantDownloadingList::listKey(const QString &prefix, int type) {
    if (type == originalType)
        return prefix + u"_original_downloads"_s;
    if (type == refinedType)
        return prefix + u"_refined_downloads"_s;
    // An empty text, not a null one: a null key would reach the database as NULL and match nothing.
    return u""_s;
}

// Filters the whole array and writes it back, even when nothing matched. With ["a", "b", "a"] and
// path "a", ["b"] is stored; an entry that is not text is kept.
QCoro::Task<void> ConstantDownloadingList::deleteDownloadingList(QString prefix, int type, QString path) {
    const QString key = listKey(prefix, type);
    const std::optional<QJsonValue> stored = Storage::instance().getData(key);
    if (!stored || !stored->isArray())
        co_return;
    QJsonArray kept;
    const QJsonArray entries = stored->toArray();
    for (const QJsonValue &entry : entries) {
        if (!(entry.isString() && entry.toString() == path))
            kept.append(entry);
    }
    auto task = Storage::instance().setData(key, kept);
    co_await task;
}
