// The answer reader and the field readers over any bytes: no crash, no leak, no runaway.
#include "core/status/GetNodeValue.h"
#include "core/status/StatusDocument.h"
#include "core/text/TextReading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StatusDocument document;
    document.loadXml(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (document.parseError().errorCode != 0) {
        if (!document.documentElement().isNull() || !document.xml().isEmpty())
            __builtin_trap(); // a failed load holds no document
        return 0;
    }
    const QDomElement root = document.documentElement();
    for (const char* name : {"sServerName", "iMinCheckTime", "bLogErrors", "bShutDown", "bValid",
                             "iMailCount", "sMailDate"}) {
        for (qint16 record : {qint16(0), qint16(1)}) {
            const QString value = GetNodeValue(root, record, QLatin1String(name));
            TextReading::flag(value);
            TextReading::wholeNumber(value);
        }
    }
    return 0;
}
