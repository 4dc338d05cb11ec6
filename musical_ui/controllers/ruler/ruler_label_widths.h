#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <array>

namespace kivo::qt {

// Natural widths of the ruler's labels in one font. A song of the longest
// length has some seventy thousand bar numbers: a label of digits alone is
// the sum of its digits' advances, measured once, where the font sets no
// pair of digits closer or wider than that; other labels are measured once
// each.
class RulerLabelWidths
{
public:
    explicit RulerLabelWidths(const QFont& font);

    double Of(const QString& label);

private:
    bool SumOfDigits(const QString& label, double& width) const;

    QFont font_;
    std::array<double, 10> digits_{};
    // The digits' advances add up to the width of any two of them.
    bool digitsAdd_ = false;
    QHash<QString, double> measured_;
};

} // namespace kivo::qt
