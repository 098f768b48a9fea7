#pragma once

#include "imagecache/imageByteSource.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSize>
#include <QUrl>

#include <memory>
#include <optional>

// An image cache's byte source over pictures held in memory: each URL answers its bytes at once,
// an unknown URL answers nothing. `asked` lists the fetches in order.
class MemoryImageSource final : public ImageByteSource {
public:
    struct Pictures {
        QHash<QUrl, QByteArray> bytes;
        QList<QUrl> asked;
    };
    explicit MemoryImageSource(std::shared_ptr<Pictures> pictures)
        : m_pictures(std::move(pictures)) {}

    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) override {
        m_pictures->asked.append(url);
        if (!m_pictures->bytes.contains(url))
            co_return std::nullopt;
        co_return m_pictures->bytes.value(url);
    }
    bool keepsLocalCopies() const override { return true; }

    // A PNG of one colour, for tests that check what is drawn where.
    static QByteArray solidPng(QSize size, const QColor &colour);

private:
    std::shared_ptr<Pictures> m_pictures;
};
