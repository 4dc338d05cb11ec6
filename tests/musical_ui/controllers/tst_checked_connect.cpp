// The checked by-name connect and property on a real QML object: a name the
// object lacks or arguments that do not fit are reported naming the object
// and the member, and fail the test that meets them.
#include "checked_call_guard.h"
#include "checked_connect.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using fixture::CheckedCallGuard;
using kivo::qt::CheckedConnect;
using kivo::qt::CheckedSetProperty;

namespace {

// The object name is what the failure texts are expected to quote, and canSave is the one property
// declared here, so "canSvae" has nothing to match.
const QByteArray kPanelQml = R"(
import QtQuick
Item {
    objectName: "panel"
    signal saveClicked()
    signal renamed(string name)
    property bool canSave: false
}
)";

// Has no object name, so a failure about its slots is recognised by the class name instead.
// Count_(int) exists to be paired with a signal that carries a string.
class Receiver : public QObject
{
    Q_OBJECT

public:
    int saves = 0;
    QString name;

signals:
    // Lets the test connect one signal to another, not just to a slot.
    void Forwarded();

public slots:
    void Save_() { ++saves; }
    void Rename_(const QString& text) { name = text; }
    void Count_(int) {}
};

} // namespace

// The receiver lives through the whole run while the panel is new for each test, so connections
// end with the panel but the recorded values have to be reset by hand.
class TestCheckedConnect : public QObject
{
    Q_OBJECT

private:
    QQmlEngine engine_;
    std::unique_ptr<QObject> panel_;
    Receiver receiver_;

    // Calls the signal by name, as it exists only in QML. A failed check leaves just this helper;
    // the calling test runs on, though it is marked as failed.
    void Emit(const char* signal) { QVERIFY(QMetaObject::invokeMethod(panel_.get(), signal)); }

private slots:
    void init()
    {
        QQmlComponent component(&engine_);
        component.setData(kPanelQml, QUrl(QStringLiteral("qrc:/checked/Panel.qml")));
        // Creates the panel anew, so a dynamic property or connection from an earlier case cannot
        // be mistaken for one made now.
        panel_.reset(component.create());
        QVERIFY2(panel_, qPrintable(component.errorString()));
        receiver_.saves = 0;
        receiver_.name.clear();
    }

    // Deleting the sender drops its connections to the receiver, which stays alive.
    void cleanup() { panel_.reset(); }

    void names_that_exist_connect_and_set()
    {
        // Stands before the first checked call so that it sees a failure from any of them.
        CheckedCallGuard guard;
        QVERIFY(CheckedConnect(panel_.get(), SIGNAL(saveClicked()), &receiver_, SLOT(Save_())));
        QVERIFY(CheckedConnect(panel_.get(), SIGNAL(renamed(QString)), &receiver_, SLOT(Rename_(QString))));
        QSignalSpy forwarded(&receiver_, &Receiver::Forwarded);
        QVERIFY(CheckedConnect(panel_.get(), SIGNAL(saveClicked()), &receiver_, SIGNAL(Forwarded())));
        // Connected already: no second connection, and no failure.
        QVERIFY(!CheckedConnect(panel_.get(), SIGNAL(saveClicked()), &receiver_, SLOT(Save_()),
                                Qt::UniqueConnection));
        QVERIFY(CheckedSetProperty(panel_.get(), "canSave", true));

        Emit("saveClicked");
        QVERIFY(QMetaObject::invokeMethod(panel_.get(), "renamed", Q_ARG(QString, QStringLiteral("Act 2"))));
        // One and not two: the repeated connect with UniqueConnection added nothing, although it
        // returned an empty connection.
        QCOMPARE(receiver_.saves, 1);
        QCOMPARE(forwarded.count(), 1);
        QCOMPARE(receiver_.name, QStringLiteral("Act 2"));
        QCOMPARE(panel_->property("canSave").toBool(), true);
        QVERIFY(guard.Failures().isEmpty());
        // A null object is no by-name failure.
        QVERIFY(!CheckedSetProperty(nullptr, "canSave", true));
        QVERIFY(guard.Failures().isEmpty());
    }

    // The second column lists fragments that must all occur in the single failure text: the object
    // or class, and the member as it was misspelt. For unfitting arguments both signatures are
    // expected.
    void wrong_names_are_reported_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("misspelt signal") << "signal" << QStringList{"\"panel\"", "saveClikced()"};
        QTest::newRow("misspelt slot") << "slot" << QStringList{"Receiver", "Svae_()"};
        QTest::newRow("arguments that do not fit") << "arguments" << QStringList{"renamed(QString)", "Count_(int)"};
        QTest::newRow("misspelt property") << "property" << QStringList{"\"panel\"", "canSvae"};
    }
    void wrong_names_are_reported()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, named);
        // Collecting keeps the expected failure from failing this test, so its text can be
        // examined.
        CheckedCallGuard guard(CheckedCallGuard::OnFailure::Collect);
        QObject* panel = panel_.get();
        // Starts as true, so that a call has to return false to pass the check below. SIGNAL and
        // SLOT turn their contents into strings, which is why the misspelt names compile.
        bool done = true;
        // An empty connection converts to false.
        if (call == QLatin1String("signal"))
            done = static_cast<bool>(CheckedConnect(panel, SIGNAL(saveClikced()), &receiver_, SLOT(Save_())));
        else if (call == QLatin1String("slot"))
            done = static_cast<bool>(CheckedConnect(panel, SIGNAL(saveClicked()), &receiver_, SLOT(Svae_())));
        else if (call == QLatin1String("arguments"))
            done = static_cast<bool>(CheckedConnect(panel, SIGNAL(renamed(QString)), &receiver_, SLOT(Count_(int))));
        else
            done = CheckedSetProperty(panel, "canSvae", true);
        QVERIFY(!done);
        const QStringList failures = guard.Failures();
        // Exactly one report: a bad call must neither stay silent nor be reported twice.
        QCOMPARE(failures.size(), 1);
        for (const QString& part : named)
            QVERIFY2(failures.front().contains(part), qPrintable(failures.front()));
        // Nothing half done: no dynamic property, no connection.
        QVERIFY(!panel_->dynamicPropertyNames().contains("canSvae"));
        // Fires the correctly spelt signal; a slot connected by mistake would raise the count
        // above 0.
        Emit("saveClicked");
        QCOMPARE(receiver_.saves, 0);
    }

    // Covers both entry points, the connect and the property setter, since each has to reach the
    // guard.
    void a_wrong_name_fails_the_test_data()
    {
        QTest::addColumn<bool>("property");
        QTest::newRow("misspelt signal") << false;
        QTest::newRow("misspelt property") << true;
    }
    void a_wrong_name_fails_the_test()
    {
        QFETCH(bool, property);
        // Made without Collect, so a failure counts against the running test.
        CheckedCallGuard guard;
        // Passes only when the guard fails the test: without the failure the
        // expectation is left over and the check below passes unexpectedly.
        QEXPECT_FAIL("", "the guard turns the misspelt name into a failure", Continue);
        // The return values are ignored on purpose: what is tested is that the guard reacts even
        // when the caller does not look.
        if (property)
            CheckedSetProperty(panel_.get(), "canSvae", true);
        else
            CheckedConnect(panel_.get(), SIGNAL(saveClikced()), &receiver_, SLOT(Save_()));
        // The expectation applies to the next check. If the guard has failed by now it is used up
        // and this passes normally; otherwise it meets this true and the test fails as an
        // unexpected pass.
        QVERIFY(true);
    }
};

QTEST_MAIN(TestCheckedConnect)
#include "tst_checked_connect.moc"
