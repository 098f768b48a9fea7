#include "models/script/scriptOptions.h"

using namespace Qt::StringLiterals;

QStringList ScriptOptions::shootingScales() {
    return {u"无"_s, u"远景"_s, u"中景（全身）"_s, u"近景（半身）"_s, u"特写"_s};
}

QStringList ScriptOptions::cameraPositions() {
    return {u"无"_s, u"平视"_s, u"俯视"_s, u"仰视"_s};
}

QStringList ScriptOptions::movements() {
    return {u"无"_s, u"固定"_s, u"横摇"_s, u"横移"_s, u"俯仰"_s, u"升降"_s, u"旋转"_s, u"变焦推拉"_s};
}

QStringList ScriptOptions::focalLengths() {
    return {u"无"_s, u"8mm"_s, u"16mm"_s, u"24mm"_s, u"35mm"_s, u"50mm"_s, u"85mm"_s, u"135mm"_s, u"200mm"_s};
}
