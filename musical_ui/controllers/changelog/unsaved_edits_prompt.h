#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QQmlEngine;

namespace kivo::qt {

class InputDialogController;

// The question asked before another change-log version replaces unsaved
// edits: save them first, discard them, or cancel. It reports the answer
// once; closing the window answers nothing.
class UnsavedEditsPrompt : public QObject
{
    Q_OBJECT

public:
    enum Answer { SaveFirst, Discard, Cancel };

    static constexpr const char* kTitle = "Unsaved Changes";
    static constexpr const char* kMessage =
        "You have unsaved changes.  If you load another log version now, they will be lost forever.";

    explicit UnsavedEditsPrompt(QQmlEngine* engine);
    ~UnsavedEditsPrompt() override;

    QObject* GetWindow() const { return window_; }

signals:
    void answered(int answer);

private slots:
    void Accepted();
    void Cancelled();
    void Negated();

private:
    void Give(Answer answer);

    std::unique_ptr<InputDialogController> dialog_;
    QPointer<QObject> window_;
    bool answered_ = false;
};

} // namespace kivo::qt
