#pragma once

#include <QString>

// The demo accounts `--seed demo` creates. Other modules' demo data refer to these ids.
namespace DemoUsers {

inline constexpr qint64 sellerId = 10001;
inline constexpr const char16_t sellerPhone[] = u"13800138001";
inline constexpr const char16_t sellerName[] = u"林间影像工作室";

inline constexpr qint64 buyerId = 20001;
inline constexpr const char16_t buyerPhone[] = u"13900139002";
inline constexpr const char16_t buyerName[] = u"陈小雨";

} // namespace DemoUsers
