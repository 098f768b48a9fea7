#include "workspaceDemo.h"

#include "core/database.h"
#include "core/sandboxContext.h"
#include "demoUsers.h"
#include "netdiskStore.h"
#include "ordersStore.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Distinct pictures; files beyond them repeat one of them in another tint.
constexpr int kPictureVariety = 48;

struct Order {
    qint64 id = 0;
    int phase = 0;
    QString dirName;
    qint64 buyerId = 0;
    int goodsType = 0; // 1: a photo shoot, the goods with a picture workspace
};

// A small landscape: the original (480 × 360) or its compressed copy (240 × 180).
QByteArray landscape(int seed, bool compressed) {
    const QSize size = compressed ? QSize(240, 180) : QSize(480, 360);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 80, 245));
    sky.setColorAt(1, QColor::fromHsv((seed * 47 + 50) % 360, 150, 170));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((seed * 83) % 360, 170, 120));
    const double scale = size.width() / 480.0;
    painter.drawEllipse(QPointF((60 + seed * 97 % 360) * scale, 300 * scale), 200 * scale, 110 * scale);
    painter.setBrush(QColor(255, 244, 200));
    painter.drawEllipse(QPointF((380 - seed * 31 % 300) * scale, 70 * scale), 26 * scale, 26 * scale);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

class Seeder {
public:
    explicit Seeder(SandboxContext &context)
        : m_context(context)
        , m_store(context, DemoUsers::sellerId) {
        for (int seed = 0; seed < kPictureVariety; ++seed)
            m_pictures[seed] = {landscape(seed, false), landscape(seed, true)};
    }

    void folders(const Order &order) {
        for (const QString &variant : {u"原图"_s, u"压缩"_s}) {
            for (const QString &stage :
                 {u"未处理原图"_s, u"已推荐原图"_s, u"顾客初选"_s, u"待精修"_s, u"已精修"_s})
                m_store.createFolder(root(order) + u'/' + variant + u'/' + stage, 0);
        }
    }

    // `count` pictures named IMG_<n> into `stage` of both trees; the full compressed paths.
    QStringList pictures(const Order &order, const QString &stage, int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i, ++m_next) {
            const QString name = u"IMG_%1.jpg"_s.arg(m_next, 4, 10, QChar(u'0'));
            paths.append(picture(order, stage, name, m_next));
        }
        return paths;
    }

    // Leaves `count` numbers out of the IMG_<n> sequence (pictures named otherwise took them).
    void skip(int count) { m_next += count; }

    QString picture(const Order &order, const QString &folder, const QString &name, int seed) {
        const auto &[original, compressed] = m_pictures[seed % kPictureVariety];
        file(root(order) + u"/原图/"_s + folder + u'/' + name, original);
        const QString path = root(order) + u"/压缩/"_s + folder + u'/' + name;
        file(path, compressed);
        return path;
    }

private:
    static QString root(const Order &order) { return u"/apps/Tarnwick/"_s + order.dirName; }

    void file(const QString &path, const QByteArray &bytes) {
        const QString source = NetdiskStore::filesDir(m_context) + u"/workspace-seed.tmp"_s;
        QDir().mkpath(NetdiskStore::filesDir(m_context));
        QFile out(source);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return;
        out.close();
        m_store.storeFile(
            path, source, bytes.size(),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()), 0);
    }

    SandboxContext &m_context;
    NetdiskStore m_store;
    std::array<std::pair<QByteArray, QByteArray>, kPictureVariety> m_pictures;
    int m_next = 1;
};

// The demo seller's orders in progress, first card first (the list's default order).
QList<Order> ordersInProgress(SandboxContext &context) {
    QSqlQuery rows =
        runSql(context.db(),
               u"SELECT o.id, o.buyer_phase_sort, u.name, o.buyer_id, o.goods_type_id FROM orders o"
               " JOIN users u ON u.id = o.buyer_id"
               " WHERE o.seller_id = ? AND o.status = 0 ORDER BY o.updatetime DESC"_s,
               {DemoUsers::sellerId});
    QList<Order> orders;
    while (rows.next()) {
        const qint64 id = rows.value(0).toLongLong();
        orders.append({id, rows.value(1).toInt(), QString::number(id) + u'_' + rows.value(2).toString(),
                       rows.value(3).toLongLong(), rows.value(4).toInt()});
    }
    return orders;
}

std::optional<Order> firstWithPhase(const QList<Order> &orders, int phase, qint64 after) {
    for (const Order &order : orders) {
        if (order.id != after && order.phase == phase)
            return order;
    }
    return std::nullopt;
}

void refinedRecord(SandboxContext &context, qint64 orderId, qint64 id, const QString &name, bool shown,
                   bool lifePhoto) {
    const qint64 now = context.clock().nowMs() / 1000;
    runSql(context.db(),
           u"INSERT INTO order_refined_pics (id, order_id, name, size, createtime, updatetime,"
           " is_multi_chosen, enable_display, is_life_photo) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?)"
           " ON CONFLICT DO NOTHING"_s,
           {id, orderId, name, 2'400'000, now - 7200, now - 3600, shown ? 1 : 0, lifePhoto ? 1 : 0});
}

} // namespace

void WorkspaceDemo::seed(SandboxContext &context) {
    const QList<Order> orders = ordersInProgress(context);
    if (orders.isEmpty())
        return;
    Seeder seeder(context);
    OrdersStore ordersStore(context);

    // The first card: every stage, retouched pictures delivered.
    const Order &rich = orders.first();
    seeder.folders(rich);
    seeder.pictures(rich, u"未处理原图"_s, 170);
    seeder.pictures(rich, u"已推荐原图"_s, 24);
    seeder.pictures(rich, u"顾客初选"_s, 36);
    seeder.pictures(rich, u"待精修"_s, 30);
    // Two retouched pictures with earlier versions, named as reworks and re-uploads name them:
    // IMG_0261 reworked and re-uploaded (two earlier versions), IMG_0262 reworked once.
    QStringList refined{seeder.picture(rich, u"已精修"_s, u"IMG_0261_edit_reload.jpg"_s, 5),
                        seeder.picture(rich, u"已精修"_s, u"IMG_0262_edit.jpg"_s, 9)};
    seeder.picture(rich, u"已精修/IMG_0261历史修改"_s, u"IMG_0261.jpg"_s, 7);
    seeder.picture(rich, u"已精修/IMG_0261历史修改"_s, u"IMG_0261_edit.jpg"_s, 11);
    seeder.picture(rich, u"已精修/IMG_0262历史修改"_s, u"IMG_0262.jpg"_s, 13);
    seeder.skip(2);
    refined += seeder.pictures(rich, u"已精修"_s, 38);
    // Three reworks a picture: IMG_0261 has one left, IMG_0262 two.
    ordersStore.setAttribute(rich.id, 16, u"3"_s);
    ordersStore.setPhases(rich.id, 8, 8);
    ordersStore.setServiceLimit(rich.id, u"20"_s, 15);
    // Three shown publicly, one the life photo (by its full path).
    for (int n = 0; n < 3; ++n)
        refinedRecord(context, rich.id, rich.id * 100 + n, refined.at(n * 5).section(u'/', -1), true, false);
    refinedRecord(context, rich.id, rich.id * 100 + 9, refined.at(2), false, true);

    // Phase 5, nothing uploaded yet: the seller's next upload starts the order.
    if (const std::optional<Order> fresh = firstWithPhase(orders, 5, rich.id))
        seeder.folders(*fresh);

    // Phase 6 with 70 picks for 10 places, all 10 taken already.
    if (const std::optional<Order> crowded = firstWithPhase(orders, 6, rich.id)) {
        seeder.folders(*crowded);
        seeder.pictures(*crowded, u"未处理原图"_s, 40);
        seeder.pictures(*crowded, u"已推荐原图"_s, 10);
        seeder.pictures(*crowded, u"顾客初选"_s, 70);
        seeder.pictures(*crowded, u"待精修"_s, 10);
        ordersStore.setServiceLimit(crowded->id, u"0"_s, 10);
    }

    // The demo buyer's latest photo shoot awaiting retouching gets its retouched pictures: the
    // buyer can ask for a rework.
    const auto delivered = std::find_if(orders.begin(), orders.end(), [&rich](const Order &order) {
        return order.id != rich.id && order.phase == 7 && order.buyerId == DemoUsers::buyerId &&
               order.goodsType == 1;
    });
    if (delivered != orders.end()) {
        seeder.folders(*delivered);
        seeder.pictures(*delivered, u"待精修"_s, 6);
        seeder.pictures(*delivered, u"已精修"_s, 6);
        ordersStore.setAttribute(delivered->id, 16, u"3"_s);
        ordersStore.setPhases(delivered->id, 8, 8);
    }

    // Setting phases marks an order changed now, so an order seeded after the first card could
    // overtake it when the seeding crosses a second: the first card is made the newest again.
    runSql(context.db(),
           u"UPDATE orders SET updatetime = 1 + (SELECT MAX(updatetime) FROM orders WHERE seller_id = ?)"
           " WHERE id = ?"_s,
           {DemoUsers::sellerId, rich.id});
}
