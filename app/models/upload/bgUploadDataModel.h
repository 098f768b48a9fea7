#pragma once

#include <QJsonObject>
#include <QString>

// The preview of a picked picture that the picture workspace shows while a batch is prepared.
// JSON form: exactly "AssetId", "FilePath", "OrderId" and "Name"; the text form is that JSON.
struct BGUploadDataModel {
    QString assetId;  // the local path
    QString filePath; // the local path
    qint64 orderId = 0;
    QString name; // the file name

    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const BGUploadDataModel &) const = default;
};
