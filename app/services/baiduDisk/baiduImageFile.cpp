/*
 * Maps each picture stage to its fixed Chinese folder name; a value outside the enumeration gives
 * a null string.
 */
#include "services/baiduDisk/baiduImageFile.h"

using namespace Qt::StringLiterals;

QString stageFolderName(BaiduImageDirType type) {
    switch (type) {
    case BaiduImageDirType::original:
        return u"未处理原图"_s;
    case BaiduImageDirType::recommended:
        return u"已推荐原图"_s;
    case BaiduImageDirType::customerSelected:
        return u"顾客初选"_s;
    case BaiduImageDirType::toBeRefined:
        return u"待精修"_s;
    case BaiduImageDirType::refined:
        return u"已精修"_s;
    }
    return {};
}
