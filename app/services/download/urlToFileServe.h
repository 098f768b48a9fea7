#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

// One address and the local file it was fetched into.
struct UrlFilePatch {
    QString url;
    QString file;
};

// Fetches a list of addresses into files of the client's own temporary folder (the script editor
// hands them on as pictures). An address that fails is left out (its console line shows the
// address without its query, which may carry a signature); the others go on.
class UrlToFileServe {
public:
    static QCoro::Task<QList<UrlFilePatch>> call(QStringList urls);
};
