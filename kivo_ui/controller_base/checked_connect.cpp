/*
 * Resolves members by name through the meta-object before connecting or writing, so a failure can
 * be logged with the object and member concerned. CheckedConnect() runs its tests in order: both
 * ends present, strings well formed, signal found, receiving method found, arguments compatible;
 * only then does it call QObject::connect. CheckedSetProperty() looks up a property in the same
 * way before it writes the value.
 */
#include "checked_connect.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMetaProperty>

namespace kivo::qt {

namespace {

Q_LOGGING_CATEGORY(lcChecked, "kivo.checked")

// "QQuickItem \"banner\"": the class and, when it has one, the object name.
QString Describe(const QObject* object)
{
    const QString name = object->objectName();
    const QString type = QString::fromLatin1(object->metaObject()->className());
    return name.isEmpty() ? type : QStringLiteral("%1 \"%2\"").arg(type, name);
}

// The signature a SIGNAL() or SLOT() string names, without its code or the
// file and line debug builds put after it.
QByteArray Signature(const char* member)
{
    // Skips the leading code digit: SIGNAL(saveClicked()) is "2saveClicked()" and gives
    // "saveClicked()". The meta-object looks signatures up in normalized form, without extra
    // spaces.
    return QMetaObject::normalizedSignature(member + 1);
}

bool IsSignal(const char* member)
{
    return member[0] - '0' == QSIGNAL_CODE;
}

QMetaMethod FindMethod(const QObject* object, const char* member)
{
    const QMetaObject* meta = object->metaObject();
    const QByteArray signature = Signature(member);
    // indexOfMethod() also covers invokable methods, so a SLOT() string can name a Q_INVOKABLE; a
    // SIGNAL() string finds signals only.
    const int index = IsSignal(member) ? meta->indexOfSignal(signature) : meta->indexOfMethod(signature);
    return index < 0 ? QMetaMethod() : meta->method(index);
}

bool WellFormed(const char* member)
{
    // A bare name such as "saveClicked()" has no code digit and is refused, as is null.
    return member && (member[0] - '0' == QSIGNAL_CODE || member[0] - '0' == QSLOT_CODE);
}

} // namespace

const QLoggingCategory& CheckedCategory()
{
    return lcChecked();
}

QMetaObject::Connection CheckedConnect(const QObject* sender, const char* signal, const QObject* receiver,
                                       const char* method, Qt::ConnectionType type)
{
    if (!sender || !receiver) {
        // The strings are not checked yet at this point, so a null one prints as "?".
        qCCritical(lcChecked, "connect %s to %s: the %s is missing", signal ? signal + 1 : "?",
                   method ? method + 1 : "?", sender ? "receiver" : "sender");
        return {};
    }
    // WellFormed() must come before IsSignal(), which reads the first character without a null
    // test.
    if (!WellFormed(signal) || !IsSignal(signal) || !WellFormed(method)) {
        qCCritical(lcChecked, "connect %s: signal and method must be given with SIGNAL() and SLOT()/SIGNAL()",
                   qPrintable(Describe(sender)));
        return {};
    }
    const QMetaMethod from = FindMethod(sender, signal);
    if (!from.isValid()) {
        qCCritical(lcChecked, "%s has no signal %s", qPrintable(Describe(sender)), Signature(signal).constData());
        return {};
    }
    const QMetaMethod to = FindMethod(receiver, method);
    if (!to.isValid()) {
        qCCritical(lcChecked, "%s has no %s %s", qPrintable(Describe(receiver)),
                   IsSignal(method) ? "signal" : "slot", Signature(method).constData());
        return {};
    }
    // A receiver may take fewer arguments than the signal sends, never more: a signal changed(int)
    // fits a slot Save_(), but saveClicked() does not fit a slot taking an int.
    if (!QMetaObject::checkConnectArgs(from, to)) {
        qCCritical(lcChecked, "%s's signal %s does not fit %s's %s", qPrintable(Describe(sender)),
                   from.methodSignature().constData(), qPrintable(Describe(receiver)),
                   to.methodSignature().constData());
        return {};
    }
    // Everything is there: an empty connection can only be a unique one
    // that exists already.
    QMetaObject::Connection connection = QObject::connect(sender, from, receiver, to, type);
    // UniqueConnection is a flag bit that can be combined with another connection type, hence the
    // mask instead of a comparison.
    if (!connection && !(type & Qt::UniqueConnection)) {
        qCCritical(lcChecked, "%s's signal %s could not be connected to %s's %s", qPrintable(Describe(sender)),
                   from.methodSignature().constData(), qPrintable(Describe(receiver)),
                   to.methodSignature().constData());
    }
    return connection;
}

bool CheckedSetProperty(QObject* object, const char* name, const QVariant& value)
{
    if (!object)
        return false;
    const QMetaObject* meta = object->metaObject();
    // Looked up first because QObject::setProperty would quietly create a dynamic property for an
    // unknown name.
    const int index = meta->indexOfProperty(name);
    if (index < 0) {
        qCCritical(lcChecked, "%s has no property %s", qPrintable(Describe(object)), name);
        return false;
    }
    // write() refuses a read-only property or a value that cannot be converted to the property's
    // type.
    if (!meta->property(index).write(object, value)) {
        qCCritical(lcChecked, "%s's property %s did not take %s", qPrintable(Describe(object)), name,
                   value.metaType().name() ? value.metaType().name() : "an empty value");
        return false;
    }
    return true;
}

} // namespace kivo::qt
