#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

// A failure the sandbox plays on requests to one path, set through /sandbox/faults.
struct Fault {
    int delayMs = 0;          // wait before answering
    int status = 0;           // answer with this HTTP status instead (the body stays)
    bool truncate = false;    // send half the body, then close
    bool drop = false;        // close the connection without answering
    bool unannounced = false; // send the body without Content-Length, ended by closing
    int remaining = -1;       // requests left to affect; -1 = until cleared

    static std::optional<Fault> fromJson(const QJsonObject &object, QString *error);
    QJsonObject toJson() const;
};

class FaultTable {
public:
    void set(const QString &path, const Fault &fault) { m_faults.insert(path, fault); }
    void clear() { m_faults.clear(); }
    void remove(const QString &path) { m_faults.remove(path); }
    // The fault for this request's path (counting it down), if any.
    std::optional<Fault> take(const QString &path);
    QJsonObject toJson() const;

private:
    QHash<QString, Fault> m_faults;
};
