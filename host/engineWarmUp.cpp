/*
 * Makes three Qt calls purely for the loading they trigger, on a thread that the constructor
 * starts and the destructor joins.
 */
#include "engineWarmUp.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QSslSocket>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace host {

EngineWarmUp::EngineWarmUp()
    : m_worker([] {
        QFontDatabase::families();
        QFontMetrics(QFont()).horizontalAdvance(u"Tarnwick 订单"_s);
        QSslSocket::supportsSsl();
    }) {}

EngineWarmUp::~EngineWarmUp() {
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace host
