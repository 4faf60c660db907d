// The caret's blink on a real X server while another window covers the
// terminal wholly: it paints nothing then and blinks on once uncovered. Runs
// where VELMORA_TEST_DISPLAY names a display (scripts/check starts Xvfb), on
// an X server of its own, as stacking belongs to a whole server.

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>

#include "support/PrivateXServer.h"

namespace corvel {
namespace {

TEST(CaretCoverageDisplay, ACoveredWindowPaintsNoBlinkAndBlinksOnOnceUncovered)
{
    if (!qEnvironmentVariableIsSet("VELMORA_TEST_DISPLAY"))
        GTEST_SKIP() << "VELMORA_TEST_DISPLAY is not set";
    velmora::test::PrivateXServer server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.displayOr(std::getenv("VELMORA_TEST_DISPLAY")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(CORVEL_CARET_PROBE));
    ASSERT_TRUE(probe.waitForFinished(60000)) << "the probe did not end";
    ASSERT_EQ(probe.exitCode(), 0);

    QMap<QString, QString> said;
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space > 0)
            said.insert(line.left(space), line.mid(space + 1));
    }
    // About 25 frames in 1.5 s while it can be seen.
    EXPECT_GE(said.value(QStringLiteral("visible")).toInt(), 10);
    EXPECT_EQ(said.value(QStringLiteral("covered")), QStringLiteral("yes"));
    EXPECT_EQ(said.value(QStringLiteral("hidden")), QStringLiteral("0"));
    // Paused, not stopped.
    EXPECT_EQ(said.value(QStringLiteral("blinking")), QStringLiteral("yes"));
    EXPECT_EQ(said.value(QStringLiteral("uncovered")), QStringLiteral("yes"));
    EXPECT_GE(said.value(QStringLiteral("again")).toInt(), 10);
}

} // namespace
} // namespace corvel
