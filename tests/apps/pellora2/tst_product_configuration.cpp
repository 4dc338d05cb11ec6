/*
 * Checks what a product's player factory hands to the application: version strings, feature flags,
 * product names and the folder for data and logs. A bare subclass of the base factory gives the
 * defaults, and PelloraPlayerFactory is held against its own expected values, so a changed default
 * and a changed product setting show up apart. The tests ask for no player; the one piece of
 * shared state is XDG_DATA_HOME, which the folder test redirects and then puts back.
 */
#include "mixer_controller.h"
#include "pellora_player_factory.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {

// The base configuration, as a product that changes nothing would have it.
class NeutralFactory : public kivo::PlayerFactory
{
public:
    std::unique_ptr<Interface> CreatePlayer(const QString&, std::shared_ptr<kivo::PlayerOscCallback>) override
    {
        // No test here asks for a player, so a call would be a mistake; the exception shows it at
        // once instead of handing out a null pointer.
        throw std::logic_error("not used here");
    }
};

} // namespace

class TestProductConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void versions()
    {
        QCOMPARE(kivo::qt::PelloraPlayerFactory().versionString(), QString("2.5.1"));
        QCOMPARE(NeutralFactory().versionString(), QString("0.0.0"));
        QCOMPARE(kivo::qt::PelloraPlayerFactory().buildString(), QString());
    }

    void flags()
    {
        NeutralFactory base;
        QVERIFY(base.oscEnable && base.showAudioFadeRegion);
        QVERIFY(!base.showAlbumArtImage && !base.showAudioManager && !base.showFade && !base.showScore
                && !base.showMixer && !base.showRehearsalNotice && !base.showPerformanceEssentials
                && !base.audibleClick);

        kivo::qt::PelloraPlayerFactory product;
        QVERIFY(!product.oscEnable && !product.showAudioFadeRegion);
        QVERIFY(product.showAlbumArtImage && product.showScore && product.showMixer
                && product.showRehearsalNotice && product.audibleClick);
        QVERIFY(!product.showAudioManager && !product.showFade && !product.showPerformanceEssentials);
        QCOMPARE(product.productName, QString("Pel|lora"));
        QCOMPARE(product.productKey, QString("pellora"));
        QCOMPARE(product.productType, 2);
        QCOMPARE(product.cornerLogoSource, QString("qrc:/images/pellora"));
        QCOMPARE(product.aboutLogoSource, QString("qrc:/images/pl_app_logo_long.png"));
    }

    void base_makes_no_mixer_controller()
    {
        NeutralFactory base;
        QVERIFY(!base.CreateMixerController(nullptr, nullptr, nullptr, nullptr));
    }

    void data_and_log_folders_are_one_folder_and_created()
    {
        // Each folder call on a data folder of this test's own, where nothing exists yet.
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        // A failing QVERIFY or QCOMPARE returns from the middle of the loop, so the value is put
        // back by a guard and not by a last statement.
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", previous); });
        kivo::qt::PelloraPlayerFactory product;
        // A fresh home for each pass keeps the folder made by logDirectory() from hiding a
        // dataDirectory() that creates nothing. The product exists before the variable is set, so
        // the path has to be worked out at the call.
        for (const bool log : {true, false}) {
            QTemporaryDir home;
            QVERIFY(home.isValid());
            qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
            const QString expected = QDir(home.path()).filePath("pellora");
            QVERIFY(!QDir(expected).exists());
            QCOMPARE(log ? QString::fromStdString(product.logDirectory()) : product.dataDirectory(), expected);
            QVERIFY(QDir(expected).exists());
        }
    }
};

QTEST_GUILESS_MAIN(TestProductConfiguration)
#include "tst_product_configuration.moc"
