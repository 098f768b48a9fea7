#include "services/txim/toastUtils.h"

#include "provider/common/appEvents.h"
#include "utils/console.h"

using namespace Qt::StringLiterals;

ToastUtils::ToastUtils(AppEvents &events)
    : m_events(events) {}

void ToastUtils::toast(const QString &text) const {
    m_events.showToast(text);
}

void ToastUtils::log(const QString &text) {
    const QString rule(35, u'=');
    Console::line(rule);
    Console::line(u"TENCENT_IM_PRINT:"_s + text);
    Console::line(rule);
}
