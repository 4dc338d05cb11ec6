// The two-role list model and the OSC network destinations built on it, as
// a view reads and edits them by role name.
#include "dual_roled_list_model.h"
#include "network_list_model.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Gives one destination per id, in the order listed, with ports counting up from 9000: Paths({"a",
// "b"}) is "Dest a" on 9000 and "Dest b" on 9001, both at 10.0.0.5. The tests below rely on these
// names and ports, and an empty list gives an empty vector.
CL::NetworkPathVectorT Paths(std::initializer_list<const char*> ids)
{
    CL::NetworkPathVectorT paths;
    int port = 9000;
    for (const char* id : ids)
        paths.emplace_back(std::string("Dest ") + id, id, "10.0.0.5", static_cast<std::uint16_t>(port++));
    return paths;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. The model is
// built inside the slot, so each row starts from fresh destinations and no row depends on one
// before it.
class TestNetworkListModel : public QObject
{
    Q_OBJECT

private slots:
    // The expected number starts at the row count and moves up while that id is taken. With
    // NETWORK3, NETWORK4 and X there are three rows: 3 is taken, 4 is taken, so NETWORK5 comes
    // out.
    void unique_network_id_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no rows") << QStringList{} << "NETWORK0";
        QTest::newRow("ids of their own") << QStringList{"A", "B", "C"} << "NETWORK3";
        QTest::newRow("the count taken, and the next") << QStringList{"NETWORK3", "NETWORK4", "X"} << "NETWORK5";
        // Two rows start the number at 2. The free NETWORK1 is not gone back for, as the search
        // does not begin at zero.
        QTest::newRow("a lower id taken is no matter") << QStringList{"NETWORK0", "Y"} << "NETWORK2";
        // One row starts the number at 1, and "network1" does not count as a clash. A comparison
        // that ignored case would give NETWORK2 instead.
        QTest::newRow("case counts") << QStringList{"network1"} << "NETWORK1";
    }

    void unique_network_id()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, expected);
        CL::NetworkPathVectorT paths;
        // Name, address and port are the same in each row, so only the ids and their number can
        // decide the result.
        for (const QString& id : ids)
            paths.emplace_back("n", id.toStdString(), "127.0.0.1", 8001);
        const kivo::NetworkListModel model(paths);
        QCOMPARE(model.rowCount(), ids.size());
        QCOMPARE(model.uniqueNetworkId(), expected);
    }

    // Row 0 is "a" on port 9000, row 1 is "b" on port 9001. An invalid QVariant as the expected
    // value stands for a row the model does not have.
    void rows_by_role_name_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("name") << 0 << "name" << QVariant(QStringLiteral("Dest a"));
        QTest::newRow("port, an integer") << 0 << "port" << QVariant(9000);
        QTest::newRow("ip address") << 1 << "ipAddress" << QVariant(QStringLiteral("10.0.0.5"));
        QTest::newRow("network id") << 1 << "networkId" << QVariant(QStringLiteral("b"));
        // The test sets transport 1 on this path before the model is built, and the row still
        // reads "udp".
        QTest::newRow("a tcp path is listed as udp") << 1 << "mode" << QVariant(QStringLiteral("udp"));
        QTest::newRow("first is the name") << 0 << "first" << QVariant(QStringLiteral("Dest a"));
        QTest::newRow("second is the address") << 1 << "second" << QVariant(QStringLiteral("10.0.0.5:9001, UDP"));
        QTest::newRow("value") << 1 << "value" << QVariant(0);
        // An unknown role name yields the first text, while an unknown row yields an invalid
        // value, so a misspelt role shows up as a destination's name and not as a blank.
        QTest::newRow("no such role: the first text") << 1 << "colour" << QVariant(QStringLiteral("Dest b"));
        QTest::newRow("names are case-sensitive") << 0 << "Name" << QVariant(QStringLiteral("Dest a"));
        QTest::newRow("a row outside") << 5 << "name" << QVariant();
        QTest::newRow("a negative row") << -1 << "port" << QVariant();
    }

    void rows_by_role_name()
    {
        QFETCH(int, row);
        QFETCH(QString, role);
        QFETCH(QVariant, expected);
        CL::NetworkPathVectorT paths = Paths({"a", "b"});
        paths[1].SetTransport(1);
        const kivo::NetworkListModel model(paths);
        const QVariant value = model.dataStr(row, role);
        QCOMPARE(value.isValid(), expected.isValid());
        QCOMPARE(value, expected);
        // QVariant can convert between number types when it compares, so a port held as a wider
        // integer would still equal 9000. Comparing the type ids pins the int as well.
        if (expected.isValid())
            QCOMPARE(value.typeId(), expected.typeId());
    }

    // The numbers begin one above Qt::UserRole, which is 256. The base model has 257 to 259 and
    // the network model adds 260 to 264, so a role put in between would shift the numbers that
    // set_data_data writes out as literals.
    void role_names()
    {
        const kivo::NetworkListModel model(Paths({}));
        const QHash<int, QByteArray> expected{{257, "value"},     {258, "first"}, {259, "second"}, {260, "name"},
                                              {261, "ipAddress"}, {262, "networkId"}, {263, "mode"}, {264, "port"}};
        QCOMPARE(model.roleNames(), expected);
        const DualRoledListModel plain;
        QCOMPARE(plain.roleNames(), (QHash<int, QByteArray>{{257, "value"}, {258, "first"}, {259, "second"}}));
    }

    // readRole often differs from the role written, to show how a stored field reaches the texts
    // derived from it.
    void set_data_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("readRole");
        QTest::addColumn<QVariant>("readBack");
        QTest::newRow("name") << 0 << 260 << QVariant("Desk") << true << "first" << QVariant("Desk");
        QTest::newRow("port from text") << 0 << 264 << QVariant("9100") << true << "second"
                                        << QVariant("10.0.0.5:9100, UDP");
        QTest::newRow("mode shows in upper case") << 0 << 263 << QVariant("tcp") << true << "second"
                                                  << QVariant("10.0.0.5:9000, TCP");
        // The write is accepted and announced, yet "first" still reads as the destination's name.
        QTest::newRow("stored first is not shown") << 0 << 258 << QVariant("Other") << true << "first"
                                                   << QVariant("Dest a");
        QTest::newRow("value") << 0 << 257 << QVariant(7) << true << "value" << QVariant(7);
        QTest::newRow("a row outside") << 3 << 260 << QVariant("x") << false << "name" << QVariant("Dest a");
        // Role 0 is Qt::DisplayRole. It is refused: setData returns false and no signal goes out.
        QTest::newRow("display is not written") << 0 << 0 << QVariant("x") << false << "name" << QVariant("Dest a");
    }

    void set_data()
    {
        QFETCH(int, row);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        QFETCH(bool, stored);
        QFETCH(QString, readRole);
        QFETCH(QVariant, readBack);
        kivo::NetworkListModel model(Paths({"a", "b"}));
        // A spy records only what is emitted after it is made, so it has to come before the write.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QCOMPARE(model.setData(model.index(row, 0), value, role), stored);
        QCOMPARE(changed.count(), stored ? 1 : 0);
        if (stored)
            QCOMPARE(changed.front().at(2).value<QList<int>>(), QList<int>{role});
        QCOMPARE(model.dataStr(0, readRole).toString(), readBack.toString());
    }

    void remove_rows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("the middle row") << 1 << 1 << true << QStringList{"a", "c"};
        QTest::newRow("the last two") << 1 << 2 << true << QStringList{"a"};
        // Rows 2 and 3 are asked for and only row 2 exists. The whole request is refused, not cut
        // down to the row that is there.
        QTest::newRow("past the end") << 2 << 2 << false << QStringList{"a", "b", "c"};
        QTest::newRow("a row outside") << 3 << 1 << false << QStringList{"a", "b", "c"};
        QTest::newRow("a negative row") << -1 << 1 << false << QStringList{"a", "b", "c"};
        QTest::newRow("no rows") << 0 << 0 << false << QStringList{"a", "b", "c"};
    }

    void remove_rows()
    {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(bool, removed);
        QFETCH(QStringList, left);
        kivo::NetworkListModel model(Paths({"a", "b", "c"}));
        QSignalSpy announced(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
        QCOMPARE(model.removeRows(row, count), removed);
        QStringList ids;
        for (int i = 0; i < model.rowCount(); ++i)
            ids << model.dataStr(i, "networkId").toString();
        QCOMPARE(ids, left);
        QCOMPARE(announced.count(), removed ? 1 : 0);
        if (removed) {
            QCOMPARE(announced.front().at(1).toInt(), row);
            // The last row in the signal is inclusive: two rows from row 1 are announced as 1 to 1
            // + 2 - 1 = 2.
            QCOMPARE(announced.front().at(2).toInt(), row + count - 1);
        }
    }

    void added_and_changed_rows()
    {
        kivo::NetworkListModel model(Paths({"a"}));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        auto item = std::make_shared<kivo::NetworkItem>();
        // The id is asked for before the item is added, while there is one row, hence NETWORK1.
        // The other values checked below are the defaults of a new item.
        item->networkId = model.uniqueNetworkId();
        model.addNetwork(item);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.front().at(1).toInt(), 1);
        QCOMPARE(model.dataStr(1, "second").toString(), QStringLiteral("127.0.0.1:8001, UDP"));
        QCOMPARE(model.dataStr(1, "name").toString(), QStringLiteral("Network Destination"));
        QCOMPARE(model.dataStr(1, "networkId").toString(), QStringLiteral("NETWORK1"));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The model shares this item with the test, so the new address is readable at once, but
        // views hear of it only through networkChanged.
        item->ipAddress = QStringLiteral("10.1.1.1");
        model.networkChanged(1);
        // With two rows, 2 and -1 are both outside, so of the three calls only the first emits.
        model.networkChanged(2);
        model.networkChanged(-1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.front().at(0).toModelIndex().row(), 1);
        // An empty role list tells views that any role of the row may have changed.
        QCOMPARE(changed.front().at(2).value<QList<int>>(), QList<int>{});
        QCOMPARE(model.dataStr(1, "ipAddress").toString(), QStringLiteral("10.1.1.1"));
    }
};

// The models need no window, so a QCoreApplication is enough. The .moc include has to stay because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestNetworkListModel)
#include "tst_network_list_model.moc"
