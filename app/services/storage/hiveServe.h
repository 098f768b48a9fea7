#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class ObjectBox;

// Opens the local object store with the two picture-cache boxes and keeps the ordinary box
// within its size limit by deleting the oldest-keyed cached files.
class HiveServe {
public:
    explicit HiveServe(int maxStorageMB);

    int maxStorageMB() const { return m_maxStorageMB; }
    qint64 limitBytes() const { return qint64(m_maxStorageMB) * 1'048'576; }

    // Opens the store in the client's documents folder (AppFolders::documents(); a store an
    // older client kept straight in the documents folder is moved there first), registers the
    // picture record type, puts the boxes "ordinaryImageBox" and "everlastingImageBox" into
    // GlobalData and starts trimming the ordinary box (not awaited). A damaged store is set
    // aside and started afresh. False when the store cannot be opened; see errorString().
    QCoro::Task<bool> init();
    QString errorString() const { return m_error; }

    // Sum of the lengths of the files the box's records point at; missing files add nothing.
    QCoro::Task<double> calculateStorageSize(ObjectBox &box);
    // While the box's files exceed the limit, deletes files and their records in ascending key
    // order; records whose file is missing stay. Stops at the first failing deletion.
    // Safe to leave running after this HiveServe is gone.
    QCoro::Task<void> manageStorage(ObjectBox &box);

private:
    static void adoptLegacyStore(const QString &folder);

    int m_maxStorageMB;
    QString m_error;
};
