#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>

namespace kivo::qt {

class DialogController;

// The main window's one message dialog: each new dialog replaces the one
// held before and closes its window. An error still on screen is the
// exception: a notice or information that comes after it waits until the
// user has closed the error, so no error is lost behind a later notice.
class MessageDialogHolder : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Error, Notice };
    using MakeDialog = std::function<std::unique_ptr<DialogController>()>;

    MessageDialogHolder();
    ~MessageDialogHolder() override;

    // The dialog is made only when it is its turn, since making it shows it.
    void Show(Kind kind, MakeDialog make);

    const DialogController* Current() const { return current_.get(); }
    bool HasWaitingNotices() const { return !waiting_.empty(); }

private slots:
    void CurrentWindowVisibilityChanged(bool visible);

private:
    bool ErrorOnScreen() const;
    void Hold(Kind kind, std::unique_ptr<DialogController> dialog);
    void ShowWaitingNotices();

    std::unique_ptr<DialogController> current_;
    Kind currentKind_ = Kind::Notice;
    std::deque<MakeDialog> waiting_;
};

} // namespace kivo::qt
