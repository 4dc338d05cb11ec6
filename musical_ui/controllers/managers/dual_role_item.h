#pragma once

#include <QString>

#include <cstdint>

// One row of a DualRoledListModel: two texts and an integer. A subclass
// decides what its two texts are.
class DualRoleItem
{
public:
    virtual ~DualRoleItem();
    virtual QString first() const { return first_; }
    virtual QString second() const { return second_; }

    // The stored texts, which a subclass may not show.
    QString first_;
    QString second_;
    std::int32_t value = 0;
};
