#include "fontWarmUp.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace host {

FontWarmUp::FontWarmUp()
    : m_worker([] {
        QFontDatabase::families();
        // Latin and Chinese text, so the fallback font for the client's labels is loaded too.
        QFontMetrics(QFont()).horizontalAdvance(u"Tarnwick 订单"_s);
    }) {}

FontWarmUp::~FontWarmUp() {
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace host
