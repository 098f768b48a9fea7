#pragma once

// GCC 12 moves a data member named alone in `co_return member;` as it would a local, so a fake's
// second answer came out empty. Fakes answer with a copy of what they hold.
template <typename T> T answerCopy(const T &value) {
    return value;
}
