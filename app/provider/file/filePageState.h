#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

class AppEvents;

// What the file page knows and decides, without widgets: view mode, sort field and direction,
// the current folder and its breadcrumbs (the page lists nothing yet), and the one-file upload.
class FilePageState : public QObject {
    Q_OBJECT
public:
    explicit FilePageState(AppEvents &events, QObject *parent = nullptr);

    bool isGridView() const { return m_isGridView; }
    QString sortField() const { return m_sortField; }
    QString sortType() const { return m_sortType; }
    QString currentPath() const { return m_currentPath; }
    QStringList breadcrumbs() const;
    // The fixed count text of the second row.
    static QString countText();
    // "按照名称升序" … "按照文档大小降序" for the current field and direction.
    QString sortLabel() const;

    void toggleView();
    void setSortField(const QString &field);
    void setSortType(const QString &type);
    // The title "文件": back to the top.
    void clearPath();

    // Uploads `file` with its compressed copy and records it as an original picture; "上传失败"
    // when the upload fails. True when uploaded.
    QCoro::Task<bool> uploadFile(QString file);

signals:
    void changed();

private:
    AppEvents &m_events;
    bool m_isGridView = false;
    QString m_sortField = QStringLiteral("modifyTime");
    QString m_sortType = QStringLiteral("desc");
    QString m_currentPath;
};
