/*
 * Hands out one heap object that no exit-time destructor touches.
 */
#include "globalData.h"

GlobalData &GlobalData::instance() {
    static GlobalData *shared = new GlobalData;
    return *shared;
}
