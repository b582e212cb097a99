#pragma once

#include "TimedSecretStore.h"

#include <QList>
#include <functional>
#include <utility>

// The time limits of a TimedSecretStore, run out when the test says so rather than by the clock.
// It must outlive the store it starts the limits of.
class HeldTimeouts
{
public:
    TimedSecretStore::StartTimer starter()
    {
        return [this](std::function<void()> expired) { m_pending << std::move(expired); };
    }

    // Runs out every limit started so far (one whose request has answered does nothing).
    qsizetype runOut()
    {
        const QList<std::function<void()>> pending = std::exchange(m_pending, {});
        for (const auto& expired : pending)
            expired();
        return pending.size();
    }

private:
    QList<std::function<void()>> m_pending;
};
