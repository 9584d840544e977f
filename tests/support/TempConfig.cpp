/*
 * Keeps a settings file at a fixed place below a temporary directory, creating it on the first
 * write and reading it back as raw bytes.
 */
#include "support/TempConfig.h"

#include <QDir>
#include <QFile>

TempConfig::TempConfig() = default;

QString TempConfig::settingsPath() const
{
    return m_dir.filePath(QStringLiteral("Ostrel/Ostrel.conf"));
}

QByteArray TempConfig::settingsBytes() const
{
    QFile file(settingsPath());
    // A missing file and an empty one both give an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TempConfig::writeSettings(const QByteArray& ini) const
{
    // Opening a file for writing does not create its directory.
    QDir().mkpath(m_dir.filePath(QStringLiteral("Ostrel")));
    QFile file(settingsPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(ini);
}
