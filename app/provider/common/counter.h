#pragma once

#include "utils/observable.h"

// The shared counter the placeholder pages show; starts at 1.
class Counter : public Observable<int> {
public:
    explicit Counter(QObject *parent = nullptr)
        : Observable<int>(1, parent) {}

    int count() const { return value(); }
    void incCount() { set(value() + 1); }
};
