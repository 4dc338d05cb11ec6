/*
 * Gives label widths in one font with little measuring. The constructor finds out whether digit
 * advances simply add up; Of then sums them for plain numbers and otherwise measures a label once
 * and remembers it.
 */
#include "ruler_label_widths.h"

#include <QFontMetricsF>

namespace kivo::qt {

RulerLabelWidths::RulerLabelWidths(const QFont& font)
    : font_(font)
{
    const QFontMetricsF metrics(font_);
    for (int d = 0; d < 10; ++d)
        digits_[static_cast<std::size_t>(d)] = metrics.horizontalAdvance(QString(QLatin1Char(char('0' + d))));
    digitsAdd_ = true;
    for (int a = 0; a < 10 && digitsAdd_; ++a) {
        for (int b = 0; b < 10 && digitsAdd_; ++b) {
            const char text[] = {char('0' + a), char('0' + b)};
            const QString pair = QString::fromLatin1(text, 2);
            // Compared exactly: a pair that is off by a rounding error merely turns the sums off,
            // and numbers are then measured like other labels.
            digitsAdd_ = metrics.horizontalAdvance(pair)
                == digits_[static_cast<std::size_t>(a)] + digits_[static_cast<std::size_t>(b)];
        }
    }
}

bool RulerLabelWidths::SumOfDigits(const QString& label, double& width) const
{
    if (!digitsAdd_ || label.isEmpty())
        return false;
    double sum = 0;
    for (const QChar c : label) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        sum += digits_[static_cast<std::size_t>(c.unicode() - '0')];
    }
    width = sum;
    return true;
}

double RulerLabelWidths::Of(const QString& label)
{
    double width = 0;
    // With advances of 7 for each digit, "128" is 21; "4.3" has a dot and goes on to the
    // remembered widths.
    if (SumOfDigits(label, width))
        return width;
    const auto known = measured_.constFind(label);
    if (known != measured_.constEnd())
        return *known;
    width = QFontMetricsF(font_).horizontalAdvance(label);
    measured_.insert(label, width);
    return width;
}

} // namespace kivo::qt
