/*
 * Runs SceneGraphChoice::Decide over a table of inputs: a backend request, a flag for an X server
 * without direct rendering, and a renderer name. Each row that decides_data() adds gives one run
 * of decides(), which compares the software verdict and then looks in the reason text for the
 * input that decided.
 */
#include "scene_graph_choice.h"

#include <QTest>

using kivo::qt::SceneGraphChoice;

class TestSceneGraphChoice : public QObject
{
    Q_OBJECT

private slots:
    void decides_data()
    {
        QTest::addColumn<QByteArray>("requested");
        QTest::addColumn<bool>("xWithoutDirectRendering");
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");

        const QByteArray llvmpipe("llvmpipe (LLVM 15.0.6, 256 bits)");
        QTest::newRow("llvmpipe") << QByteArray() << false << llvmpipe << true;
        QTest::newRow("softpipe") << QByteArray() << false << QByteArray("softpipe") << true;
        QTest::newRow("old swrast") << QByteArray() << false << QByteArray("Software Rasterizer swrast") << true;
        QTest::newRow("SwiftShader") << QByteArray() << false << QByteArray("Google SwiftShader") << true;
        QTest::newRow("WARP under D3D12") << QByteArray() << false
                                          << QByteArray("D3D12 (Microsoft Basic Render Driver)") << true;
        QTest::newRow("a GPU") << QByteArray() << false << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)")
                               << false;
        QTest::newRow("another GPU") << QByteArray() << false << QByteArray("AMD Radeon RX 580 (radeonsi)")
                                     << false;
        // An empty renderer name stands for no context, and that alone is no ground for software.
        QTest::newRow("no GL context") << QByteArray() << false << QByteArray() << false;
        QTest::newRow("X server without direct rendering") << QByteArray() << true << QByteArray() << true;
        // The flag and llvmpipe would each lead to software on their own; the request outranks
        // both, so false is expected.
        QTest::newRow("OpenGL asked for") << QByteArray("QSG_RHI_BACKEND=opengl") << true << llvmpipe << false;
        // False although software is asked for: the verdict tells what was chosen here, not what
        // Qt ends up drawing with.
        QTest::newRow("software asked for") << QByteArray("QT_QUICK_BACKEND=software") << false << QByteArray()
                                            << false;
    }

    // Asked for a backend, the environment's word stands: Qt applies it
    // itself, and nothing is chosen over it. The reason names what decided.
    void decides()
    {
        QFETCH(QByteArray, requested);
        QFETCH(bool, xWithoutDirectRendering);
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);

        const SceneGraphChoice choice = SceneGraphChoice::Decide({requested, xWithoutDirectRendering, renderer});
        QCOMPARE(choice.Software(), software);
        const QString reason = choice.Reason();
        // The branches follow the order of precedence: request, X server, renderer. A row that
        // sets all three is checked for the request text only.
        if (!requested.isEmpty())
            QVERIFY2(reason.contains(QString::fromUtf8(requested)), qPrintable(reason));
        else if (xWithoutDirectRendering)
            QVERIFY2(reason.contains(QStringLiteral("no direct rendering")), qPrintable(reason));
        else if (!renderer.isEmpty())
            QVERIFY2(reason.contains(QString::fromUtf8(renderer)), qPrintable(reason));
        else
            QVERIFY2(reason.contains(QStringLiteral("no OpenGL context")), qPrintable(reason));
    }
};

QTEST_APPLESS_MAIN(TestSceneGraphChoice)
#include "tst_scene_graph_choice.moc"
