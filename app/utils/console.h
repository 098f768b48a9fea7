#pragma once

#include <QString>

#include <functional>

// The single console lines the client prints for transient problems ("请求错误: …",
// "存储数据失败: …"). They go to standard output, one line each, UTF-8. Tests can capture them.
namespace Console {

void line(const QString &text);

// Replaces the output with `sink` (nullptr restores standard output). For tests.
void setSink(std::function<void(const QString &)> sink);

} // namespace Console
