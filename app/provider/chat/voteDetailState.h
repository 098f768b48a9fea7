#pragma once

#include "models/txim/customMessages.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

class ChatBackend;

// The voters of one poll option, in the order the poll lists them, with their names and avatars
// once the service has told them (until then, or for a user it does not know, the user id).
class VoteDetailState : public QObject {
    Q_OBJECT
public:
    struct Voter {
        QString userID;
        QString name;
        QString faceUrl;
    };

    // `backend` must outlive the state.
    VoteDetailState(ChatBackend &backend, PollMessage::Option option, QObject *parent = nullptr);

    // The page's title: the option's text.
    const QString &title() const { return m_option.text; }
    const QList<Voter> &voters() const { return m_voters; }
    // Asks for the voters' profiles; false when the service did not answer (the ids stay).
    QCoro::Task<bool> load();

signals:
    void changed();

private:
    ChatBackend &m_backend;
    PollMessage::Option m_option;
    QList<Voter> m_voters;
};
