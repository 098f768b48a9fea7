#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class JsonReader;

// The phase numbers the client acts on (the same number is written to both sides). Other
// numbers are the backend's business.
namespace OrderPhase {
constexpr int awaitingOriginals = 5;  // moves to 6 once an unprocessed original exists
constexpr int awaitingSelection = 6;  // moves to 7 once a picture awaits retouching
constexpr int awaitingRetouching = 7; // moves to 8 once a retouched picture exists
constexpr int retouchedDelivered = 8; // the client moves no further
} // namespace OrderPhase

// The current phases of an order.
struct OnlyOrderPhaseData {
    int buyerPhaseSort = 0;
    int sellerPhaseSort = 0;
    int status = 0;

    static std::optional<OnlyOrderPhaseData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static OnlyOrderPhaseData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const OnlyOrderPhaseData &) const = default;
};

// The retouch places of an order: those included plus those bought extra.
struct ServiceLimitData {
    QString addServiceNum; // a decimal number as text
    QString addServicePrice;
    QString addServiceUnit;
    int originalLimit = 0;

    static std::optional<ServiceLimitData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static ServiceLimitData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const ServiceLimitData &) const = default;

    // originalLimit plus the extra places rounded up ("2.5" bought places give 3); extra places
    // that are no number count as none.
    int retouchQuota() const;
};
