#pragma once

#include <QMetaObject>
#include <QObject>
#include <QVariant>

class QLoggingCategory;

namespace kivo::qt {

// Connections and properties by name, for QML objects whose signals and
// properties have no C++ declaration. A name the object does not have, or
// arguments that do not fit, log a critical line in the "kivo.checked"
// category naming the object and the member, instead of failing quietly;
// the tests turn that line into a failure.
//
//   CheckedConnect(view, SIGNAL(saveClicked()), this, SLOT(Save_()));
//   CheckedSetProperty(view, "canSave", true);
//
// Where both ends are C++ classes, the pointer-to-member connect is better.

const QLoggingCategory& CheckedCategory();

// The connection, as QObject::connect gives it: empty when it failed (and
// said so) or when Qt::UniqueConnection found it made already (no failure).
// A null sender or receiver connects nothing and says so.
QMetaObject::Connection CheckedConnect(const QObject* sender, const char* signal, const QObject* receiver,
                                       const char* method, Qt::ConnectionType type = Qt::AutoConnection);

// True when the object has the property and took the value; a null object
// is no failure (false, nothing logged).
bool CheckedSetProperty(QObject* object, const char* name, const QVariant& value);

} // namespace kivo::qt
