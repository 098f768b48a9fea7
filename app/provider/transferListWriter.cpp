#include "provider/transferListWriter.h"

#include <QCoreApplication>

TransferListWriter::TransferListWriter(Snapshot snapshot, Store store, int delayMs, QObject *parent)
    : QObject(parent)
    , m_snapshot(std::move(snapshot))
    , m_store(std::move(store)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TransferListWriter::flush);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TransferListWriter::flush);
}

TransferListWriter::~TransferListWriter() {
    flush();
}

void TransferListWriter::markChanged() {
    m_pending = true;
    // A running timer already covers this change: restarting it would let a steady stream of
    // changes postpone the write for ever.
    if (!m_timer.isActive())
        m_timer.start();
}

void TransferListWriter::flush() {
    m_timer.stop();
    if (!m_pending)
        return;
    m_pending = false;
    ++m_writes;
    m_store(m_snapshot());
}
