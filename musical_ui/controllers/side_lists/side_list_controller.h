#pragma once

#include "checked_connect.h"
#include "qml_controller.h"

#include "kivo_core/callback_dispatcher.h"

#include <QAbstractItemModel>
#include <QSignalBlocker>

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kivo::qt {

class EditModel;

// What the event and marker lists beside the timeline share over their
// views: the model shown with no row picked, a row the user picks announced
// with the list's notification and relayed by the list, rows set while the
// list rebuilds or follows a selection made elsewhere announced but not
// relayed. The view is not owned and outlives the controller.
template <typename ListModel>
class SideListController : public QmlController
{
public:
    ~SideListController() override
    {
        // The view must not show a deleted model.
        if (QObject* qml = GetQmlObject()) {
            disconnect(qml, nullptr, this, nullptr);
            CheckedSetProperty(qml, "model", QVariant());
        }
    }

    // Sets the row for the edit page (-1 clears it); announced, not relayed.
    void SetCurrentIndex(int index)
    {
        const QSignalBlocker blocker(this);
        if (QObject* qml = GetQmlObject())
            CheckedSetProperty(qml, "currentIndex", index);
    }

    ListModel* Model() const { return model_.get(); }

protected:
    // Wraps the view (not owned). pickFailure names, for the log, what
    // failed when a picked row cannot be relayed.
    SideListController(QObject* view, std::shared_ptr<EditModel> editModel, std::unique_ptr<ListModel> model,
                       const char* selectedNotification, const char* pickFailure)
        : QmlController(view, nullptr)
        , model_(std::move(model))
        , editModel_(std::move(editModel))
        , selectedNotification_(selectedNotification)
        , pickFailure_(pickFailure)
    {
    }

    // Shows the model in the view and hears the rows the user picks at the
    // slot, which hands them to RowPicked.
    void ShowModel(const char* pickedSlot)
    {
        QObject* qml = GetQmlObject();
        if (!qml)
            return;
        CheckedSetProperty(qml, "model", QVariant::fromValue(static_cast<QObject*>(model_.get())));
        // A list view makes its first row current when it gets a model; no
        // row is picked until the user or the edit page picks one.
        CheckedSetProperty(qml, "currentIndex", -1);
        CheckedConnect(qml, SIGNAL(currentItemChanged(int)), this, pickedSlot);
    }

    // A rebuild clears the row without relaying it.
    template <typename Item>
    void Refill(std::vector<Item> items)
    {
        const QSignalBlocker blocker(this);
        SetCurrentIndex(-1);
        model_->ReplaceItems(std::move(items));
    }

    // Shows the row of an item chosen elsewhere; no row when none matches.
    template <typename Item>
    void ShowRowOf(const Item& item)
    {
        const QSignalBlocker blocker(this);
        SetCurrentIndex(model_->FindRow(item));
    }

    void RowPicked(int index)
    {
        if (index == -1)
            return;
        try {
            int row = index;
            notify::CallbackDispatcher::Notify(selectedNotification_, &row);
            RelayRow(index);
        } catch (const std::exception& e) {
            // Also seen while this controller's signals are blocked.
            std::cerr << pickFailure_ << ": " << e.what() << std::endl;
            emit error(e.what(), "Edit Failed");
        }
    }

    // Emits the list's own signal with the row's item.
    virtual void RelayRow(int index) = 0;

    const std::shared_ptr<EditModel>& GetEditModel() const { return editModel_; }

private:
    std::unique_ptr<ListModel> model_;
    std::shared_ptr<EditModel> editModel_;
    const char* selectedNotification_;
    const char* pickFailure_;
};

} // namespace kivo::qt
