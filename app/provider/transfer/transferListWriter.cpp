#include "provider/transfer/transferListWriter.h"

#include "services/logger/loggerManager.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

TransferListWriter::TransferListWriter(StartWrite handOver, int delayMs, QObject *parent)
    : QObject(parent)
    , m_startWrite(std::move(handOver)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &ClockTimer::timeout, this, [this] {
        // The write in flight starts the next one when it ends.
        if (!m_inFlight)
            startWrite();
    });
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &TransferListWriter::writeEnded);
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
    finishWrite();
    if (!m_pending)
        return;
    startWrite();
    finishWrite();
}

void TransferListWriter::startWrite() {
    m_pending = false;
    ++m_writes;
    m_inFlight = m_startWrite();
    m_watcher.setFuture(*m_inFlight);
}

void TransferListWriter::writeEnded() {
    // flush() may have taken this write's outcome already.
    if (!m_inFlight || !m_inFlight->isFinished())
        return;
    finishWrite();
    // Changes that came during the write and have waited their delay go now.
    if (m_pending && !m_timer.isActive())
        startWrite();
}

void TransferListWriter::finishWrite() {
    if (!m_inFlight)
        return;
    m_inFlight->waitForFinished();
    const Storage::WriteOutcome outcome = m_inFlight->result();
    m_inFlight.reset();
    if (!outcome.stored)
        LoggerManager::instance().warning(u"传输列表保存失败: "_s + outcome.error);
}
