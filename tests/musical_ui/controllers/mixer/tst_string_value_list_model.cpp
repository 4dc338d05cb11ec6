/*
 * Fills a list model of name and number pairs from the General MIDI tables and checks the order of
 * its rows, the number behind each name and the roles it answers to. The tables are maps keyed by
 * name, so walking them yields the rows already sorted, and the model keeps the order of its
 * append() calls. The row is therefore not the program number, which has to be read through
 * ValueRole.
 */
#include "general_midi_tables.h"
#include "string_value_list_model.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

// Iterating a std::map goes in key order, so the rows end up sorted by QString's comparison, which
// goes by character code and not by locale.
void Fill(StringValueListModel& model, const std::map<QString, int>& table)
{
    for (const auto& [name, program] : table)
        model.append({name, program});
}

QStringList Names(const StringValueListModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row), StringValueListModel::DisplayNameRole).toString();
    return names;
}

} // namespace

class TestStringValueListModel : public QObject
{
    Q_OBJECT

private slots:
    void instruments_in_name_order()
    {
        StringValueListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Fill(model, GeneralMidiInstruments());

        QCOMPARE(model.rowCount(), 128);
        const QStringList names = Names(model);
        QCOMPARE(names.mid(0, 4), (QStringList{"Accordion", "Acoustic Bass", "Acoustic Grand Piano",
                                                "Acoustic Guitar Nylon"}));
        QCOMPARE(names.last(), QString("Xylophone"));
        // Row and program differ: row 0, Accordion, is program 21, and the last row, 127, is
        // program 13.
        QCOMPARE(model.data(model.index(0), StringValueListModel::ValueRole).toInt(), 21);
        QCOMPARE(model.data(model.index(127), StringValueListModel::ValueRole).toInt(), 13);
        // upper-case X sorts before lower-case i
        QVERIFY(names.indexOf("FX 8 (Sci-Fi)") < names.indexOf("Fiddle"));

        QSet<int> programs;
        for (int row = 0; row < model.rowCount(); ++row)
            programs.insert(model.data(model.index(row), StringValueListModel::ValueRole).toInt());
        // 128 different values with minimum 0 and maximum 127 mean that each program occurs
        // exactly once.
        QCOMPARE(programs.size(), 128);
        QCOMPARE(*std::min_element(programs.begin(), programs.end()), 0);
        QCOMPARE(*std::max_element(programs.begin(), programs.end()), 127);
    }

    void drum_kits_in_name_order()
    {
        StringValueListModel model;
        Fill(model, GeneralMidiDrumKits());
        // Digits sort before letters, "SFX Kit" comes before "Standard Drums" because F precedes
        // t, and a name comes before a longer one that begins with it.
        QCOMPARE(Names(model), (QStringList{"808/909 Drums", "Brush Drums", "Dance Drums", "Electronic Drums",
                                            "Jazz Drums", "Orchestral Percussion", "Power Drums", "Room Drums",
                                            "SFX Kit", "Standard Drums", "Standard Drums 2"}));
        QList<int> values;
        for (int row = 0; row < model.rowCount(); ++row)
            values << model.data(model.index(row), StringValueListModel::ValueRole).toInt();
        // Listed in row order, so each number belongs to the name at the same place above: 25 to
        // "808/909 Drums", 0 to "Standard Drums".
        QCOMPARE(values, (QList<int>{25, 40, 26, 24, 32, 48, 16, 8, 56, 0, 1}));
    }

    void data_outside_rows_and_roles_is_invalid()
    {
        StringValueListModel model;
        model.append({"One", 1});
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole), QVariant("One"));
        // One past DisplayNameRole, 258, there is no role, so the row exists but the answer is
        // invalid.
        QVERIFY(!model.data(model.index(0), StringValueListModel::DisplayNameRole + 1).isValid());
        QVERIFY(!model.data(model.index(1), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
        // QML delegates reach the data by these names, so the spelling counts, including the all
        // lower-case "displayname".
        QCOMPARE(model.roleNames().value(257), QByteArray("value"));
        QCOMPARE(model.roleNames().value(258), QByteArray("displayname"));
    }
};

// Only a QCoreApplication is created, as the list model needs no GUI.
QTEST_GUILESS_MAIN(TestStringValueListModel)
#include "tst_string_value_list_model.moc"
