#pragma once

#include <QObject>
#include <QString>

// Looks members up the way controllers do (by name or signature through the
// meta-object), so a renamed QML property, signal or function fails a test.
class MetaInspector : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE bool hasProperty(QObject* object, const QString& name) const;
    Q_INVOKABLE bool hasSignal(QObject* object, const QString& signature) const;
    Q_INVOKABLE bool hasMethod(QObject* object, const QString& signature) const;
};
