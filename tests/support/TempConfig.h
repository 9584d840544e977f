#pragma once

#include <QString>
#include <QTemporaryDir>

// A settings file of a test's own, removed with the test.
class TempConfig
{
public:
    TempConfig();
    QString settingsPath() const;
    QString dir() const { return m_dir.path(); }
    QByteArray settingsBytes() const;
    void writeSettings(const QByteArray& ini) const;

private:
    QTemporaryDir m_dir;
};
