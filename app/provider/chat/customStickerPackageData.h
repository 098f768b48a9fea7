#pragma once

#include "utils/observable.h"

#include <QString>
#include <QStringList>

// One sticker package of the chat input's sticker panel.
struct CustomStickerPackage {
    QString name;
    QStringList stickerUrls;
    bool operator==(const CustomStickerPackage &) const = default;
};

// The custom sticker packages the chat input offers. The client offers none of its own; the list
// stays empty unless someone sets one.
class CustomStickerPackageData : public ObservableList<CustomStickerPackage> {
public:
    const QList<CustomStickerPackage> &customStickerPackageList() const { return value(); }
    void setCustomStickerPackageList(QList<CustomStickerPackage> list) { set(std::move(list)); }
};
