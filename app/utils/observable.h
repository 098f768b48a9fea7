#pragma once

#include <QList>
#include <QObject>

#include <utility>

// A value that tells the screens showing it when it changes. The signal lives in a non-template
// base because moc cannot process templates.
class ObservableBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

template <typename T> class Observable : public ObservableBase {
public:
    explicit Observable(T initial = T{}, QObject *parent = nullptr)
        : ObservableBase(parent)
        , m_value(std::move(initial)) {}

    const T &value() const { return m_value; }

    // Assigning an equal value notifies nobody.
    void set(T value) {
        if (m_value == value)
            return;
        m_value = std::move(value);
        emit changed();
    }

    // For changes made in place (lists): edits the value and notifies once.
    template <typename Fn> void update(Fn &&edit) {
        std::forward<Fn>(edit)(m_value);
        emit changed();
    }

private:
    T m_value;
};

template <typename T> using ObservableList = Observable<QList<T>>;
