#pragma once

#include "kivo_core/bars_beats.h"
#include "kivo_core/timeline_sequence.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo::qt {

// The bars of a song from a start tick on, for the bar and beat pickers of the
// edit tools. Each row is a bar with the beat numbers that can be chosen and
// the tick of each. When the start tick is not on a beat, the last beat before
// it (the lead-in) heads the first row. Given the song's end, a last row
// names it as beat 1 of the bar after the last, where a range ends that
// covers the last bar. Fixed once built.
class BarListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles
    {
        BarRole = Qt::UserRole + 1,
        BeatsRole,
        TimesRole,
    };

    explicit BarListModel(QObject* parent = nullptr, const TL::TimelineSequence<TL::BarsBeats>* sequence = nullptr,
                          std::uint32_t startTick = 0, std::optional<std::uint32_t> songEnd = std::nullopt);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The beat numbers of a row (QList<quint32>); invalid for a row outside
    // the model.
    Q_INVOKABLE QVariant getBeats(int index) const;
    // The tick (quint32) of the beat numbered `index` in the bar labelled
    // `bar`, or of the bar's first beat when it has no such number; invalid
    // for a bar the model does not list or one without ticks.
    Q_INVOKABLE QVariant getTime(std::string bar, int index) const;

    std::uint32_t LeadInTick() const { return leadInTick_; }
    const std::string& LeadInBar() const { return leadInBar_; }
    std::uint32_t LeadInBeat() const { return leadInBeat_; }
    // The row of the song's end; empty when the model has none.
    const std::string& EndBar() const { return endBar_; }
    std::uint32_t EndTick() const { return endTick_; }

private:
    void Build(const TL::TimelineSequence<TL::BarsBeats>& sequence, std::uint32_t startTick);
    void AddEndRow(std::uint32_t songEnd);
    int RowOf(const std::string& bar) const;
    QList<quint32> TicksOf(const std::string& bar) const;

    std::uint32_t leadInTick_ = 0;
    std::string leadInBar_;
    std::uint32_t leadInBeat_ = 0;
    std::string endBar_;
    std::uint32_t endTick_ = 0;
    std::vector<std::string> barLabels_;
    std::vector<QList<quint32>> beatLists_;
    QHash<QString, QList<quint32>> tickLists_;
};

} // namespace kivo::qt
