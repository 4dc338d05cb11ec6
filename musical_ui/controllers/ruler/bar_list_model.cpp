/*
 * Flattens a sequence of beat records into rows of bars for the pickers. Build groups the records
 * by label and puts a lead-in beat in front when needed, then AddEndRow may append the song's end.
 * Labels and beat lists share a row index, while ticks are keyed by label, so getTime has to match
 * a beat to its tick by position in the two lists.
 */
#include "bar_list_model.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <utility>

namespace kivo::qt {

namespace {

// The label of the bar after `last`: the next number, or "End" for a label
// that is not one.
std::string NextBarLabel(const std::string& last)
{
    // "12" gives "13"; a label such as "A" gives "End".
    bool isNumber = false;
    const qlonglong number = QString::fromStdString(last).toLongLong(&isNumber);
    return isNumber ? std::to_string(number + 1) : std::string("End");
}

} // namespace

BarListModel::BarListModel(QObject* parent, const TL::TimelineSequence<TL::BarsBeats>* sequence,
                           std::uint32_t startTick, std::optional<std::uint32_t> songEnd)
    : QAbstractListModel(parent)
{
    if (!sequence)
        return;
    // Must come before the end row, which takes its label from the last bar listed.
    Build(*sequence, startTick);
    if (songEnd)
        AddEndRow(*songEnd);
}

void BarListModel::AddEndRow(std::uint32_t songEnd)
{
    if (barLabels_.empty())
        return;
    // The end gets a row only if it lies after every listed tick.
    for (const QList<quint32>& ticks : std::as_const(tickLists_))
        for (quint32 tick : ticks)
            if (tick >= songEnd)
                return;
    const std::string label = NextBarLabel(barLabels_.back());
    // Inserting under a label already in use would replace that bar's ticks.
    if (RowOf(label) >= 0)
        return;
    endBar_ = label;
    endTick_ = songEnd;
    barLabels_.push_back(label);
    beatLists_.push_back({1});
    tickLists_.insert(QString::fromStdString(label), {songEnd});
}

void BarListModel::Build(const TL::TimelineSequence<TL::BarsBeats>& sequence, std::uint32_t startTick)
{
    std::optional<TL::BarsBeats> leadIn;
    bool beatOnStart = false;
    for (const TL::BarsBeats& record : sequence) {
        const std::uint32_t tick = record.GetTick();
        if (tick < startTick) {
            // Overwritten by each earlier record, so the last one visited before the start
            // remains.
            leadIn = record;
            continue;
        }
        beatOnStart = beatOnStart || tick == startTick;
        const std::string label = record.bar_number();
        if (RowOf(label) < 0) {
            barLabels_.push_back(label);
            beatLists_.emplace_back();
            tickLists_.insert(QString::fromStdString(label), {});
        }
        // A label that comes back after another bar adds no row: its beat goes
        // to the last row, its tick to its own label.
        beatLists_.back().append(record.GetBeat());
        tickLists_[QString::fromStdString(label)].append(tick);
    }
    // With a start of 500 and records at 480 and 960, 480 becomes the lead-in; a record at exactly
    // 500 would make it unnecessary.
    if (beatOnStart || !leadIn)
        return;

    leadInTick_ = leadIn->GetTick();
    leadInBar_ = leadIn->bar_number();
    leadInBeat_ = leadIn->GetBeat();
    // The lead-in's bar may have no beat from the start tick on. It then gets a row of its own,
    // inserted at the front of both vectors so that their indices still agree.
    if (RowOf(leadInBar_) < 0) {
        barLabels_.insert(barLabels_.begin(), leadInBar_);
        beatLists_.emplace(beatLists_.begin());
        tickLists_.insert(QString::fromStdString(leadInBar_), {});
    }
    // Beat and tick both go to the front, which keeps the positions getTime relies on in step.
    beatLists_.front().prepend(leadInBeat_);
    tickLists_[QString::fromStdString(leadInBar_)].prepend(leadInTick_);
}

int BarListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(barLabels_.size());
}

QVariant BarListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case BarRole:
        return QString::fromStdString(barLabels_[row]);
    case BeatsRole:
        // The role gives only the row's first beat; getBeats returns the whole list.
        if (beatLists_[row].isEmpty())
            return QVariant();
        return QVariant::fromValue(beatLists_[row].front());
    case TimesRole:
        return QVariant::fromValue(TicksOf(barLabels_[row]));
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> BarListModel::roleNames() const
{
    return {{BarRole, "bar"}, {BeatsRole, "beats"}, {TimesRole, "times"}};
}

QVariant BarListModel::getBeats(int index) const
{
    if (index < 0 || index >= rowCount())
        return QVariant();
    return QVariant::fromValue(beatLists_[static_cast<std::size_t>(index)]);
}

QVariant BarListModel::getTime(std::string bar, int index) const
{
    const int row = RowOf(bar);
    if (row < 0)
        return QVariant();
    const QList<quint32> ticks = TicksOf(bar);
    if (ticks.isEmpty())
        return QVariant();
    const QList<quint32>& beats = beatLists_[static_cast<std::size_t>(row)];
    // A negative index is ruled out before the cast, which would turn -1 into 4294967295.
    const auto found = index < 0 ? beats.end() : std::find(beats.begin(), beats.end(), static_cast<quint32>(index));
    const auto position = static_cast<qsizetype>(found - beats.begin());
    // A beat not found has the position one past the last beat. With beats 3, 4 and ticks 960,
    // 1440, beat 4 gives 1440, while beat 7 gets position 2 and falls back to 960.
    return QVariant::fromValue(position < ticks.size() ? ticks[position] : ticks.front());
}

int BarListModel::RowOf(const std::string& bar) const
{
    const auto found = std::find(barLabels_.begin(), barLabels_.end(), bar);
    return found == barLabels_.end() ? -1 : static_cast<int>(found - barLabels_.begin());
}

QList<quint32> BarListModel::TicksOf(const std::string& bar) const
{
    // An unknown label gives an empty list and adds no entry to the hash.
    return tickLists_.value(QString::fromStdString(bar));
}

} // namespace kivo::qt
