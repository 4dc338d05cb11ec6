#include "body_budget.h"

BodyBudget::BodyBudget(qint64 total, qint64 perPeer)
    : total_(total)
    , perPeer_(perPeer)
{
}

bool BodyBudget::TryReserve(const QHostAddress& peer, qint64 bytes)
{
    if (bytes <= 0)
        return true;
    const qint64 peerUsed = usedByPeer_.value(peer);
    if (bytes > total_ - used_ || bytes > perPeer_ - peerUsed)
        return false;
    used_ += bytes;
    usedByPeer_[peer] = peerUsed + bytes;
    return true;
}

void BodyBudget::Release(const QHostAddress& peer, qint64 bytes)
{
    if (bytes <= 0)
        return;
    used_ -= bytes;
    const auto found = usedByPeer_.find(peer);
    if (found == usedByPeer_.end())
        return;
    found.value() -= bytes;
    if (found.value() <= 0)
        usedByPeer_.erase(found);
}
