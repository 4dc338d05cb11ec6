/*
 * Answers whether an object has a given property, signal or method by looking it up in its
 * meta-object.
 */
#include "meta_inspector.h"

#include <QMetaMethod>
#include <QMetaObject>

namespace {

int MethodIndex(const QObject* object, const QString& signature)
{
    if (object == nullptr)
        return -1;
    // Brings the signature to the form the meta-object stores: "moved( const QString & )" becomes
    // "moved(QString)".
    const QByteArray normalized = QMetaObject::normalizedSignature(signature.toUtf8().constData());
    return object->metaObject()->indexOfMethod(normalized.constData());
}

} // namespace

bool MetaInspector::hasProperty(QObject* object, const QString& name) const
{
    return object != nullptr && object->metaObject()->indexOfProperty(name.toUtf8().constData()) >= 0;
}

bool MetaInspector::hasSignal(QObject* object, const QString& signature) const
{
    const int index = MethodIndex(object, signature);
    // Signals and other methods share one index range, so the type decides.
    return index >= 0 && object->metaObject()->method(index).methodType() == QMetaMethod::Signal;
}

bool MetaInspector::hasMethod(QObject* object, const QString& signature) const
{
    const int index = MethodIndex(object, signature);
    return index >= 0 && object->metaObject()->method(index).methodType() != QMetaMethod::Signal;
}
