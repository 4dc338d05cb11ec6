#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <string>

class QQmlEngine;

namespace kivo::qt {

// Shows one input or confirmation window of the component module and hands
// the entered text to a callback when the user accepts. The window is not
// deleted here: whoever handles its answer releases it.
class InputDialogController : public QObject
{
    Q_OBJECT

public:
    using AcceptedCallback = std::function<void(std::string)>;

    InputDialogController(const std::string& message, const std::string& title, int type, QObject* parent,
                          QQmlEngine* engine, AcceptedCallback acceptedCallback, bool showConfirmation);

    QObject* GetQmlObject() const;
    void SetConfirmationPreamble(const QString& preamble);
    void SetProperty(const QString& name, const QVariant& value);

private slots:
    void accepted();

private:
    QPointer<QObject> window_;
    AcceptedCallback acceptedCallback_;
};

} // namespace kivo::qt
