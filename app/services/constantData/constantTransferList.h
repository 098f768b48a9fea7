#pragma once

#include "services/storage/storage.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QJsonArray>
#include <QString>

#include <functional>
#include <optional>

// The transfer queue's records, kept under "TransferList" (a credential entry: the records carry
// cloud-disk access tokens, so the list is sealed in the secret store, never in clear).
class ConstantTransferList {
public:
    static inline const QString storageKey = QStringLiteral("TransferList");

    // The stored array; nullopt when the key is absent or its value is not an array.
    static QCoro::Task<std::optional<QJsonArray>> getData();
    // Stores the whole list in one write.
    static QCoro::Task<bool> setData(QJsonArray list);
    // Stores the whole list `produce` gives in one write on the storage thread, after the
    // background writes asked for before (see Storage::setDataInBackground: `produce` runs there).
    static QFuture<Storage::WriteOutcome> setDataInBackground(std::function<QJsonArray()> produce);
};

// The per-order lists of downloads still to do, kept under "<prefix>_original_downloads" and
// "<prefix>_refined_downloads" (JSON arrays of paths). The client only ever removes entries.
class ConstantDownloadingList {
public:
    static constexpr int originalType = 1;
    static constexpr int refinedType = 2;

    // The key of the list `type` names under `prefix`: "_original_downloads" for 1,
    // "_refined_downloads" for 2, the empty key for any other type.
    static QString listKey(const QString &prefix, int type);
    // Removes every entry equal to `path` (as text) and stores the list back; an absent list
    // stays absent.
    static QCoro::Task<void> deleteDownloadingList(QString prefix, int type, QString path);
};
