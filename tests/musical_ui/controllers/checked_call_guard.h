#pragma once

// Fails the running test for every by-name connect or property that did not
// find its member while the guard lives (the "kivo.checked" critical lines of
// checked_connect.h). Install it after Qt Test has started (in a test
// function or a fixture made there): Qt Test's own handler does not pass
// messages on. Every message still reaches the handler installed before it.
#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

#include <atomic>

namespace fixture {

class CheckedCallGuard
{
public:
    enum class OnFailure { FailTest, Collect };

    explicit CheckedCallGuard(OnFailure onFailure = OnFailure::FailTest) : onFailure_(onFailure)
    {
        outer_ = instance_.exchange(this);
        previous_ = qInstallMessageHandler(&Handle);
    }
    ~CheckedCallGuard()
    {
        qInstallMessageHandler(previous_);
        instance_.store(outer_);
    }
    CheckedCallGuard(const CheckedCallGuard&) = delete;
    CheckedCallGuard& operator=(const CheckedCallGuard&) = delete;

    QStringList Failures() const
    {
        QMutexLocker lock(&mutex_);
        return failures_;
    }

    static bool IsCheckedFailure(QtMsgType type, const QMessageLogContext& context)
    {
        return type == QtCriticalMsg && context.category && QByteArray(context.category) == "kivo.checked";
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Nested guards: the innermost one takes the failure, the handler
        // below the outermost one every message.
        CheckedCallGuard* guard = instance_.load();
        const CheckedCallGuard* outermost = guard;
        while (outermost && outermost->outer_)
            outermost = outermost->outer_;
        if (outermost && outermost->previous_)
            outermost->previous_(type, context, message);
        if (!guard || !IsCheckedFailure(type, context))
            return;
        {
            QMutexLocker lock(&guard->mutex_);
            guard->failures_ << message;
        }
        if (guard->onFailure_ == OnFailure::FailTest && QTest::currentTestFunction())
            QTest::qFail(qPrintable(QStringLiteral("By-name call failed: ") + message),
                         context.file ? context.file : "", context.line);
    }

    static inline std::atomic<CheckedCallGuard*> instance_{nullptr};
    const OnFailure onFailure_;
    CheckedCallGuard* outer_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList failures_;
};

} // namespace fixture
