#pragma once

#include <QObject>

#include <functional>

// What the running copy exports on the session bus: the one method a later start calls.
class ActivationAdaptor final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.ostrel.Notifier.Instance")

public:
    explicit ActivationAdaptor(std::function<void()> activate) : m_activate(std::move(activate)) {}

public Q_SLOTS:
    void Activate() { m_activate(); }

private:
    std::function<void()> m_activate;
};
