/*
 * Puts its own function in place of Qt's message handler, keeps the warnings that come from QML
 * and passes each message on. The handler is a plain function without a context argument, so it
 * finds the guard through a static pointer. That pointer and the saved handler are shared by the
 * whole process, so only one guard may live at a time.
 */
#pragma once

// Collects the QML warnings (failed imports, binding and type errors, console
// warnings of the views) raised while it lives; every message still reaches
// the handler installed before it.
#include <QLatin1StringView>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>

namespace fixture {

class QmlWarningGuard
{
public:
    QmlWarningGuard()
    {
        // Set before the handler is installed, so that the first message to arrive already finds
        // the guard.
        instance_.store(this);
        previous_ = qInstallMessageHandler(&Handle);
    }
    ~QmlWarningGuard()
    {
        // The old handler goes back first; only then is the pointer cleared.
        qInstallMessageHandler(previous_);
        instance_.store(nullptr);
    }
    QmlWarningGuard(const QmlWarningGuard&) = delete;
    QmlWarningGuard& operator=(const QmlWarningGuard&) = delete;

    QStringList Warnings() const
    {
        // Messages can come from any thread, so the list is copied under the lock.
        QMutexLocker lock(&mutex_);
        return warnings_;
    }
    QString Report() const { return Warnings().join(QLatin1Char('\n')); }

    static bool IsQmlMessage(const QMessageLogContext& context, const QString& message)
    {
        // The category may be null, and so may the file below; both then count as empty text.
        const QLatin1StringView category(context.category ? context.category : "");
        if (category == QLatin1StringView("qml") || category == QLatin1StringView("js")
            || category.startsWith(QLatin1StringView("qt.qml"))
            || category.startsWith(QLatin1StringView("qt.quick.dialogs")))
            return true;
        const QLatin1StringView file(context.file ? context.file : "");
        if (file.endsWith(QLatin1StringView(".qml")) || file.endsWith(QLatin1StringView(".js"))
            || file.startsWith(QLatin1StringView("qrc:")) || file.startsWith(QLatin1StringView("file:")))
            return true;
        // The last resort is a location in the text itself, such as "Main.qml:12".
        return message.contains(QLatin1StringView(".qml:")) || message.contains(QLatin1StringView(".js:"));
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (QmlWarningGuard* guard = instance_.load(); guard && type != QtDebugMsg && type != QtInfoMsg
                                                 && IsQmlMessage(context, message)) {
            // The lock ends with this block, so the previous handler runs without it.
            QMutexLocker lock(&guard->mutex_);
            guard->warnings_ << message;
        }
        if (previous_)
            previous_(type, context, message);
    }

    static inline std::atomic<QmlWarningGuard*> instance_{nullptr};
    static inline QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList warnings_;
};

} // namespace fixture
