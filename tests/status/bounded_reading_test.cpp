/*
 * Feeds StatusDocument bodies just inside and just outside its bounds on size, depth, attributes
 * and declarations. A refused body must give the exact code, reason and place and leave the
 * document empty; an accepted one must give its root element. The generators in HostileAnswers
 * supply the large shapes, and withinRecord() sets them at a known depth and column, from which
 * the expected places are worked out.
 */
#include "core/status/HttpGetter.h"
#include "core/status/StatusDocument.h"

#include "../../bench/HostileAnswers.h"

#include <gtest/gtest.h>

namespace
{

struct Case {
    const char* name;
    QByteArray body;
    qint32 code;
    const char* reason;
    int line;
    int linepos;
};

QByteArray withinRecord(const QByteArray& inner)
{
    return "<?xml version=\"1.0\"?>\n<mailinfo>\n<account>" + inner + "</account>\n</mailinfo>\n";
}

constexpr const char* kSubsetRefused = "The answer declares a document type with declarations "
                                       "of its own, which a status answer never holds";

TEST(BoundedReading, RefusesShapesNoStatusAnswerHas)
{
    // Lines count from 1, and linepos is the number of characters before the refused markup. In
    // "33 levels" the 31st nested element is one too deep: 9 + 30 * 3 = 99. The last body is too
    // deep as well, but its size is judged first, and so it has no place.
    const QList<Case> cases = {
        {"entity bomb", HostileAnswers::entityBomb(4000, 20000), StatusDocument::kSyntaxError,
         kSubsetRefused, 1, 0},
        {"empty internal subset", "<?xml version=\"1.0\"?>\n<!DOCTYPE mailinfo [ ]>\n<mailinfo/>",
         StatusDocument::kSyntaxError, kSubsetRefused, 2, 0},
        {"subset after an external id",
         "<!DOCTYPE mailinfo SYSTEM \"a[b].dtd\" [<!ENTITY e \"x\">]><mailinfo/>",
         StatusDocument::kSyntaxError, kSubsetRefused, 1, 0},
        {"declaration outside a document type", "<mailinfo><!ENTITY e \"x\"></mailinfo>",
         StatusDocument::kSyntaxError,
         "The answer holds a declaration, which a status answer never holds", 1, 10},
        {"33 levels", withinRecord(HostileAnswers::nested(31, true)), StatusDocument::kSyntaxError,
         "The answer nests elements more than 32 deep", 3, 99},
        {"65 attributes", withinRecord(HostileAnswers::attributeFlood(65)),
         StatusDocument::kSyntaxError, "An element of the answer has more than 64 attributes", 3,
         9},
        {"over the size cap", HostileAnswers::nested(149000, true), StatusDocument::kTooLarge,
         "The answer is larger than 65536 bytes", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusDocument document;
        document.loadXml(c.body);
        EXPECT_EQ(document.parseError().errorCode, c.code);
        EXPECT_EQ(document.parseError().reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(document.parseError().line, c.line);
        EXPECT_EQ(document.parseError().linepos, c.linepos);
        // Nothing of a refused body may remain to be read as an answer.
        EXPECT_TRUE(document.documentElement().isNull());
        EXPECT_TRUE(document.xml().isEmpty());
    }
}

TEST(BoundedReading, ReadsWhatAStatusAnswerCanHoldUpToTheLimits)
{
    // The depth is 2 + 30 = 32. The padded body has 42 bytes of markup around its blanks, which
    // makes it 8 bytes shorter than the cap.
    const QList<QByteArray> bodies = {
        // 32 levels in all, quoted ">" and "=" that are no markup, comments and CDATA holding
        // what would otherwise count.
        withinRecord(HostileAnswers::nested(30, true)),
        withinRecord("<f a=\"1>2\" b='x=y'/>" + HostileAnswers::attributeFlood(64)),
        withinRecord("<!-- <a><a><!DOCTYPE x> --><iMailCount><![CDATA[<<<a=b>>>]]></iMailCount>"),
        // A document type that declares nothing; an external id is never fetched, and a "["
        // inside its quotes opens no subset.
        "<?xml version=\"1.0\"?>\n<!DOCTYPE mailinfo>\n<mailinfo/>",
        "<!DOCTYPE mailinfo SYSTEM 'http://127.0.0.1:9/[x].dtd'><mailinfo><a>1</a></mailinfo>",
        "<?xml version=\"1.0\"?><mailinfo>" + QByteArray(HttpGetter::kMaxAnswerBytes - 50, ' ') +
            "</mailinfo>",
    };
    for (const QByteArray& body : bodies) {
        SCOPED_TRACE(body.left(200).toStdString());
        StatusDocument document;
        document.loadXml(body);
        EXPECT_EQ(document.parseError().errorCode, 0) << document.parseError().reason.toStdString();
        EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("mailinfo"));
    }
}

TEST(BoundedReading, NamesThePlaceOfARefusalLikeTheReaderDoes)
{
    // Line 2, after "é" (one character, two bytes) and two more.
    StatusDocument document;
    document.loadXml("<mailinfo>\n\xc3\xa9<b>" + HostileAnswers::nested(40, false));
    const LoadError& error = document.parseError();
    EXPECT_EQ(error.line, 2);
    // The root and "<b>" are levels 1 and 2, so the 31st "<a>" is level 33. Before it stand "é",
    // "<b>" and 30 times "<a>", which is 94 characters.
    EXPECT_EQ(error.linepos, 1 + 3 * 31);
    // The first line has 11 characters with its line end. The sum counts characters: in bytes it
    // would be one more, for the "é".
    EXPECT_EQ(error.filepos, 11 + error.linepos);
    EXPECT_TRUE(error.srcText.startsWith(QStringLiteral("é<b><a>")));
}

} // namespace
