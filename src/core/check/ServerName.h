#pragma once

#include <QString>

// A host name or an address with an optional port, and nothing else: what a pushed server name
// must be before it is saved or used.
bool isServerName(const QString& text);
