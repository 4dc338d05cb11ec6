#pragma once

#include <QtGlobal>

// The bytes of request bodies all connections together may hold at once. A
// body is counted from its head on, before any of it is read.
class BodyBudget
{
public:
    explicit BodyBudget(qint64 total)
        : total_(total)
    {
    }

    bool TryReserve(qint64 bytes)
    {
        if (bytes > total_ - used_)
            return false;
        used_ += bytes;
        return true;
    }
    void Release(qint64 bytes) { used_ -= bytes; }

private:
    qint64 total_;
    qint64 used_ = 0;
};
