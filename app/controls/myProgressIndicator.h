#pragma once

#include <QWidget>

class ProcessingMark;
class QLabel;

// What an empty list shows in its place: a turning ring while more may still come, otherwise a
// short text ("暂无数据").
class MyProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit MyProgressIndicator(QWidget *parent = nullptr);

    void showLoading();
    void showText(const QString &text);

    bool isLoading() const;
    QString text() const;

private:
    ProcessingMark *m_ring;
    QLabel *m_text;
};
