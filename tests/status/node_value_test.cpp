/*
 * Follows a status answer from raw bytes to field text. StatusDocument::loadXml parses the bytes
 * and leaves either a tree or an error record, and GetNodeValue then takes a named field from the
 * record at a given position under the root. The first tests fix the lookup rules, the encoding
 * and the handling of whitespace; the later ones fix what a failed load leaves behind.
 */
#include "core/status/GetNodeValue.h"
#include "core/status/StatusDocument.h"

#include <gtest/gtest.h>

namespace
{

// Returns the named field of record 0 from a freshly loaded document. The error code is checked
// here so that a row expecting "" cannot pass merely because its XML failed to parse. It is an
// EXPECT because gtest's ASSERT macros need a function returning void.
QString fieldOf(const QByteArray& xml, const char* name)
{
    StatusDocument document;
    document.loadXml(xml);
    EXPECT_EQ(document.parseError().errorCode, 0) << document.parseError().reason.toStdString();
    return GetNodeValue(document.documentElement(), 0, QLatin1String(name));
}

TEST(GetNodeValue, ReadsFieldsOfTheFirstRecord)
{
    struct Case {
        const char* xml;
        const char* name;
        const char* expected;
    };
    // Names match by exact case. Of repeated fields the last one with text wins: 1 then 2 gives 2,
    // but 1 then an empty element keeps 1. Only the whole text "#20" turns into "&nbsp;", so
    // "#200" stays. A field with child elements gives the first child's text, nested text
    // included, hence "in" for one row and "inner" for the next.
    const Case cases[] = {
        {"<r><a><iMailCount>3</iMailCount></a></r>", "iMailCount", "3"},
        {"<r><a><iMailCount>3</iMailCount></a></r>", "imailcount", ""},
        {"<r><a><x>1</x><x></x></a></r>", "x", "1"},
        {"<r><a><x>1</x><x/></a></r>", "x", "1"},
        {"<r><a><x>1</x><x>2</x></a></r>", "x", "2"},
        {"<r><a><x></x></a></r>", "x", ""},
        {"<r><a><x>#20</x></a></r>", "x", "&nbsp;"},
        {"<r><a><x>#200</x></a></r>", "x", "#200"},
        {"<r><a><y>1</y></a><a><x>2</x></a></r>", "x", ""},
        {"<r><a><x><b>in</b><c>ner</c></x></a></r>", "x", "in"},
        {"<r><a><x><b>in<i>ner</i></b></x></a></r>", "x", "inner"},
        {"<r><a><x>a &amp; b</x></a></r>", "x", "a & b"},
        {"<r><a><x><![CDATA[<raw>]]></x></a></r>", "x", "<raw>"},
        {"<r><a><x> padded </x></a></r>", "x", " padded "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldOf(c.xml, c.name).toStdString(), c.expected) << c.xml;
}

TEST(GetNodeValue, ARecordOutsideTheListReadsEmpty)
{
    StatusDocument document;
    document.loadXml("<r><a><x>first</x></a><a><x>second</x></a></r>");
    const QDomElement root = document.documentElement();
    EXPECT_EQ(GetNodeValue(root, 1, QStringLiteral("x")), QStringLiteral("second"));
    // Tries the first position past the two records, a negative one and both ends of the qint16
    // range. The explicit qint16 gives the braced list a single element type.
    for (qint16 record : {qint16(-1), qint16(-32768), qint16(2), qint16(32767)})
        EXPECT_EQ(GetNodeValue(root, record, QStringLiteral("x")), QString()) << record;
    EXPECT_EQ(GetNodeValue(QDomElement(), -1, QStringLiteral("x")), QString());
}

TEST(GetNodeValue, HonoursTheDeclaredEncoding)
{
    // Byte 0x80 is the euro sign in windows-1252 but a control character in ISO-8859-1, so this
    // row fails if the two are treated alike. Without a declaration the bytes are UTF-8, where C3
    // A9 is é.
    EXPECT_EQ(
        fieldOf("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><a><x>\xE9\x80</x></a></r>",
                "x"),
        QStringLiteral("é€"));
    EXPECT_EQ(
        fieldOf("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a><x>\xE9</x></a></r>", "x"),
        QStringLiteral("é"));
    EXPECT_EQ(fieldOf("<r><a><x>\xC3\xA9</x></a></r>", "x"), QStringLiteral("é"));
}

TEST(GetNodeValue, IndentationFormsNoNodes)
{
    const QByteArray indented = "<?xml version=\"1.0\"?>\r\n<r>\r\n  <a>\r\n    <p>1</p>\r\n"
                                "    <x>v</x>\r\n  </a>\r\n</r>\r\n";
    StatusDocument document;
    document.loadXml(indented);
    const QDomElement root = document.documentElement();
    // Were whitespace kept as text nodes, the root would have three children and the record five.
    // Records are picked by position, so such nodes could shift the count.
    EXPECT_EQ(root.childNodes().size(), 1);
    EXPECT_EQ(root.firstChild().childNodes().size(), 2);
    EXPECT_EQ(GetNodeValue(root, 0, QStringLiteral("x")), QStringLiteral("v"));
}

TEST(StatusDocument, SyntaxErrorsFillTheRecord)
{
    StatusDocument document;
    document.loadXml("<r>\n<a>\n  <x>1</y>\n</a></r>");
    const LoadError& error = document.parseError();
    EXPECT_EQ(error.errorCode, StatusDocument::kSyntaxError);
    EXPECT_EQ(error.line, 3);
    // The exact column is left open, but filepos below must agree with it.
    EXPECT_GT(error.linepos, 0);
    EXPECT_EQ(error.srcText, QStringLiteral("  <x>1</y>"));
    EXPECT_EQ(error.filepos, 8 + error.linepos); // two lines of four characters before
    EXPECT_TRUE(error.reason.contains(QStringLiteral("line 3"))) << error.reason.toStdString();
    EXPECT_TRUE(document.xml().isEmpty());
}

TEST(StatusDocument, EmptyAndNonXmlAnswersAreSyntaxErrors)
{
    StatusDocument document;
    // The HTML body is well formed up to its end, where the closing html tag is lacking. An empty
    // body counts as an error as well, not as an empty document.
    for (const QByteArray& body :
         {QByteArray(), QByteArray("<html><body>Hi</body>"), QByteArray("no xml at all")}) {
        document.loadXml(body);
        EXPECT_EQ(document.parseError().errorCode, StatusDocument::kSyntaxError) << body.data();
        EXPECT_FALSE(document.parseError().reason.isEmpty());
    }
}

TEST(StatusDocument, EntityBombIsASyntaxError)
{
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e0 \"xxxxxxxxxx\">\n";
    // Each level names the one below ten times, so e9 would expand to ten billion characters. The
    // first arg() fills %1, the lowest marker, and the second fills all ten %2 at once; swapping
    // them would break the chain.
    for (int i = 1; i < 10; ++i)
        bomb +=
            QStringLiteral("<!ENTITY e%1 \"&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;&e%2;\">\n")
                .arg(i)
                .arg(i - 1)
                .toLatin1();
    bomb += "]>\n<r><a><x>&e9;</x></a></r>\n";
    StatusDocument document;
    document.loadXml(bomb);
    EXPECT_EQ(document.parseError().errorCode, StatusDocument::kSyntaxError);
    EXPECT_TRUE(document.documentElement().isNull());
}

TEST(StatusDocument, DeclaredEntitiesAreRefusedBuiltInOnesExpand)
{
    StatusDocument document;
    // A single short entity is refused too, so the refusal does not depend on the expanded size.
    document.loadXml("<!DOCTYPE r [<!ENTITY who \"demo\">]><r><a><x>&who;</x></a></r>");
    EXPECT_EQ(document.parseError().errorCode, StatusDocument::kSyntaxError);
    EXPECT_EQ(fieldOf("<r><a><x>&lt;&amp;&#233;&#x41;</x></a></r>", "x"), QStringLiteral("<&éA"));
}

} // namespace
