// After a validation, the dialog tells whether the account's check went encrypted: against the
// emulator's TLS listener (trusted through the test CA) and its plain one.
#include "options/OptionsFixture.h"

#include "support/DevServer.h"
#include "support/MessageBoxAnswerer.h"
#include "support/ScopedEnv.h"

#include <QCoreApplication>
#include <QDir>

using namespace options_test;

namespace
{

const QString kAccount = QStringLiteral("jo@example.com");
const QString kPassword = QStringLiteral("s3cret pass");

class OptionsConnectionTest : public OptionsFixture
{
protected:
    // Opens a dialog against the given server, types the account, clicks Apply and hands back the
    // connection line for the caller to judge. The server name goes into state before open(), so
    // the dialog starts with it in place. The checks here are EXPECT because googletest's ASSERT
    // macros need a function that returns void.
    QLabel* applied(const QString& serverName)
    {
        state.sServerName = serverName;
        OptionsDialog* dialog = open();
        QLabel* line = control<QLabel>(dialog, "lblConnection");
        EXPECT_FALSE(line->isVisible()) << "said only once an account was validated";
        retype(text(dialog, "Text3"), kAccount);
        retype(text(dialog, "Text4"), kPassword);
        click(button(dialog, "cmdApply"));
        // An empty list means that Apply raised no message box, so neither server led to a
        // complaint.
        EXPECT_TRUE(answerer.seen.isEmpty());
        return line;
    }

    // Members are built in the order they stand, so the test CA is in the environment before the
    // server starts or a dialog opens, and it is taken out only after the server has gone.
    ScopedEnv trust{"SSL_CERT_FILE", DevServer::testCa()};
    DevServer server{QStringList{QStringLiteral("--account"), kAccount + ':' + kPassword} +
                     DevServer::tlsArguments()};
    MessageBoxAnswerer answerer;
};

TEST_F(OptionsConnectionTest, SaysWhetherTheConnectionIsEncrypted)
{
    const struct {
        QString serverName;
        const char* said;
    } cases[] = {
        {server.host(), "Connection: not encrypted: the server does not offer HTTPS"},
        {server.tlsHost(), "Connection: encrypted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        QLabel* line = applied(c.serverName);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), QLatin1String(c.said));
        // The whole line shows within the frame.
        EXPECT_LE(line->heightForWidth(line->width()), line->height());
        EXPECT_LE(line->geometry().bottom(), line->parentWidget()->contentsRect().bottom());
        for (const QWidget* control :
             line->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Only siblings are compared: geometry() counts from the parent, so their rectangles
            // share one origin. Hidden ones take up no room and are skipped.
            if (control != line && control->isVisible()) {
                EXPECT_FALSE(control->geometry().intersects(line->geometry()))
                    << "overlaps " << control->objectName().toStdString();
            }
        }
        const QString shots = QCoreApplication::applicationDirPath() + "/../test-screenshots";
        QDir().mkpath(shots);
        // The text's length keeps the two pictures apart: 58 characters for the plain server, 21
        // for the encrypted one.
        line->window()->grab().save(
            shots + QStringLiteral("/options-connection-%1.png").arg(line->text().size()));
    }
}

} // namespace
